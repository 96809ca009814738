/*
 * Checks how an Import Data task gets its output fields back from its stored settings, and which
 * kind and name a flow shows for it. One reader per source turns wizard JSON or a CSV header line
 * into fields; restoreImportDataOutputFieldsIfNeeded chooses by the task's inputData, fills a task
 * that has no usable fields and returns whether it did. The CSV tests write real files, because
 * the header is read from disk. The flow test runs the same restoring through the batch loader,
 * which needs the importers registered before it loads.
 */
#include <gtest/gtest.h>

#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/import_data_output_fields.h"
#include "core/models/flow_task_entry.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// The inputData text picks the source: a bare word such as "EXCEL", or "CSV|path|delimiter" with
// options after it. The id is fixed at t1, so a flow with several of these tasks must give the
// others their own.
AnalyticsTask importTask(const std::string& inputData, const std::string& name = "Import Data 1") {
    AnalyticsTask task("t1", "Import Data", "", 0, name, Point{});
    task.inputData = inputData;
    return task;
}

// Flattens a field list to name:type:start:length, plus decimals where set, so that one string
// comparison covers order and content.
std::string describe(const std::vector<AclField>& fields) {
    std::string out;
    for (const auto& f : fields) {
        out += f.name + ":" + f.type + ":" + std::to_string(f.startPosition) + ":" + std::to_string(f.length);
        if (f.decimals) out.append(":").append(std::to_string(*f.decimals));
        out += ";";
    }
    return out;
}

TEST(ImportDataOutputFields, WizardConfigurationsGiveOneFieldPerColumn) {
    const std::string excel =
        R"({"filePath":"a","sheetName":"s","columnNames":["A","B","C","D"],"columnTypes":["numeric","ignore","datetime"],)"
        R"("columnDecimals":[12,0,0]})";
    // Start positions count columns, not characters: C stands at 3 although A is 24 long. The 12
    // decimals are capped at 8, and D, which has no entry in the three types, becomes Character.
    EXPECT_EQ(describe(aclFieldsFromExcelImportJson(excel)),
              "A:Numeric:1:24:8;B:Ignore:2:0;C:Datetime:3:20;D:Character:4:255;");
    const std::string rest = R"({"columnNames":["x","y"],"columnTypes":["numeric","date"],"tableName":"R"})";
    EXPECT_EQ(describe(aclFieldsFromRestApiImportJson(rest)), "x:Numeric:1:24:2;y:Date:2:10;");
    EXPECT_TRUE(aclFieldsFromJsonImportJson("{broken").empty());
    const std::string report =
        R"({"import":{"fromFile":"r.txt"},"recordTypes":[{"name":"Detail","fields":[{"name":"Amt","dataType":"number",)"
        R"("decimals":3},{"name":"Paid","dataType":"boolean"},{"name":"Memo"}]},{"name":"Header1","fields":[{"name":"On","dataType":"date"}]}]})";
    // Fields of all record types form one list with positions running on, so On, the first field
    // of Header1, gets 4. Memo names no dataType and becomes Character.
    EXPECT_EQ(describe(aclFieldsFromPrintReportJson(report)), "Amt:Numeric:1:50:3;Paid:Logical:2:50;Memo:Character:3:50;On:Date:4:50;");
    AnalyticsTask printed = importTask("PRINT_REPORT");
    printed.printReportJson = report;
    EXPECT_TRUE(restoreImportDataOutputFieldsIfNeeded(printed));
    EXPECT_EQ(printed.outputFieldList.size(), 4u);

    AnalyticsTask blank = importTask("EXCEL");
    blank.excelImportJson = "  ";
    // This JSON text is usable, as the next task shows, so the refusal below is not caused by its
    // content.
    blank.jsonImportJson = R"({"filePath":"f","tableName":"T","columnNames":["a"],"columnTypes":["string"]})";
    EXPECT_FALSE(restoreImportDataOutputFieldsIfNeeded(blank));  // a blank Excel text does not fall through

    AnalyticsTask json = importTask("JSON");
    json.jsonImportJson = blank.jsonImportJson;
    json.setOutputFields({AclField("old", "Ignore", 1, 0)});  // only ignored fields count as none
    EXPECT_TRUE(restoreImportDataOutputFieldsIfNeeded(json));
    EXPECT_EQ(describe(json.outputFieldList), "a:Character:1:255;");
    // The fields restored by the first call now count as present, so a second call changes
    // nothing.
    EXPECT_FALSE(restoreImportDataOutputFieldsIfNeeded(json));
}

TEST(ImportDataOutputFields, CsvHeaderLineGivesCharacterFields) {
    TempDir dir;
    writeFile(dir / "h.csv", "id;\"name;full\";amount\r\n1;2;3\n");
    writeFile(dir / "t.tsv", "a\tb\n");
    writeFile(dir / "empty.csv", "\n");
    // The separator inside quotes does not split the name, the quotes are dropped, and the CR of
    // the line end does not stick to "amount".
    EXPECT_EQ(describe(aclFieldsFromCsvPath((dir / "h.csv").string(), ";")),
              "id:Character:1:50;name;full:Character:2:50;amount:Character:3:50;");
    EXPECT_EQ(describe(aclFieldsFromCsvPath((dir / "t.tsv").string(), "\\t")), "a:Character:1:50;b:Character:2:50;");
    // A blank header line still gives one field with an empty name, whereas a missing file gives
    // none.
    EXPECT_EQ(describe(aclFieldsFromCsvPath((dir / "empty.csv").string(), ",")), ":Character:1:50;");
    EXPECT_TRUE(aclFieldsFromCsvPath((dir / "missing.csv").string(), ",").empty());

    AnalyticsTask task = importTask("CSV|" + (dir / "h.csv").string() + "|;");
    EXPECT_TRUE(restoreImportDataOutputFieldsIfNeeded(task));
    EXPECT_EQ(task.outputFieldList.size(), 3u);
    // Although the file exists, a PARQUET task gets no fields from it.
    AnalyticsTask parquet = importTask("PARQUET|" + (dir / "h.csv").string());
    EXPECT_FALSE(restoreImportDataOutputFieldsIfNeeded(parquet));

}

// A stored CSV task without fields gets the header the import reads: in the file's encoding
// (detected when the task names none), past the lines the task skips.
TEST(ImportDataOutputFields, ACsvHeaderIsReadAsTheImportReadsTheFile) {
    TempDir dir;
    struct Case {
        const char* file;
        std::string bytes;
        std::string suffix;  // after "CSV|<path>|;"
        // Expected describe text; "" means nothing is restored, and nullptr means the restore must
        // throw.
        const char* fields;
    };
    // The UTF-16 bytes contain zeros, so the string needs its length, 12: two for the byte-order
    // mark and two for each of five characters. In titled.csv the blank second line counts as one
    // of the two skipped; in short.csv skipping three lines of a one-line file leaves no header.
    const Case cases[] = {
        {"latin.csv", "caf\xE9;b\n1;2\n", "", "caf\xC3\xA9:Character:1:50;b:Character:2:50;"},
        {"utf16.csv", std::string("\xFF\xFEi\0d\0;\0\xE9\0\n\0", 12), "", "id:Character:1:50;\xC3\xA9:Character:2:50;"},
        {"titled.csv", "Report of 2024\n\nid;amount\n1;2\n", "|ignoreRows=2", "id:Character:1:50;amount:Character:2:50;"},
        {"short.csv", "only a title\n", "|ignoreRows=3", ""},
        {"chosen.csv", "caf\xE9;b\n", "|encoding=UTF-8", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir / c.file, c.bytes);
        AnalyticsTask task = importTask("CSV|" + (dir / c.file).string() + "|;" + c.suffix);
        if (!c.fields) {
            // Chosen as UTF-8, the header is not: said, and the task keeps no fields.
            EXPECT_ANY_THROW(restoreImportDataOutputFieldsIfNeeded(task));
            EXPECT_TRUE(task.outputFieldList.empty());
            continue;
        }
        // The return value must be true exactly when fields are expected.
        EXPECT_EQ(restoreImportDataOutputFieldsIfNeeded(task), *c.fields != '\0');
        EXPECT_EQ(describe(task.outputFieldList), c.fields);
    }
}

// A stored flow whose Import Data tasks carry no field list: once the importers are registered,
// loading it gives each task its fields from its settings, and they reach the task downstream.
TEST(ImportDataOutputFields, LoadedFlowsGetTheirImportFieldsBack) {
    TempDir dir;
    writeFile(dir / "v.csv", "id;name\n1;a\n");
    AnalyticsTask json = importTask("JSON", "Orders");
    json.jsonImportJson = R"({"filePath":"o.json","tableName":"Orders","columnNames":["id","total"],)"
                          R"("columnTypes":["numeric","string"],"columnDecimals":[0,0]})";
    AnalyticsTask csv = importTask("CSV|" + (dir / "v.csv").string() + "|;", "Vendors");
    csv.id = "t2";
    AnalyticsTask kept = importTask("EXCEL", "Kept");
    kept.id = "t3";
    kept.excelImportJson = R"({"filePath":"k.xlsx","sheetName":"s","columnNames":["x"],"columnTypes":["string"]})";
    kept.setOutputFields({AclField("stored", "Character", 1, 10)});  // saved fields win over the settings
    AnalyticsTask extract("t4", "Extract Data", "", 0, "Extract 1", Point{});
    nlohmann::ordered_json flow = {{"tasks", nlohmann::ordered_json::array()},
                                   {"connections", {{{"sourceTaskId", "t1"}, {"targetTaskId", "t4"}}}}};
    for (const auto& task : {json, csv, kept, extract}) flow["tasks"].push_back(FlowTaskEntry::toJson(task));
    // Makes sure the two tasks to be restored were stored without fields; otherwise the checks
    // after loading could pass on saved lists.
    for (auto& entry : flow["tasks"]) ASSERT_TRUE(entry["type"] == "Extract Data" || entry["id"] == "t3" ||
                                                  entry["outputFieldList"].empty());

    DuckDbManager manager;
    registerFileImporters();
    const auto loaded = BatchWorkflowLoader::loadFromFlowJson(manager, flow);
    // The default restorer is set through a static call and outlives this test. Emptying it before
    // the assertions means that a failing one cannot leave it set for later tests.
    FieldPropagationManager::setDefaultImportDataOutputRestorer({});
    ASSERT_EQ(loaded.tasks.size(), 4u);
    EXPECT_EQ(describe(loaded.tasks[0].getOutputFields()), "id:Numeric:1:24:0;total:Character:2:255;");
    EXPECT_EQ(describe(loaded.tasks[1].getOutputFields()), "id:Character:1:50;name:Character:2:50;");
    EXPECT_EQ(describe(loaded.tasks[2].getOutputFields()), "stored:Character:1:10;");
    std::string downstream;
    for (const auto& field : loaded.tasks[3].getOutputFields()) downstream += field.name + ";";
    // Just t1 is connected to t4, so the fields of the other two imports must not appear.
    EXPECT_EQ(downstream, "id;total;");
}

TEST(ImportDataOutputFields, FlowDisplay) {
    struct Case {
        std::string inputData, outputTable, taskName;
        ImportDataWizardTexts texts;
        std::string kind, name;
    };
    const std::string excel = R"({"filePath":"/d/Q1 Sales.xlsx","sheetName":"s","tableName":"","columnNames":[],"columnTypes":[]})";
    const std::string excelNamed = R"({"filePath":"/d/Q1.xlsx","sheetName":"s","tableName":"Sales","columnNames":[],"columnTypes":[]})";
    // An output table the user named wins ("Mine"). One that merely repeats the task name, also
    // with an underscore for the space ("Import_1" for "Import 1"), gives way to the wizard's
    // table name, then to the file name without its last extension: "sales.2024.parquet" gives
    // "sales.2024". With no settings to draw on, "Task003" stays. In the last case the kind comes
    // from the report text, not from inputData.
    const std::vector<Case> cases = {
        {"PARQUET| /d/sales.2024.parquet ", "", "Import", {}, "Parquet", "sales.2024"},
        {"PARQUET|/d/sales.parquet", "Mine", "Import", {}, "Parquet", "Mine"},
        {"CSV|C:\\data\\ledger.csv|;", "Import_1", "Import 1", {}, "CSV", "ledger"},
        {"EXCEL", "Import 1", "Import 1", {std::nullopt, excelNamed}, "Excel", "Sales"},
        {"EXCEL", "Import 1", "Import 1", {std::nullopt, excel}, "Excel", "Q1 Sales"},
        {"REST_API", "Task003", "Task003", {}, "REST API", "Task003"},
        {"PRINT_REPORT", "", "P", {}, "Print Report", ""},
        {"", "", "P", {}, "", ""},
        {"x", "", "P", {R"({"import":{"fromFile":"/r/Report.PDF","toTable":"Rep"}})"}, "PDF Report", "Rep"},
    };
    for (const Case& c : cases) {
        const auto display = importDataFlowDisplay(c.inputData, c.outputTable, c.taskName, c.texts);
        EXPECT_EQ(display.kind, c.kind) << c.inputData;
        EXPECT_EQ(display.name, c.name) << c.inputData;
    }
}

}  // namespace
}  // namespace fernhollow
