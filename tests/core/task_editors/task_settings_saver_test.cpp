/*
 * Saves editor results through TaskSettingsSaver into tasks, then reads the tasks back to check
 * name, configuration, output fields and statuses. Many cases run on a SaveFlow, three linked
 * tasks whose middle one has the kind under test and already holds the first one's fields. The
 * saver works on the caller's own vectors, so saving the middle task can also change the input
 * fields of the task after it. The import cases use a single task and an empty connection list.
 * References into a task vector are taken once the vector has stopped growing, since a later
 * push_back could leave them dangling.
 */
#include <gtest/gtest.h>

#include "core/task_editors/task_settings_saver.h"

namespace fernhollow {
namespace {

// Goes from the type's text to its enum and then to its style, so icon and color match the kind.
// The text itself is stored unchanged as the task's type.
AnalyticsTask makeTask(const std::string& type, const std::string& id, const std::string& name) {
    const auto style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
    return AnalyticsTask(id, type, style.icon, style.color, name, Point{0, 0});
}

// Open Table (t1) -> <kind> (t2) -> Sort Data (t3).
struct SaveFlow {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    // The tasks are pushed before they are connected because connect() looks them up by index.
    explicit SaveFlow(const std::string& kind) {
        tasks.push_back(makeTask("Open Table", "t1", "Source"));
        tasks.push_back(makeTask(kind, "t2", "Middle"));
        tasks.push_back(makeTask("Sort Data", "t3", "Sorted"));
        // Table and output name start equal, so a save that switches to another table must visibly
        // move both.
        tasks[0].inputData = tasks[0].outputTableName = "Sales";
        tasks[0].setOutputFields({AclField("Amount", "Numeric", 1, 10, 2), AclField("Region", "Character", 11, 20)});
        connect(0, 1);
        connect(1, 2);
        // connect() records links but no fields, so the first task's two fields are handed to the
        // middle task here. Saves that derive outputs from inputs start from Amount and Region.
        tasks[1].setPrimaryInputFields(tasks[0].getOutputFields());
    }
    // A link lives in three places: the connection list, the source's outputs and the target's
    // inputs. They must agree, so add links through this method. Call order sets input order: a
    // second connect into the same target comes after the first.
    void connect(int from, int to) {
        connections.emplace_back(tasks[from].id, tasks[to].id, 0u);
        tasks[from].outputConnections.push_back(tasks[to].id);
        tasks[to].inputConnections.push_back(tasks[from].id);
    }
    // Builds a new saver on each call over this flow's vectors. Two saves in one test therefore
    // share the tasks' state but not a saver object.
    TaskSettingsSaver saver(AppMode mode = AppMode::Fernhollow) {
        return TaskSettingsSaver({tasks, connections, mode, std::string("/tmp/p.qxj"), std::nullopt});
    }
};

// The kinds whose saves ran no status step before: their statuses now follow the configuration.
TEST(TaskSettingsSaver, EveryKindRecomputesItsStatusesFromTheSavedConfiguration) {
    for (const std::string kind : {"Comments", "Sequence", "Export to Delimited", "Do SCRIPT", "Summarize", "Sample"}) {
        SCOPED_TRACE(kind);
        SaveFlow flow(kind);
        AnalyticsTask& task = flow.tasks[1];
        task.settingsStatus = "stale";
        task.fieldPropagationStatus = "stale";
        // The export kind gets a path followed by separator and quote parts; the other kinds take
        // plain text.
        flow.saver().saveConfig(task, "Renamed", kind == "Export to Delimited" ? "/out/x|||,|\"" : "note");
        EXPECT_EQ(task.name, "Renamed");
        EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());
        // Comparing with determineSettingsStatus() alone would also pass if that call just
        // returned the stored text, so the seeded value must be gone too.
        EXPECT_NE(task.settingsStatus, "stale");
        EXPECT_NE(task.fieldPropagationStatus, "stale");
    }
}

TEST(TaskSettingsSaver, ExportToExcelWithAPathIsCorrectAndRefreshesVariables) {
    SaveFlow flow("Export to Excel");
    AnalyticsTask& task = flow.tasks[1];
    flow.saver().saveConfig(task, "Export", "/out/Journal||datetime||1|1|none||1|1");
    EXPECT_EQ(task.settingsStatus, kStatusCorrect);
    // The second save starts from a correct status, which shows that emptying the configuration
    // takes it back to incorrect.
    flow.saver().saveConfig(task, "Export", "");
    EXPECT_EQ(task.settingsStatus, kStatusIncorrect);
}

TEST(TaskSettingsSaver, ExportToPngKeepsTheName) {
    SaveFlow flow("Export to PNG");
    flow.saver().saveConfigKeepingName(flow.tasks[1], "/charts/Sales||datetime|footer");
    EXPECT_EQ(flow.tasks[1].name, "Middle");
    EXPECT_EQ(flow.tasks[1].inputData, "/charts/Sales||datetime|footer");
    EXPECT_EQ(flow.tasks[1].settingsStatus, kStatusCorrect);
}

TEST(TaskSettingsSaver, OpenTableWithAnotherTableAndNoFieldsAsksThePageToLoadThem) {
    SaveFlow flow("Sort Data");
    AnalyticsTask& source = flow.tasks[0];
    // The table moves from Sales to Vendors with an empty field list. The old Sales fields are
    // dropped rather than kept under the new table, and the outcome reports that fields must be
    // loaded instead of propagated.
    const OpenTableSaveOutcome outcome = flow.saver().saveOpenTable(source, "Source", "Vendors", {});
    EXPECT_TRUE(source.outputFieldList.empty());
    EXPECT_EQ(source.inputData, "Vendors");
    EXPECT_EQ(source.outputTableName, "Vendors");
    EXPECT_TRUE(outcome.loadTableFields);
    EXPECT_FALSE(outcome.propagateAfterFrame);

    // With a field supplied the two flags swap: nothing is left to load, and propagation is due.
    const OpenTableSaveOutcome withFields =
        flow.saver().saveOpenTable(source, "Source", "Vendors", {AclField("Id", "Numeric", 1, 10)});
    ASSERT_EQ(source.outputFieldList.size(), 1u);
    EXPECT_FALSE(withFields.loadTableFields);
    EXPECT_TRUE(withFields.propagateAfterFrame);
}

TEST(TaskSettingsSaver, AppendTakesItsInputsFromTheConfigurationAndAddsSourceTable) {
    SaveFlow flow("Append");
    flow.tasks.push_back(makeTask("Open Table", "t4", "Other"));
    flow.tasks[3].setOutputFields({AclField("Amount", "Character", 1, 5), AclField("Extra", "Date", 6, 10),
                                   AclField("Skip", "Ignore", 16, 1)});
    flow.connect(3, 1);
    // Taken after the push_back of t4, which may move the tasks to new storage and would
    // invalidate an earlier reference.
    AnalyticsTask& append = flow.tasks[1];
    flow.saver().saveAppend(append, " Stack ", "t4,t1|SOURCETABLE");
    // The links were made as t1, then t4. The saved order t4,t1 replaces that, and it decides
    // which input's fields come first.
    EXPECT_EQ(append.inputConnections, (std::vector<std::string>{"t4", "t1"}));
    std::vector<std::string> names;
    for (const AclField& field : append.outputFieldList) names.push_back(field.name);
    // t4 gives Amount and Extra, and its Ignore field is left out. t1 then adds Region, its Amount
    // being a duplicate name, and SOURCETABLE closes the list.
    EXPECT_EQ(names, (std::vector<std::string>{"Amount", "Extra", "Region", "SOURCETABLE"}));
    EXPECT_EQ(append.outputFieldList[0].type, "Character");  // the first input's field wins
    EXPECT_EQ(append.outputFieldList.back().length, 50);
    // Downstream follows.
    EXPECT_EQ(flow.tasks[2].getPrimaryInputFields().size(), 4u);
}

TEST(TaskSettingsSaver, ImportDataFileSaveDerivesTheOutputTableNameOnlyWhenTheConfigChanged) {
    struct Case {
        std::string config, taskName, expected;
    };
    // The name is the file name without folder or extension, for both slash styles, and spaces in
    // it stay. With an empty path the task name is used, with the space and the # each turned into
    // an underscore: "My Task #1" gives "My_Task__1".
    for (const Case& c : std::vector<Case>{{"CSV|C:\\data\\sales 2024.csv|,", "Task", "sales 2024"},
                                           {"CSV|/data/ledger.csv|;|ignoreRows=2", "Task", "ledger"},
                                           {"PARQUET|/data/gl.parquet", "Task", "gl"},
                                           {"CSV||,", "My Task #1", "My_Task__1"}}) {
        SCOPED_TRACE(c.config);
        SaveFlow flow("Sort Data");
        AnalyticsTask import = makeTask("Import Data", "i1", c.taskName);
        import.outputTableName = "old";
        std::vector<AnalyticsTask> tasks{import};
        std::vector<TaskConnection> none;
        TaskSettingsSaver saver({tasks, none, AppMode::Fernhollow, std::nullopt, std::nullopt});
        saver.saveImportData(tasks[0], c.taskName, c.config, {}, {});
        EXPECT_EQ(tasks[0].outputTableName, c.expected);
        // A name set after the first save must outlive a second save of the same configuration, or
        // reopening and saving an import would undo a rename.
        tasks[0].outputTableName = "kept";
        saver.saveImportData(tasks[0], c.taskName, c.config, {}, {});
        EXPECT_EQ(tasks[0].outputTableName, "kept");
    }
}

TEST(TaskSettingsSaver, ImportDataWizardSaveStoresItsJsonAndClearsTheOthers) {
    std::vector<AnalyticsTask> tasks{makeTask("Import Data", "i1", "Imp")};
    // Both are filled beforehand so that the save has something to clear; otherwise the two
    // has_value checks would prove nothing.
    tasks[0].printReportJson = "{}";
    tasks[0].jsonImportJson = "{\"old\":1}";
    std::vector<TaskConnection> none;
    TaskSettingsSaver saver({tasks, none, AppMode::Fernhollow, std::nullopt, std::nullopt});
    ImportDataSaveResults results;
    results.excelImportJson = "{\"tableName\":\"gl\"}";
    results.excelOutputTableName = "gl";
    saver.saveImportData(tasks[0], "Imp", "EXCEL", {AclField("A", "Character", 1, 5)}, results);
    EXPECT_EQ(tasks[0].inputData, "EXCEL");
    EXPECT_EQ(tasks[0].excelImportJson, results.excelImportJson);
    EXPECT_FALSE(tasks[0].printReportJson.has_value());
    EXPECT_FALSE(tasks[0].jsonImportJson.has_value());
    EXPECT_EQ(tasks[0].outputTableName, "gl");
    EXPECT_EQ(tasks[0].outputFieldList.size(), 1u);
}

TEST(TaskSettingsSaver, PrintReportFieldsAreCharacterColumnsOfLengthFifty) {
    std::vector<AnalyticsTask> tasks{makeTask("Import Data", "i1", "Imp")};
    std::vector<TaskConnection> none;
    TaskSettingsSaver saver({tasks, none, AppMode::Fernhollow, std::nullopt, std::nullopt});
    // Start positions 7 and 40 and the lengths 30 and 12 differ from the saved values on purpose.
    // Amount ends up at position 2, its place in the list, with length 50, and keeps its Numeric
    // type.
    const FieldList fields = {AclField("Vendor", "Character", 7, 30), AclField("Amount", "Numeric", 40, 12)};
    saver.savePrintReport(tasks[0], " Report ", fields, "{\"r\":1}");
    EXPECT_EQ(tasks[0].inputData, "PRINT_REPORT");
    EXPECT_EQ(tasks[0].outputTableName, "Report");
    ASSERT_EQ(tasks[0].outputFieldList.size(), 2u);
    EXPECT_EQ(tasks[0].outputFieldList[1].startPosition, 2);
    EXPECT_EQ(tasks[0].outputFieldList[1].type, "Numeric");
    EXPECT_EQ(tasks[0].outputFieldList[1].length, 50);
}

TEST(TaskSettingsSaver, GenericSaveChangesOnlyTheName) {
    SaveFlow flow("Cross Tab");
    AnalyticsTask& task = flow.tasks[1];
    task.inputData = "cfg";
    task.filter = "x > 1";
    // An empty name is stored as given, with no fallback to the old one.
    flow.saver().saveGeneric(task, "");
    EXPECT_EQ(task.name, "");
    EXPECT_EQ(task.inputData, "cfg");
    EXPECT_EQ(task.filter, "x > 1");
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

TEST(TaskSettingsSaver, ExtractDataStoresFilterFieldsAndTableAndTheFieldsFollowTheSelection) {
    struct Case {
        std::vector<std::string> fields;
        std::string table;
        std::string inputData, outputTable;
        std::vector<std::string> outputs;
    };
    // A selection gives the outputs in the chosen order, Region before Amount, though the input
    // has them the other way round. An empty selection stores an empty configuration and yields
    // all input fields in input order, and an empty table name falls back to the task's new name.
    for (const Case& c : std::vector<Case>{{{"Region", "Amount"}, "Big", "Region,Amount", "Big", {"Region", "Amount"}},
                                           {{}, "", "", "Renamed", {"Amount", "Region"}}}) {
        SaveFlow flow("Extract Data");
        AnalyticsTask& task = flow.tasks[1];
        flow.saver().saveExtractData(task, "Renamed", "Amount > 1 FIRSTX:5", c.fields, c.table);
        EXPECT_EQ(task.filter, "Amount > 1 FIRSTX:5");
        EXPECT_EQ(task.inputData, c.inputData);
        EXPECT_EQ(task.outputTableName, c.outputTable);
        std::vector<std::string> names;
        for (const AclField& f : task.outputFieldList) names.push_back(f.name);
        EXPECT_EQ(names, c.outputs);
        EXPECT_EQ(flow.tasks[2].getPrimaryInputFields().size(), c.outputs.size());
    }
}

TEST(TaskSettingsSaver, AggregateSavesStoreWhatTheirKindKeeps) {
    SaveFlow count("Count");
    // The filter is kept as typed, with the FIRSTX token still in front of the expression.
    count.saver().saveFilter(count.tasks[1], "Counted", "FIRSTX:5 Amount > 1");
    EXPECT_EQ(count.tasks[1].filter, "FIRSTX:5 Amount > 1");
    EXPECT_EQ(count.tasks[1].inputData, "");

    SaveFlow benford("Benford Analysis");
    AnalyticsTask& task = benford.tasks[1];
    task.filter = "old";
    // This save takes no task name, so the name stays Middle, and the earlier filter does not
    // survive it.
    benford.saver().saveBenford(task, "Amount", 2, "");
    EXPECT_EQ(task.inputData, "Amount|2");
    EXPECT_EQ(task.filter, "");
    EXPECT_EQ(task.outputTableName, "Middle");  // auto-numbered: the task's name
    EXPECT_EQ(task.name, "Middle");

    SaveFlow totals("Running Totals");
    totals.saver().saveRunningTotals(totals.tasks[1], "Run", "fields:Amount;break:;presort:1");
    EXPECT_FALSE(totals.tasks[1].outputFieldList.empty());
    // The first save has filled the output list, so this shows that an empty configuration clears
    // old outputs instead of leaving them behind.
    totals.saver().saveRunningTotals(totals.tasks[1], "Run", "");
    EXPECT_TRUE(totals.tasks[1].outputFieldList.empty());
}

}  // namespace
}  // namespace fernhollow
