// A source whose columns changed between two runs, for every importer and every road (a task's
// run, a replay of the wizard's logged import): columns that moved are read by name, a column
// gone or added stops the run with a message naming the source and the columns, and the table of
// the earlier run stays. Stored tasks written elsewhere than in the wizards (no saved header,
// names the user gave, names in other letters, no date format) run as they were saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json_import_config.h"
#include "core/importers/rest_api/rest_api_duckdb_importer.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/utils/config_text.h"
#include "app_batch_run.h"
#include "query_text.h"
#include "rest_api/loopback_server.h"
#include "support/test_support.h"
#include "wizard_task_runs.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::corpusFolder;
using testing::writeFile;
using testing::writeTextSheet;

// What a python program printed.
std::string pythonOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// What python's csv module reads from the file under the header's names (found in any letter
// case), a line per row, cells joined by "|": the reading the imports are held to.
std::string pythonCsvRows(const std::string& path, const std::vector<std::string>& names) {
    std::string command = "/usr/bin/python3 -c \"import csv,sys\nr=csv.DictReader(open(sys.argv[1],newline=''))\n"
                          "low={k.lower():k for k in r.fieldnames}\nfor row in r: "
                          "print('|'.join(row[low[n.lower()]] for n in sys.argv[2:]))\" " +
                          testing::shellQuoted(path);
    for (const std::string& name : names) command.append(" ").append(testing::shellQuoted(name));
    return pythonOutput(command);
}

// The same of a JSON file's records (a list under "rows"), by key.
std::string pythonJsonRows(const std::string& path, const std::vector<std::string>& keys) {
    std::string command = "/usr/bin/python3 -c \"import json,sys\nfor r in json.load(open(sys.argv[1]))['rows']: "
                          "print('|'.join(str(r[k]) for k in sys.argv[2:]))\" " +
                          testing::shellQuoted(path);
    for (const std::string& key : keys) command.append(" ").append(testing::shellQuoted(key));
    return pythonOutput(command);
}

AclField field(const std::string& name, const std::string& type = "Character") {
    return AclField(name, type, 1, type == "Date" ? 10 : 255);
}


const std::string kChangedTail = ". The table \"ledger\" was kept as it was. Open the Import Data task to review its columns.";

// One change of a source between two runs: the new content, and the changes the run names
// (empty: it reads the source by name).
struct Change {
    const char* what;
    std::string content;
    std::string changes;
};

class ChangedSourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }
    void SetUp() override {
        manager_.openProject(project_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    std::string tableText(const std::string& table) { return testing::tableText(manager_, table); }
    // The run's message and the error that stopped it; empty when it succeeded.
    std::string runFlowOf(const AnalyticsTask& task) {
        const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
        if (report.outcome == RunOutcome::success) return "";
        return report.message + "\n" + report.result.firstError.value_or("");
    }

    // The task run on its source as first written, then as changed: a run that names `changes`
    // keeps the table of the first run; one that reads the source is looked at by `checkRead`.
    void expectSecondRun(const AnalyticsTask& task, const std::function<void()>& writeFirst,
                         const std::function<void()>& writeChanged, const std::string& source,
                         const std::string& changes, const std::function<void()>& checkRead) {
        writeFirst();
        ASSERT_EQ(runFlowOf(task), "");
        const std::string kept = tableText("ledger");
        writeChanged();
        const std::string message = runFlowOf(task);
        if (changes.empty()) {
            EXPECT_EQ(message, "");
            checkRead();
            return;
        }
        EXPECT_NE(message.find("The columns of " + source + " no longer match the import settings: " + changes +
                               kChangedTail),
                  std::string::npos)
            << message;
        EXPECT_EQ(tableText("ledger"), kept);
    }

    TempDir dir_;
    std::string project_ = (dir_ / "p.qxj").string();
    DuckDbManager manager_;
};

const std::string kChangedLedgerCsv = "Id,Vendor,Amount\n1,Acme,10\n2,Bolt,20\n";

// One change of a CSV file: what stops a run (empty: it reads), and the columns a task that
// kept every column the wizard saw names as new.
struct CsvChange {
    const char* what;
    std::string content;
    std::string changes;
    std::string added;
};

const std::vector<CsvChange>& csvChanges() {
    static const std::vector<CsvChange> changes = {
        {"the same file", kChangedLedgerCsv, "", ""},
        {"two columns swapped", "Id,Amount,Vendor\n3,30,Core\n4,40,Dune\n", "", ""},
        {"the header in other letters", "id,VENDOR,amount\n5,Echo,50\n", "", ""},
        {"a column gone", "Id,Amount\n6,60\n", "missing \"Vendor\"", ""},
        {"a column added before others", "Id,Region,Vendor,Amount\n7,N,Fern,70\n", "", "\"Region\""},
        {"a column renamed", "Id,Supplier,Amount\n8,Gale,80\n", "\"Vendor\" is now \"Supplier\"", ""},
    };
    return changes;
}

// Wizard's fields: every column of the file in its place, with the header's width.
std::vector<AclField> wizardFields(const std::vector<std::string>& names, const std::string& lastType = "Character") {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < names.size(); ++i)
        fields.emplace_back(names[i], i + 1 == names.size() ? lastType : std::string("Character"), static_cast<int>(i) + 1, 255);
    return testing::wizardSaved(std::move(fields));
}

// A CSV task saved by the wizard (every column in its place), one in the task's own form (the
// fields it reads, no places) and the wizard's logged import replayed from a script meet the same
// changes alike: columns gone or renamed stop the run with the file and the column named, moved
// ones are read by name, and a column added is read past, named by a warning only where the task
// knew every column.
TEST_F(ChangedSourcesTest, ACsvTaskAndAReplayedCsvImportReadMovedColumnsByNameAndStopOnOthers) {
    const std::string path = (dir_ / "ledger.csv").string();
    const std::vector<std::string> names = {"Id", "Vendor", "Amount"};
    const std::string query = "SELECT Id, Vendor, Amount FROM main.ledger ORDER BY rowid";
    enum class Road { wizardTask, partsTask, replay };
    for (const Road road : {Road::wizardTask, Road::partsTask, Road::replay}) {
        SCOPED_TRACE(road == Road::wizardTask ? "wizard's task" : road == Road::partsTask ? "task's own form" : "replayed");
        AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
        if (road == Road::wizardTask) task.setOutputFields(wizardFields(names));
        if (road == Road::partsTask) task.setOutputFields({field("Id"), field("Vendor"), field("Amount")});
        for (const CsvChange& c : csvChanges()) {
            SCOPED_TRACE(c.what);
            writeFile(path, kChangedLedgerCsv);
            std::string logged;
            if (road == Road::replay) {
                // The wizard's import: every column with its place in the file.
                std::vector<CsvColumnImportSpec> specs;
                for (int i = 0; i < 3; ++i) specs.push_back({names[static_cast<std::size_t>(i)], "string", {}, {}, 2, i + 1});
                runCsvTableImport(manager_, {specs, {}, ",", path, 0, "ledger", true, 3, {}});
                manager_.writeDeferredLogRows();
                logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND "
                                "status = 'success' ORDER BY log_id DESC LIMIT 1");
                ASSERT_NE(logged.find("auto_detect=false"), std::string::npos) << logged;
            } else {
                const FlowRunReport first = testing::runImportTaskFlowReport(manager_, project_, task);
                ASSERT_EQ(first.outcome, RunOutcome::success) << first.message;
                EXPECT_EQ(first.message.find("Warning"), std::string::npos) << first.message;
            }
            ASSERT_EQ(rowsOf(query), pythonCsvRows(path, names));
            const std::string kept = tableText("ledger");
            writeFile(path, c.content);
            std::string message;
            std::string warning;
            if (road == Road::replay) {
                const SqlRunResult result = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
                message = result.firstError.value_or("");
                for (const std::string& line : result.importWarnings) warning += line;
            } else {
                const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
                if (report.outcome != RunOutcome::success) message = report.message + "\n" + report.result.firstError.value_or("");
                warning = report.conversionWarnings.at("t1");
                // The window's message names the columns as the task's badge does.
                if (!warning.empty()) {
                    EXPECT_NE(report.message.find("Warning: Task \"Import ledger\": " + warning), std::string::npos)
                        << report.message;
                }
            }
            if (c.changes.empty()) {
                EXPECT_EQ(message, "");
                EXPECT_EQ(rowsOf(query), pythonCsvRows(path, names));
                EXPECT_EQ(rowsOf("SELECT column_name FROM (DESCRIBE main.ledger)"), "Id\nVendor\nAmount\n");
                if (!c.added.empty() && road != Road::partsTask) {
                    EXPECT_NE(warning.find("New columns in " + path + ", not imported: " + c.added + "."), std::string::npos)
                        << warning;
                } else {
                    EXPECT_EQ(warning, "");
                }
                continue;
            }
            const std::string advice =
                road == Road::replay ? "Import the file again to review its columns." : kChangedTail.substr(kChangedTail.find("Open"));
            EXPECT_NE(message.find("The columns of " + path + " no longer match the import settings: " + c.changes + "."),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(advice), std::string::npos) << message;
            EXPECT_EQ(tableText("ledger"), kept);
        }
    }
}

// A column the task does not list is named only where the task kept every column of its file: the
// CSV wizard's task names the one its file gained, run after run. Every stored list is placed
// 1..k, so one in the task's stored form that lists some of its file's columns, the wizard's list
// as an older build stored it (no width) and the wizard's list less a field taken out by hand say
// nothing of the others, and read what they list.
TEST_F(ChangedSourcesTest, OnlyATaskThatKeptEveryColumnOfItsFileNamesTheOnesItGained) {
    const std::string path = (dir_ / "ledger.csv").string();
    const std::string original = "Id,Vendor,Amount\n1,Acme,10\n2,Bolt,20\n";
    const std::string gained = "Id,Vendor,Amount,Region\n3,Core,30,N\n4,Dune,40,S\n";
    CsvImportPreviewModel wizard;
    wizard.setRawLines({"Id,Vendor,Amount", "1,Acme,10", "2,Bolt,20"});
    for (std::size_t i = 0; i < wizard.headers().size(); ++i) wizard.onColumnTypeChanged(i, CsvPreviewColumnType::stringType);
    const std::vector<AclField> saved = wizard.buildTaskOutputFields();
    std::vector<AclField> olderBuild = saved;
    for (AclField& f : olderBuild) f.sourceWidth.reset();
    const std::vector<AclField> lessOne(saved.begin(), saved.end() - 1);
    const std::vector<std::string> all = {"Id", "Vendor", "Amount"};
    const struct {
        const char* what;
        std::vector<AclField> fields;
        std::string file;
        std::string added;  // empty: no warning
        std::vector<std::string> read;
    } roads[] = {
        {"the stored form listing some columns", {AclField("Id", "Character", 1, 255), AclField("Vendor", "Character", 2, 255)},
         original, "", {"Id", "Vendor"}},
        {"the wizard's task, the file unchanged", saved, original, "", all},
        {"the wizard's task, the file gained a column", saved, gained, "\"Region\"", all},
        {"the wizard's list as an older build stored it, the file gained a column", olderBuild, gained, "", all},
        {"the wizard's list less a field taken out", lessOne, original, "", {"Id", "Vendor"}},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
        task.setOutputFields(r.fields);
        writeFile(path, r.file);
        const std::string told = r.added.empty() ? "" : "New columns in " + path + ", not imported: " + r.added + ".";
        std::string names, columns;
        for (const std::string& name : r.read) {
            names += (names.empty() ? "" : ", ") + name;
            columns += name + "\n";
        }
        for (const int run : {1, 2}) {
            SCOPED_TRACE(run);
            const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
            ASSERT_EQ(report.outcome, RunOutcome::success) << report.message;
            EXPECT_EQ(report.conversionWarnings.at("t1"), told);
            EXPECT_EQ(report.message.find("Warning") != std::string::npos, !told.empty()) << report.message;
            EXPECT_EQ(rowsOf("SELECT column_name FROM (DESCRIBE main.ledger)"), columns);
            EXPECT_EQ(rowsOf("SELECT " + names + " FROM main.ledger ORDER BY rowid"), pythonCsvRows(path, r.read));
        }
    }
}

// A column a task does not import, that its earlier runs read past as new, is no field renamed when
// a field goes and it takes the field's place: the run stops on the field gone. A column at a gone
// field's place that no run read past is still that field renamed.
struct ReadPastCase {
    const char* what;
    std::vector<std::string> saved;
    std::vector<std::vector<std::string>> files;  // the file's header run after run
    std::string changes;                          // what the last run stops on; empty: it reads
};
const std::vector<ReadPastCase>& readPastCases() {
    static const std::vector<ReadPastCase> cases = {
        {"a column renamed", {"id", "category", "amount"}, {{"id", "kind", "amount"}}, "\"category\" is now \"kind\""},
        {"a column renamed beside one gained before",
         {"id", "category", "amount"},
         {{"id", "category", "amount", "currency"}, {"id", "kind", "amount", "currency"}},
         "new \"currency\"; \"category\" is now \"kind\""},
        {"removed after a column gained at the end",
         {"id", "category", "amount"},
         {{"id", "category", "amount", "currency"}, {"id", "amount", "currency"}},
         "missing \"category\"; new \"currency\""},
        {"removed after a column gained beside it",
         {"id", "category", "amount"},
         {{"id", "category", "currency", "amount"}, {"id", "currency", "amount"}},
         "missing \"category\"; new \"currency\""},
        {"the last column removed after one gained",
         {"id", "amount", "category"},
         {{"id", "amount", "category", "currency"}, {"id", "amount", "currency"}},
         "missing \"category\"; new \"currency\""},
        {"removed with nothing gained", {"id", "category", "amount"}, {{"id", "amount"}}, "missing \"category\""},
        {"columns reordered", {"id", "category", "amount"}, {{"amount", "id", "category"}}, ""},
    };
    return cases;
}

// A CSV file with the header `names` and one record, each cell its column's name and "1".
std::string csvOfColumns(const std::vector<std::string>& names) {
    std::string header, record;
    for (const std::string& name : names) {
        header += (header.empty() ? "" : ",") + name;
        record += (record.empty() ? "" : ",") + name + "1";
    }
    return header + "\n" + record + "\n";
}

// The wizard's task run after run as the window runs it, each run given what the one before read
// past: a column gained and then in a removed field's place stops the run on the field gone, run
// after run; a real rename is told as one. A task in the stored form that lists the columns it
// reads notes nothing read past and says what it said before.
TEST_F(ChangedSourcesTest, ACsvTaskTakesNoColumnItReadPastForAFieldRenamed) {
    const std::string path = (dir_ / "ledger.csv").string();
    for (const bool wizard : {true, false}) {
        for (const ReadPastCase& c : readPastCases()) {
            SCOPED_TRACE(std::string(c.what) + (wizard ? ", the wizard's task" : ", the task's stored form"));
            AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
            if (wizard) {
                task.setOutputFields(wizardFields(c.saved));
            } else {
                std::vector<AclField> fields;
                for (std::size_t i = 0; i < c.saved.size(); ++i) fields.emplace_back(c.saved[i], "Character", static_cast<int>(i) + 1, 255);
                task.setOutputFields(fields);
            }
            writeFile(path, csvOfColumns(c.saved));
            ASSERT_EQ(runFlowOf(task), "");
            const std::string kept = tableText("ledger");
            for (std::size_t run = 0; run < c.files.size(); ++run) {
                writeFile(path, csvOfColumns(c.files[run]));
                const bool last = run + 1 == c.files.size();
                // The stop is told alike when the file is run again as it stands.
                for (int attempt = 0; attempt < (last && !c.changes.empty() ? 2 : 1); ++attempt) {
                    const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
                    task.columnsReadPast = report.columnsReadPast.at("t1");
                    if (!last || c.changes.empty()) {
                        ASSERT_EQ(report.outcome, RunOutcome::success) << report.message;
                        EXPECT_EQ(rowsOf("SELECT " + config_text::join(c.saved, ", ") + " FROM main.ledger"),
                                  pythonCsvRows(path, c.saved));
                        continue;
                    }
                    const std::string message = report.message + "\n" + report.result.firstError.value_or("");
                    if (wizard) {
                        EXPECT_NE(message.find("no longer match the import settings: " + c.changes + kChangedTail),
                                  std::string::npos)
                            << message;
                    } else {
                        EXPECT_NE(message.find("no longer match the import settings: "), std::string::npos) << message;
                    }
                    EXPECT_EQ(tableText("ledger"), kept);
                }
                if (!wizard) {
                    EXPECT_EQ(task.columnsReadPast, std::vector<std::string>{});
                }
            }
        }
    }
}

// The same cases for an Excel task run after run as the window runs it, the sheet a header row and
// one row of each column's name and "1": the wizard's task (the header's text saved) and one saved
// before that (the wizard's cleaned names) take no column a run read past for a field renamed. A
// task saved without any header keeps no columns read past, and its last run does what a run of
// that sheet alone does.
TEST_F(ChangedSourcesTest, AnExcelTaskTakesNoColumnItReadPastForAFieldRenamed) {
    const std::string path = (dir_ / "ledger.xlsx").string();
    const auto writeSheet = [&](const std::vector<std::string>& names) {
        std::vector<std::string> values;
        for (const std::string& name : names) values.push_back(name + "1");
        writeTextSheet(path, {names, values});
    };
    enum class Form { headerText, cleanedNames, noHeader };
    for (const Form form : {Form::headerText, Form::cleanedNames, Form::noHeader}) {
        for (const ReadPastCase& c : readPastCases()) {
            SCOPED_TRACE(std::string(c.what) + ", form " + std::to_string(static_cast<int>(form)));
            ExcelImportConfig config = ExcelImportConfig::make(c.saved, std::vector<std::string>(c.saved.size(), "string"),
                                                               path, 0, "Ledger", "ledger", true);
            if (form == Form::headerText) config.columnHeaders = c.saved;
            if (form == Form::cleanedNames) config.columnSourceNames = c.saved;
            AnalyticsTask task = testing::wizardImportTask("EXCEL", "ledger");
            task.excelImportJson = config.toJsonString();
            writeSheet(c.saved);
            ASSERT_EQ(runFlowOf(task), "");
            const std::string kept = tableText("ledger");
            std::string message;
            for (const std::vector<std::string>& sheet : c.files) {
                writeSheet(sheet);
                const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
                task.columnsReadPast = report.columnsReadPast.at("t1");
                if (form == Form::noHeader) {
                    EXPECT_EQ(task.columnsReadPast, std::vector<std::string>{});
                }
                message = report.outcome == RunOutcome::success ? "" : report.message + "\n" + report.result.firstError.value_or("");
                if (&sheet != &c.files.back()) {
                    ASSERT_EQ(message, "");
                }
            }
            if (form == Form::noHeader) {
                AnalyticsTask fresh = task;
                fresh.columnsReadPast.clear();
                const std::string table = tableText("ledger");
                EXPECT_EQ(runFlowOf(fresh), message);
                EXPECT_EQ(tableText("ledger"), table);
                continue;
            }
            if (c.changes.empty()) {
                EXPECT_EQ(message, "");
                std::string row;
                for (const std::string& name : c.saved) row += (row.empty() ? "" : "|") + name + "1";
                EXPECT_EQ(rowsOf("SELECT " + config_text::join(c.saved, ", ") + " FROM main.ledger"), row + "\n");
                continue;
            }
            EXPECT_NE(message.find("The columns of sheet \"Ledger\" of " + path + " no longer match the import settings: " +
                                   c.changes + kChangedTail),
                      std::string::npos)
                << message;
            EXPECT_EQ(tableText("ledger"), kept);
        }
    }
}

// The wizard's logged import of a column it renamed, beside one it left out, replays on the same
// file, on one whose columns moved or that gained one, and names the header's own column when it
// is gone; the column it left out gone stops it too.
TEST_F(ChangedSourcesTest, AReplayedCsvImportFindsARenamedColumnByItsHeader) {
    const std::string path = (dir_ / "ledger.csv").string();
    writeFile(path, "Id,Vendor,Amount,Memo\n1,Acme,10,m\n2,Bolt,20,n\n");
    const std::vector<CsvColumnImportSpec> specs = {{"Id", "numeric", {}, {}, 0, 1},
                                                    {"Supplier", "string", {}, {}, 0, 2, false, std::string("Vendor")},
                                                    {"Amount", "numeric", {}, {}, 0, 3}};
    runCsvTableImport(manager_, {specs, {}, ",", path, 0, "ledger", true, 4, {}});
    manager_.writeDeferredLogRows();
    const std::string logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND "
                                      "status = 'success' ORDER BY log_id DESC LIMIT 1");
    const std::string made = tableText("ledger");
    const auto replay = [&] { return SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or(""); };
    EXPECT_EQ(replay(), "");
    EXPECT_EQ(tableText("ledger"), made);
    const struct {
        const char* what;
        std::string content;
        std::string failure;  // empty: read
    } cases[] = {
        {"columns moved", "Amount,Memo,Vendor,Id\n30,o,Core,3\n", ""},
        {"a column added", "Region,Amount,Memo,Vendor,Id\nN,30,o,Core,3\n", ""},
        {"the renamed column gone", "Amount,Memo,Id\n40,p,4\n", "missing \"Vendor\""},
        {"the column left out gone", "Amount,Vendor,Id\n40,Dune,4\n", "it has 3 columns where the import was saved with 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.content);
        const std::string kept = tableText("ledger");
        const std::string failure = replay();
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(rowsOf("SELECT * FROM main.ledger"), "3|Core|30\n");
            continue;
        }
        EXPECT_NE(failure.find("The columns of " + path + " no longer match the import settings: " + c.failure + "."),
                  std::string::npos)
            << failure;
        EXPECT_EQ(tableText("ledger"), kept);
    }
}

// A header whose last cell is blank (every line ends with the separator): the blank column is
// found by its blank text wherever it stands, on the task's runs and on a replay of the flow's
// own logged import, which writes the table the run wrote and names a column gone.
TEST_F(ChangedSourcesTest, ABlankHeaderCellIsAColumnOfItsOwnOnEveryRoad) {
    const std::string path = (dir_ / "spend.csv").string();
    // An amount that does not convert: the import sets its text aside beside the table, and drops it.
    const std::string original = "Date,Expense Area,Amount,\n2024-01-02,Parks,10,a\n2024-01-03,Roads,n/a,b\n";
    AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
    task.setOutputFields({AclField("Date", "Character", 1, 255), AclField("Expense Area", "Character", 2, 255),
                          AclField("Amount", "Numeric", 3, 24, 0), AclField("Column 4", "Character", 4, 255)});
    const struct {
        const char* what;
        std::string content;
        std::string changes;
        std::string rows;
    } cases[] = {
        {"columns moved", "Amount,,Date,Expense Area,\n30,c,2024-01-04,Lights,\nx,d,2024-01-05,Parks,\n", "",
         "2024-01-04|Lights|30|c\n2024-01-05|Parks|NULL|d\n"},
        {"a column gone", "Date,Amount,\n2024-01-05,50,e\n", "missing \"Expense Area\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, original);
        ASSERT_EQ(runFlowOf(task), "");
        const std::string kept = tableText("ledger");
        manager_.writeDeferredLogRows();
        // The flow's statements as its command-log rows hold them.
        const std::string logged =
            rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = "
                   "'Visual Flow' AND status = 'success' AND command_text LIKE 'CREATE OR REPLACE TABLE main.\"ledger\"%' "
                   "ORDER BY log_id DESC LIMIT 1");
        ASSERT_NE(logged.find("auto_detect=false"), std::string::npos) << logged;
        // Replayed on the same file: the table the run made, its columns and no other.
        ASSERT_EQ(SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or(""), "");
        EXPECT_EQ(tableText("ledger"), kept);
        EXPECT_EQ(rowsOf("SELECT column_name FROM (DESCRIBE main.ledger)"), "Date\nExpense Area\nAmount\nColumn 4\n");
        writeFile(path, c.content);
        const std::string message = runFlowOf(task);
        const SqlRunResult replay = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
        if (c.changes.empty()) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(replay.firstError.value_or(""), "");
            EXPECT_EQ(rowsOf("SELECT * FROM main.ledger"), c.rows);
            continue;
        }
        EXPECT_NE(message.find("The columns of " + path + " no longer match the import settings: " + c.changes +
                               kChangedTail),
                  std::string::npos)
            << message;
        EXPECT_NE(replay.firstError.value_or("").find("The columns of " + path +
                                                      " no longer match the import settings: " + c.changes + "."),
                  std::string::npos)
            << replay.firstError.value_or("");
        EXPECT_EQ(tableText("ledger"), kept);
    }
}

// What python's csv module reads from the file's records past its header, the cells at `places`
// (0-based) joined by "|", an empty one as NULL: a reading by place, for headers that repeat a name.
std::string pythonCsvCellsAt(const std::string& path, const std::vector<int>& places) {
    std::string command = "/usr/bin/python3 -c \"import csv,sys\nr=list(csv.reader(open(sys.argv[1],newline='')))\n"
                          "for row in r[1:]: print('|'.join(row[int(i)] or 'NULL' for i in sys.argv[2:]))\" " +
                          testing::shellQuoted(path);
    for (const int place : places) command.append(" ").append(std::to_string(place));
    return pythonOutput(command);
}

// A header that repeats a name or has a blank cell: the wizard names the columns Id, Column 2, Id_2.
// Its logged import and a flow's, replayed, write the table the import wrote; the columns moved are
// found by their header in the order the header holds them, and a repeat gone stops the replay.
TEST_F(ChangedSourcesTest, AReplayOfAHeaderWithRepeatedOrBlankNamesWritesTheTableTheImportWrote) {
    const std::string path = (dir_ / "ledger.csv").string();
    const std::string original = "Id,,Id,Amount\n1,a,x,10\n2,,y,20\n3,c,z,\n";
    const std::string query = "SELECT * FROM main.ledger ORDER BY rowid";
    const struct {
        const char* what;
        std::string content;
        std::vector<int> places;  // where the import's columns stand now
        std::string changes;      // empty: read
    } cases[] = {
        {"the same file", original, {0, 1, 2, 3}, ""},
        {"columns moved", "Amount,Id,,Id\n30,4,d,w\n40,5,,v\n", {1, 2, 3, 0}, ""},
        {"the header in other letters", "ID,,id,AMOUNT\n6,e,u,50\n", {0, 1, 2, 3}, ""},
        {"the repeated column gone", "Id,,Amount\n7,f,60\n", {}, "missing \"Id_2\""},
    };
    for (const bool flow : {false, true}) {
        SCOPED_TRACE(flow ? "a flow's logged import" : "the wizard's logged import");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            writeFile(path, original);
            CsvImportPreviewModel model;
            model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
            ASSERT_EQ(model.headers(), (std::vector<std::string>{"Id", "Column 2", "Id", "Amount"}));
            std::string logged;
            if (flow) {
                AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
                task.setOutputFields(model.buildOutputFields());
                ASSERT_EQ(runFlowOf(task), "");
                manager_.writeDeferredLogRows();
                logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'Visual Flow' AND status = "
                                "'success' AND command_text LIKE 'CREATE OR REPLACE TABLE main.\"ledger\"%' ORDER BY "
                                "log_id DESC LIMIT 1");
            } else {
                runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0,
                                             "ledger", true, model.headers().size(), {}});
                manager_.writeDeferredLogRows();
                logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND "
                                "status = 'success' ORDER BY log_id DESC LIMIT 1");
            }
            ASSERT_NE(logged.find("auto_detect=false"), std::string::npos) << logged;
            ASSERT_EQ(rowsOf("SELECT column_name FROM (DESCRIBE main.ledger)"), "Id\nColumn 2\nId_2\nAmount\n");
            ASSERT_EQ(rowsOf(query), pythonCsvCellsAt(path, {0, 1, 2, 3}));
            const std::string made = tableText("ledger");
            writeFile(path, c.content);
            const std::string failure =
                SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or("");
            if (c.changes.empty()) {
                EXPECT_EQ(failure, "");
                EXPECT_EQ(rowsOf("SELECT column_name FROM (DESCRIBE main.ledger)"), "Id\nColumn 2\nId_2\nAmount\n");
                EXPECT_EQ(rowsOf(query), pythonCsvCellsAt(path, c.places));
                if (c.content == original) {
                    EXPECT_EQ(tableText("ledger"), made);
                }
                continue;
            }
            EXPECT_NE(failure.find("The columns of " + path + " no longer match the import settings: " + c.changes + "."),
                      std::string::npos)
                << failure;
            EXPECT_EQ(tableText("ledger"), made);
        }
    }
    // A blank cell beside a header cell named as the wizard names it: Column 2, Column 2_2.
    writeFile(path, "Column 2,,Amount\n1,a,10\n2,b,20\n");
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "ledger",
                                 true, model.headers().size(), {}});
    manager_.writeDeferredLogRows();
    const std::string logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND "
                                      "status = 'success' ORDER BY log_id DESC LIMIT 1");
    const std::string made = tableText("ledger");
    manager_.execute("DROP TABLE main.ledger");
    EXPECT_EQ(SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or(""), "");
    EXPECT_EQ(tableText("ledger"), made);
    EXPECT_EQ(rowsOf(query), pythonCsvCellsAt(path, {0, 1, 2}));
}

// The records of a file as python's csv module reads them in `encoding` with the separator ";",
// the header first, cells joined by "|", an empty one as NULL.
std::string pythonCsvRecords(const std::string& path, const std::string& encoding) {
    return pythonOutput("/usr/bin/python3 -c \"import csv,sys\nfor row in csv.reader(open(sys.argv[1],newline='',"
                        "encoding=sys.argv[2]),delimiter=';'): print('|'.join(c or 'NULL' for c in row))\" " +
                        testing::shellQuoted(path) + " " + testing::shellQuoted(encoding));
}

// A header that a chosen UTF-8 reads with U+FFFD (the file is now Windows-1252) stops a task's run
// and a replay of the wizard's import with the wizard's refusal, naming the file and the columns,
// before the table is replaced. Where the encoding read is the file's own (chosen Latin-1 or
// Windows-1252, detected in a task of the stored form without one, a replay of an import that
// detected it) the same file imports its names as written.
TEST_F(ChangedSourcesTest, AHeaderItsChosenUtfEightCannotReadStopsARunAndAReplayAsItStopsTheWizard) {
    const std::string path = (dir_ / "payees.csv").string();
    // Mixed line ends: the import reads a UTF-8 copy, so its logged statement names the chosen encoding.
    const std::string utf8 = "Empf\u00E4nger;W\u00E4hrung;Betrag\r\nAnn;EUR;5\nB\u00F6b;CHF;7\r\n";
    const std::string latin = "Empf\xE4nger;W\xE4hrung;Betrag\r\nAnn;EUR;5\nB\xF6" "b;CHF;7\r\n";
    const std::string refusal = "2 column names of " + path +
                                " hold bytes that are not UTF-8, shown as \uFFFD (\"Empf\uFFFDnger\", \"W\uFFFDhrung\"): "
                                "nothing was imported. The table \"ledger\" was kept as it was. ";
    const auto tableWithNames = [&] {
        return rowsOf("SELECT string_agg(column_name, '|' ORDER BY ordinal_position) FROM information_schema.columns "
                      "WHERE table_name = 'ledger'") +
               rowsOf("SELECT * FROM main.ledger ORDER BY rowid");
    };
    // A refused run names the columns and keeps the table; one that reads has the names as written.
    const auto expectRefusedOrRead = [&](const std::string& failure, bool refused, const std::string& advice,
                                         const std::string& kept) {
        if (refused) {
            EXPECT_NE(failure.find(refusal + advice), std::string::npos) << failure;
            EXPECT_EQ(tableText("ledger"), kept);
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(tableWithNames(), pythonCsvRecords(path, "cp1252"));
        }
    };
    // The wizard's fields of the file as `bytes`, read with `shape`.
    const auto fieldsOf = [&](const std::string& bytes, const CsvTextShape& shape) {
        writeFile(path, bytes);
        CsvImportPreviewModel model;
        model.setSeparator(CsvSeparator::semicolon);
        model.setRawLines(readCsvFileHead(path, model.linesWanted(), shape).lines);
        return model;
    };
    const std::vector<AclField> namesAsWritten = fieldsOf(utf8, {}).buildOutputFields();
    const std::vector<AclField> namesWithReplacements = fieldsOf(latin, {TextEncoding::utf8, '"'}).buildOutputFields();
    ASSERT_EQ(namesWithReplacements.front().name, "Empf\uFFFDnger");
    const struct {
        const char* what;
        std::optional<TextEncoding> stored;
        std::vector<AclField> fields;
        bool refused;
    } tasks[] = {
        {"UTF-8 chosen, the names saved as written", TextEncoding::utf8, namesAsWritten, true},
        {"UTF-8 chosen, the names saved with U+FFFD", TextEncoding::utf8, namesWithReplacements, true},
        {"Windows-1252 chosen", TextEncoding::windows1252, namesAsWritten, false},
        {"Latin-1 chosen", TextEncoding::latin1, namesAsWritten, false},
        {"the stored form without an encoding", std::nullopt, namesAsWritten, false},
    };
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.what);
        AnalyticsTask task = testing::wizardImportTask(
            encodeCsvImportTaskInputData(path, ";", 0, true, {t.stored, '"'}), "ledger");
        task.setOutputFields(t.fields);
        // A table from the file as it was, which a refused run keeps.
        writeFile(path, utf8);
        manager_.execute("CREATE OR REPLACE TABLE main.ledger AS SELECT 'kept' AS Note");
        const std::string kept = tableText("ledger");
        writeFile(path, latin);
        expectRefusedOrRead(runFlowOf(task), t.refused, "Choose the file's encoding in the Import Data task.", kept);
    }

    // The wizard's import replayed: with UTF-8 chosen it is refused, detected it reads the names.
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "replay of an import with UTF-8 chosen" : "replay of an import that detected UTF-8");
        const CsvTextShape shape{chosen ? std::optional(TextEncoding::utf8) : std::nullopt, '"'};
        const CsvImportPreviewModel model = fieldsOf(utf8, shape);
        runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ";", path, 0, "ledger",
                                     true, model.headers().size(), shape});
        manager_.writeDeferredLogRows();
        const std::string logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND "
                                          "status = 'success' ORDER BY log_id DESC LIMIT 1");
        ASSERT_NE(logged.find(chosen ? "'UTF-8'" : "auto_detect=false"), std::string::npos) << logged;
        ASSERT_EQ(tableWithNames(), pythonCsvRecords(path, "utf-8"));
        const std::string made = tableText("ledger");
        writeFile(path, latin);
        expectRefusedOrRead(SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or(""),
                            chosen, "Import the file again and choose its encoding.", made);
    }
}

// No file of the corpus has a header the refusal names, read in the encoding detected or chosen
// as detected, nor does a task of the stored form stop on one.
TEST(CsvHeaderEncoding, NoCorpusFileIsRefused) {
    const std::filesystem::path corpus = corpusFolder() / "csv";
    std::error_code error;
    if (!std::filesystem::is_directory(corpus, error)) GTEST_SKIP() << "no corpus at " << corpus;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const CsvFileHead detected = readCsvFileHead(path, kCsvSampleLines);
        const std::string delimiter =
            csvSeparatorChoice(detectCsvSeparator(detected.lines, 0, '"').value_or(CsvSeparator::comma)).delimiter;
        for (const CsvTextShape& shape : {CsvTextShape{}, CsvTextShape{detected.readAs, '"'}}) {
            EXPECT_EQ(csvHeaderNamesNotInItsEncoding(readCsvFileHead(path, kCsvSampleLines, shape), 0, delimiter, '"'),
                      std::vector<std::string>{});
            ImportDataInput csv;
            csv.delimiter = delimiter;
            csv.shape = shape;
            const CsvSourceShape now = csvSourceShape(path, csv, {AclField("x", "Character", 1, 255)}, "t");
            EXPECT_EQ(now.message.value_or("").find("UTF-8"), std::string::npos) << *now.message;
        }
    }
}

// What python's csv module reads from the records past the header, blank lines skipped, a record
// shorter than the header padded with empty cells, cells joined by "|", an empty one as NULL.
std::string pythonCsvPaddedRows(const std::string& path) {
    return pythonOutput("/usr/bin/python3 -c \"import csv,sys\nr=list(csv.reader(open(sys.argv[1],newline='')))\n"
                        "for row in r[1:]:\n  if row: print('|'.join(c or 'NULL' for c in row+['']*(len(r[0])-len(row))))\" " +
                        testing::shellQuoted(path));
}

// Records shorter than the header (trailing fields missing): the wizard's import makes nothing and
// says how many, naming the first line; told to go on, it reads the missing fields as NULL and its
// log says so. Its replay, a replay of an import logged before the file had such records and a
// task's run (saved by the wizard or in the stored form) read them alike and warn. A file whose
// records are all whole (an empty last field is a field) imports as before.
TEST_F(ChangedSourcesTest, RowsShorterThanTheHeaderAreToldAndReadWithTheirMissingFieldsEmpty) {
    const std::string path = (dir_ / "ledger.csv").string();
    // A quoted line break too: the reader pads such a file only on one thread.
    const std::string whole = "Id,Name,Amount\n1,Ann,5\n4,\"two\nlines\",7\n5,Eve,\n";
    const std::string ragged = "Id,Name,Amount\n1,Ann,5\n2,Bob\n3\n\n4,\"two\nlines\",7\n5,Eve,\n";
    const std::string note = "Rows shorter than the header in " + path +
                             ": 2, the first on line 3 (\"2,Bob\"); their missing fields were left empty.";
    const std::string query = "SELECT * FROM main.ledger ORDER BY rowid";
    const auto wizardImport = [&](bool pad) {
        CsvImportPreviewModel model;
        model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
        CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "ledger",
                              true, model.headers().size(), {}};
        import.padShortRecords = pad;
        runCsvTableImport(manager_, import);
        manager_.writeDeferredLogRows();
        return rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = "
                      "'success' ORDER BY log_id DESC LIMIT 1");
    };
    const auto replayWarnings = [&](const std::string& logged) {
        const SqlRunResult result = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
        EXPECT_EQ(result.firstError.value_or(""), "");
        std::string warnings;
        for (const std::string& line : result.importWarnings) warnings += line + "\n";
        return warnings;
    };

    // Whole records: imported at once, read as the file holds them, nothing padded.
    writeFile(path, whole);
    const std::string before = wizardImport(false);
    EXPECT_EQ(before.find("null_padding"), std::string::npos) << before;
    EXPECT_EQ(rowsOf(query), pythonCsvPaddedRows(path));

    writeFile(path, ragged);
    try {
        wizardImport(false);
        ADD_FAILURE() << "imported without asking";
    } catch (const CsvShortRecordsError& error) {
        EXPECT_EQ(error.found.count, 2);
        EXPECT_EQ(error.found.firstLine, 3);
        EXPECT_EQ(error.found.firstText, "2,Bob");
    }
    EXPECT_EQ(rowsOf("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'csv_import'"), "1\n");
    const std::string padded = wizardImport(true);
    EXPECT_EQ(rowsOf(query), pythonCsvPaddedRows(path));
    EXPECT_EQ(rowsOf(query), "1|Ann|5\n2|Bob|NULL\n3|NULL|NULL\n4|two\nlines|7\n5|Eve|NULL\n");
    EXPECT_NE(rowsOf("SELECT result_summary FROM qxj_meta.command_log WHERE source = 'csv_import' ORDER BY log_id DESC "
                     "LIMIT 1")
                  .find(note),
              std::string::npos);
    const std::string made = tableText("ledger");

    // Beside a value the column's type would lose: the short rows are told first, then the value.
    {
        const std::string other = (dir_ / "typed.csv").string();
        writeFile(other, "Id,Name,Amount\n1,Ann,5\n2,Bob\n3,Cy,n/a\n");
        CsvImportPreviewModel typed;
        typed.setRawLines(readCsvFileHead(other, typed.linesWanted()).lines);
        typed.onColumnTypeChanged(2, CsvPreviewColumnType::numeric);
        CsvTableImport import{typed.buildColumnImportSpecs(), typed.columnImportSamples(), ",", other, 0, "typed",
                              true, typed.headers().size(), {}};
        std::vector<CsvColumnContradiction> contradictions;
        EXPECT_THROW(runCsvTableImport(manager_, import, &contradictions), CsvShortRecordsError);
        import.padShortRecords = true;
        runCsvTableImport(manager_, import, &contradictions);
        ASSERT_EQ(contradictions.size(), 1u);
        EXPECT_EQ(contradictions.front().text, "n/a");
        EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'typed'"), "0\n");
    }

    // Replayed: the padded import as it was logged, and one logged when the records were whole.
    for (const std::string* logged : {&padded, &before}) {
        SCOPED_TRACE(logged == &padded ? "the padded import" : "an import of whole records");
        manager_.execute("DROP TABLE main.ledger");
        const std::string warnings = replayWarnings(*logged);
        EXPECT_EQ(tableText("ledger"), made);
        if (logged == &before) {
            EXPECT_NE(warnings.find("WARNING: " + note), std::string::npos) << warnings;
        }
    }

    // A task's run, as the wizard saved it and in the stored form, says it in the run's message.
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    for (const bool wizardSaved : {true, false}) {
        SCOPED_TRACE(wizardSaved ? "task saved by the wizard" : "task in the stored form");
        AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
        task.setOutputFields(wizardSaved ? model.buildOutputFields()
                                         : std::vector<AclField>{field("Id"), field("Name"), field("Amount")});
        manager_.execute("DROP TABLE IF EXISTS main.ledger");
        const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
        ASSERT_EQ(report.outcome, RunOutcome::success) << report.message;
        EXPECT_NE(report.message.find("Warning: " + note), std::string::npos) << report.message;
        EXPECT_EQ(rowsOf("SELECT * FROM main.ledger ORDER BY rowid"), pythonCsvPaddedRows(path));
    }
}

// A CSV task saved without date formats reads each date or date-time column in one order of day
// and month, the one its values show, in every layout of that order: never one value month first
// and the next day first, and no value lost for being written in another layout.
TEST_F(ChangedSourcesTest, ACsvDateColumnSavedWithoutAFormatIsReadInOneOrder) {
    const std::string path = (dir_ / "booked.csv").string();
    AnalyticsTask task = testing::wizardImportTask("CSV|" + path + "|,", "ledger");
    task.setOutputFields({field("Id"), field("Booked", "Date")});
    AnalyticsTask timed = task;
    timed.setOutputFields({field("Id"), field("Booked", "Datetime")});
    const struct {
        const char* what;
        std::string content;
        std::string expected;
        bool dateTime = false;
    } cases[] = {
        {"a day past 12 makes the column day first", "Id,Booked\n1,03/01/2017\n2,13/01/2017\n",
         "1|2017-01-03\n2|2017-01-13\n"},
        {"a day past 12 in the second place: month first", "Id,Booked\n1,03/01/2017\n2,01/13/2017\n",
         "1|2017-03-01\n2|2017-01-13\n"},
        {"ISO dates", "Id,Booked\n1,2017-01-03\n2,2017-12-31\n", "1|2017-01-03\n2|2017-12-31\n"},
        {"ISO and year-first values beside month-first ones",
         "Id,Booked\n1,2024-03-23\n2,01/27/2024\n3,2024/03/05\n4,03/04/2024\n5,20240306\n6,3-Nov-23\n7,45366\n",
         "1|2024-03-23\n2|2024-01-27\n3|2024-03-05\n4|2024-03-04\n5|2024-03-06\n6|2023-11-03\n7|2024-03-15\n"},
        {"ISO and year-first values beside day-first ones",
         "Id,Booked\n1,2024-03-23\n2,27/01/2024\n3,2024/03/05\n4,03/04/2024\n5,28-01-2024\n6,13/01/17\n",
         "1|2024-03-23\n2|2024-01-27\n3|2024-03-05\n4|2024-04-03\n5|2024-01-28\n6|2017-01-13\n"},
        {"two-digit years are no years of the first century", "Id,Booked\n1,01/27/24\n2,03-04-24\n3,2024-03-05\n",
         "1|2024-01-27\n2|2024-03-04\n3|2024-03-05\n"},
        {"digits with the day first", "Id,Booked\n1,23032024\n2,10102010\n", "1|2024-03-23\n2|2010-10-10\n"},
        {"date-times: ISO beside month first",
         "Id,Booked\n1,2024-03-23 10:00:00\n2,01/27/2024 11:30:00\n3,2024-03-05T08:15:00\n",
         "1|2024-03-23 10:00:00\n2|2024-01-27 11:30:00\n3|2024-03-05 08:15:00\n", true},
        {"date-times: ISO beside day first",
         "Id,Booked\n1,2024-03-23 10:00:00\n2,27-01-2024 11:30\n3,03-04-2024 09:00:00\n",
         "1|2024-03-23 10:00:00\n2|2024-01-27 11:30:00\n3|2024-04-03 09:00:00\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.content);
        ASSERT_EQ(runFlowOf(c.dateTime ? timed : task), "");
        EXPECT_EQ(rowsOf("SELECT Id, CAST(Booked AS VARCHAR) FROM main.ledger ORDER BY rowid"), c.expected);
    }
    // A long column of three layouts, most of whose values show no order, all read: the values
    // spread past the head the order is decided from.
    std::string written = "Id,Booked\n";
    std::string expected;
    for (int i = 0; i < 150; ++i) {
        const int month = i % 12 + 1;
        const int day = i % 28 + 1;
        char text[16];
        char iso[16];
        const char* layouts[] = {"%04d-%02d-%02d", "%02d/%02d/%04d", "%04d/%02d/%02d"};
        if (i % 3 == 1) {
            std::snprintf(text, sizeof text, layouts[1], month, day, 2024);
        } else {
            std::snprintf(text, sizeof text, layouts[i % 3], 2024, month, day);
        }
        std::snprintf(iso, sizeof iso, layouts[0], 2024, month, day);
        written += std::to_string(i) + "," + text + "\n";
        expected += std::to_string(i) + "|" + iso + "\n";
    }
    writeFile(path, written);
    ASSERT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf("SELECT Id, CAST(Booked AS VARCHAR) FROM main.ledger ORDER BY rowid"), expected);
    EXPECT_EQ(rowsOf("SELECT count(*) FROM qxj_meta.command_log WHERE result_summary LIKE '%did not convert%'"), "0\n");
    // Values that no one order reads: the one that reads most is taken and the rest are said.
    writeFile(path, "Id,Booked\n1,13/01/2017\n2,14/01/2017\n3,01/13/2017\n");
    ASSERT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf("SELECT Id, CAST(Booked AS VARCHAR) FROM main.ledger ORDER BY rowid"),
              "1|2017-01-13\n2|2017-01-14\n3|NULL\n");
    EXPECT_NE(rowsOf("SELECT result_summary FROM qxj_meta.command_log WHERE result_summary LIKE '%01/13/2017%'"), "");
}

TEST_F(ChangedSourcesTest, AParquetTaskReadsMovedColumnsByNameAndStopsOnOthers) {
    const std::string path = (dir_ / "ledger.parquet").string();
    const auto writeParquet = [&](const std::string& select) {
        manager_.execute("COPY (" + select + ") TO '" + path + "' (FORMAT parquet)");
    };
    const struct {
        const char* what;
        std::string select;
        std::string changes;
        std::string rows;
        std::string added = "";
    } cases[] = {
        {"columns moved", "SELECT 30 AS Amount, 'Core' AS Vendor, 3 AS Id", "", "3|Core\n"},
        {"in other letters", "SELECT 4 AS ID, 'Dune' AS vendor, 40 AS amount", "", "4|Dune\n"},
        {"an ignored column gone", "SELECT 5 AS Id, 'Echo' AS Vendor", "missing \"Amount\"", ""},
        {"a column gone", "SELECT 6 AS Id, 60 AS Amount", "missing \"Vendor\"", ""},
        {"a column added", "SELECT 'N' AS Region, 7 AS Id, 'Fern' AS Vendor, 70 AS Amount", "", "7|Fern\n", "\"Region\""},
    };
    for (const bool wizard : {true, false}) {
        AnalyticsTask task = testing::wizardImportTask("PARQUET|" + path, "ledger");
        // The stored form places its fields 1..n too; only the wizard's carry the file's width.
        task.setOutputFields(wizard ? wizardFields({"Id", "Vendor", "Amount"}, "Ignore")
                                    : std::vector<AclField>{AclField("Id", "Character", 1, 255), AclField("Vendor", "Character", 2, 255),
                                                            AclField("Amount", "Ignore", 3, 255)});
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (wizard ? ", the wizard's task" : ", the task's own form"));
            expectSecondRun(
                task, [&] { writeParquet("SELECT 1 AS Id, 'Acme' AS Vendor, 10 AS Amount"); },
                [&] { writeParquet(c.select); }, path, c.changes,
                [&] { EXPECT_EQ(rowsOf("SELECT * FROM main.ledger"), c.rows); });
            const std::string warning = testing::runImportTaskFlowReport(manager_, project_, task).conversionWarnings.at("t1");
            if (c.changes.empty()) {
                EXPECT_EQ(warning, wizard && !c.added.empty() ? "New columns in " + path + ", not imported: " + c.added + "." : "");
            }
        }
    }
    // The wizard's task that keeps every column's type reads the file whole: a column added comes
    // in with the others, and the warning says so.
    AnalyticsTask whole = testing::wizardImportTask("PARQUET|" + path, "ledger");
    whole.setOutputFields(testing::wizardSaved({AclField("Id", "Numeric", 1, 0, 0, std::string("parquet_keep:INTEGER")),
                                                   AclField("Vendor", "Character", 2, 0, std::nullopt,
                                                            std::string("parquet_keep:VARCHAR"))}));
    writeParquet("SELECT 1 AS Id, 'Acme' AS Vendor");
    EXPECT_EQ(testing::runImportTaskFlowReport(manager_, project_, whole).conversionWarnings.at("t1"), "");
    writeParquet("SELECT 'N' AS Region, 2 AS Id, 'Bolt' AS Vendor");
    EXPECT_EQ(testing::runImportTaskFlowReport(manager_, project_, whole).conversionWarnings.at("t1"),
              "New columns in " + path + ", imported: \"Region\".");
    EXPECT_EQ(rowsOf("SELECT * FROM main.ledger"), "N|2|Bolt\n");
}

// An Excel task in the stored form its Parts give it has no header saved: names the user gave,
// or the header's in other letters, are the sheet's columns in their places, as long as the sheet
// has as many; one the wizard saved with the header it saw is held to that header.
TEST_F(ChangedSourcesTest, AnExcelTaskWithoutASavedHeaderReadsItsColumnsInTheirPlaces) {
    const std::string path = (dir_ / "ledger.xlsx").string();
    const auto config = [&](const std::vector<std::string>& names, const std::vector<std::string>& sheetNames) {
        ExcelImportConfig out = ExcelImportConfig::make(names, {"string", "string", "string"}, path, 0, "Ledger",
                                                        "ledger", true);
        out.columnSourceNames = sheetNames;
        return out;
    };
    const std::vector<std::vector<std::string>> sheet = {{"Id", "company", "invoice"}, {"1", "Acme", "A-1"}, {"2", "Bolt", "B-2"}};
    const struct {
        const char* what;
        ExcelImportConfig config;
        std::vector<std::vector<std::string>> sheet;
        std::string changes;  // empty: read
        std::string rows;
    } cases[] = {
        {"names the user gave in place of the header's", config({"Key", "Prior_Company", "Invoice"}, {}), sheet, "",
         "1|Acme|A-1\n2|Bolt|B-2\n"},
        {"a moved column found by name, a renamed one in its place", config({"company", "Key", "invoice"}, {}),
         {{"company", "Id", "invoice"}, {"Acme", "1", "A-1"}}, "", "Acme|1|A-1\n"},
        {"names in other letters", config({"ID", "Company", "INVOICE"}, {}), sheet, "", "1|Acme|A-1\n2|Bolt|B-2\n"},
        {"a column without a header and without a value is no column", config({"Key", "company", "invoice"}, {}),
         {{"Id", "company", "invoice", "<empty>"}, {"1", "Acme", "A-1", "<empty>"}}, "", "1|Acme|A-1\n"},
        {"a column more", config({"Key", "company", "invoice"}, {}),
         {{"Id", "company", "invoice", "Note"}, {"1", "Acme", "A-1", "x"}}, "\"Key\" is now \"Id\"", ""},
        {"saved with its header: the sheet renamed a column", config({"Key", "company", "invoice"}, {"Id", "company", "invoice"}),
         {{"Number", "company", "invoice"}, {"1", "Acme", "A-1"}}, "\"Id\" is now \"Number\"", ""},
        {"saved with its header: columns moved", config({"Key", "company", "invoice"}, {"Id", "company", "invoice"}),
         {{"invoice", "Id", "company"}, {"A-1", "1", "Acme"}}, "", "1|Acme|A-1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnalyticsTask task = testing::wizardImportTask("EXCEL", "ledger");
        task.excelImportJson = c.config.toJsonString();
        expectSecondRun(
            task, [&] { writeTextSheet(path, sheet); }, [&] { writeTextSheet(path, c.sheet); },
            "sheet \"Ledger\" of " + path, c.changes,
            [&] { EXPECT_EQ(rowsOf("SELECT * FROM main.ledger ORDER BY rowid"), c.rows); });
    }
}

// A JSON task saved by the wizard (every key it saw, "everyKeyListed") and one in the task's own
// form (the keys it reads): keys that moved, or that are absent or null in some records, are no
// change; a key gone stops the run with the file and the key named; a key added is read past,
// told by the wizard's task only.
TEST_F(ChangedSourcesTest, AJsonTaskReadsMovedKeysByNameAndStopsOnOthers) {
    const std::string path = (dir_ / "ledger.json").string();
    const std::string original =
        R"({"rows": [{"id": "1", "vendor": {"name": "Acme"}, "memo": "a"}, {"id": "2", "vendor": {"name": "Bolt"}}]})";
    struct JsonChange {
        const char* what;
        std::string content;
        std::string changes;
        std::string added = "";
    };
    const std::vector<JsonChange> changes = {
        {"the same file", original, ""},
        {"keys in another order", R"({"rows": [{"memo": "b", "vendor": {"name": "Bolt"}, "id": "2"}]})", ""},
        {"a key absent or null in some records",
         R"({"rows": [{"id": "3", "vendor": {"name": null}}, {"id": "4", "memo": null}, {"id": "5", "vendor": {"name": "Cy"}, "memo": "c"}]})",
         ""},
        {"an object whose members are all null", R"({"rows": [{"id": "6", "vendor": {"name": "Di"}, "memo": "d", "issue": {"pr": null, "url": null}}]})",
         ""},
        {"a key gone", R"({"rows": [{"id": "3", "memo": "c"}]})", "missing \"vendor.name\""},
        {"a key added", R"({"rows": [{"id": "4", "vendor": {"name": "Dune"}, "memo": "d"}, {"id": "5", "region": "N"}]})", "",
         "\"region\""},
        {"a key added inside an object", R"({"rows": [{"id": "5", "vendor": {"name": "Echo", "city": "Ely"}, "memo": "e"}]})",
         "", "\"vendor.city\""},
    };
    for (const bool wizard : {true, false}) {
        AnalyticsTask task = testing::wizardImportTask("JSON", "ledger");
        task.jsonImportJson = R"({"filePath":")" + path +
                              R"(","recordsPath":["rows"],"tableName":"ledger","columnNames":["id","vendor","memo"],)"
                              R"("sourceKeys":["id","vendor.name","memo"],"columnTypes":["string","string","ignore"])" +
                              std::string(wizard ? R"(,"everyKeyListed":true})" : "}");
        for (const JsonChange& c : changes) {
            SCOPED_TRACE(std::string(c.what) + (wizard ? ", the wizard's task" : ", the task's own form"));
            expectSecondRun(
                task, [&] { writeFile(path, original); }, [&] { writeFile(path, c.content); }, path, c.changes,
                [&] { EXPECT_EQ(rowsOf("SELECT id FROM main.ledger"), pythonJsonRows(path, {"id"})); });
            if (!c.changes.empty()) continue;
            const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
            const std::string told = wizard && !c.added.empty() ? "New columns in " + path + ", not imported: " + c.added + "." : "";
            EXPECT_EQ(report.conversionWarnings.at("t1"), told);
            EXPECT_EQ(report.message.find("Warning") != std::string::npos, !told.empty()) << report.message;
        }
    }
}

// A REST service whose records changed: the task's run and the replay of the wizard's logged
// import alike read keys in another order and stop on a key gone, the service named; a key added
// is read past and told.
TEST_F(ChangedSourcesTest, ARestApiTaskAndItsReplayMeetAChangedServiceAlike) {
    testing::LoopbackServer server;
    const std::string original = R"({"items": [{"id": "1", "who": {"name": "Ann"}}]})";
    const RestApiImportConfig config = RestApiImportConfig::fromJsonString(
        R"({"url":")" + server.url("/v1/orders") +
        R"(","authMode":"none","recordsPath":["items"],"tableName":"ledger","columnNames":["id","who_name"],)"
        R"("sourceKeys":["id","who.name"],"columnTypes":["string","string"]})");
    AnalyticsTask task = testing::wizardImportTask("REST_API", "ledger");
    task.restApiImportJson = config.toJsonString();
    const std::vector<Change> changes = {
        {"keys in another order", R"({"items": [{"who": {"name": "Bo"}, "id": "2"}]})", ""},
        {"a key gone", R"({"items": [{"id": "3"}]})", "missing \"who.name\""},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        expectSecondRun(
            task, [&] { server.answer("/v1/orders", 200, original); },
            [&] { server.answer("/v1/orders", 200, c.content); }, server.url("/v1/orders"), c.changes,
            [&] { EXPECT_EQ(rowsOf("SELECT id, who_name FROM main.ledger"), "2|Bo\n"); });
        // The wizard's import logged, replayed on the changed service.
        server.answer("/v1/orders", 200, original);
        importRestApiConfigToDuckDb(manager_, config.copyWith("ledger"), "rest_api_import", true, std::nullopt,
                                    SecretHostPolicy::saveOnUse);
        const std::string kept = tableText("ledger");
        server.answer("/v1/orders", 200, c.content);
        if (c.changes.empty()) {
            testing::replayLoggedImport(manager_, "rest_api_import", AppCommand::importRestApi);
            EXPECT_EQ(rowsOf("SELECT id, who_name FROM main.ledger"), "2|Bo\n");
            continue;
        }
        try {
            testing::replayLoggedImport(manager_, "rest_api_import", AppCommand::importRestApi);
            ADD_FAILURE() << "replayed";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("no longer match the import settings: " + c.changes),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(tableText("ledger"), kept);
    }
    // Records that gained a nested member: the wizard's task and its replay read on, the task's
    // warning names it; a task in the stored form without the wizard's keys says nothing.
    const std::string grown = R"({"items": [{"id": "5", "who": {"name": "Di", "address": {"city": "Ely"}}}]})";
    for (const bool wizard : {true, false}) {
        RestApiImportConfig saved = config;
        saved.everyKeyListed = wizard;
        task.restApiImportJson = saved.toJsonString();
        server.answer("/v1/orders", 200, grown);
        const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
        EXPECT_EQ(report.outcome, RunOutcome::success) << report.message;
        EXPECT_EQ(report.conversionWarnings.at("t1"),
                  wizard ? "New columns in " + server.url("/v1/orders") + ", not imported: \"who.address.city\"." : "");
        EXPECT_EQ(rowsOf("SELECT id, who_name FROM main.ledger"), "5|Di\n");
        server.answer("/v1/orders", 200, original);
        importRestApiConfigToDuckDb(manager_, saved.copyWith("ledger"), "rest_api_import", true, std::nullopt,
                                    SecretHostPolicy::saveOnUse);
        server.answer("/v1/orders", 200, grown);
        testing::replayLoggedImport(manager_, "rest_api_import", AppCommand::importRestApi);
        EXPECT_EQ(rowsOf("SELECT id, who_name FROM main.ledger"), "5|Di\n");
    }
}

TEST(SourceColumnChanges, AColumnEarlierRunsReadPastIsNoRenameTarget) {
    for (const ReadPastCase& c : readPastCases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> readPast;
        for (std::size_t run = 0; run + 1 < c.files.size(); ++run) {
            const SourceColumnCheck earlier = checkSourceColumns(c.saved, c.saved, c.files[run], {}, 0, readPast);
            ASSERT_EQ(earlier.changes, std::vector<std::string>{});
            readPast = earlier.added;
        }
        const SourceColumnCheck last = checkSourceColumns(c.saved, c.saved, c.files.back(), {}, 0, readPast);
        EXPECT_EQ(config_text::join(last.changes, "; "), c.changes);
        // Without what earlier runs read past (a task stored before it was kept), the place decides.
        if (c.files.size() == 1) {
            EXPECT_EQ(checkSourceColumns(c.saved, c.saved, c.files.back()).changes, last.changes);
        }
    }
    EXPECT_EQ(checkSourceColumns({"id", "category"}, {{"id", "category"}}, {"id", "currency"}).changes,
              std::vector<std::string>{"\"category\" is now \"currency\""});
}

// The shared comparison itself: found by name in any letter case, moved columns no change, a
// column gone or renamed told, a column not seen told apart (only where the task kept them).
TEST(SourceColumnChanges, TellsWhatStopsARunByName) {
    const std::vector<std::string> saved = {"Id", "Vendor", "Amount"};
    const struct {
        std::vector<std::string> now;
        std::vector<std::string> changes;
        std::vector<std::string> added;
    } cases[] = {
        {{"Amount", "Id", "Vendor"}, {}, {}},
        {{"ID", "vendor", "AMOUNT"}, {}, {}},
        {{"Id", "Amount"}, {"missing \"Vendor\""}, {}},
        {{"Id", "Vendor", "Region", "Amount"}, {}, {"Region"}},
        {{"id", "Supplier", "Amount"}, {"\"Vendor\" is now \"Supplier\""}, {}},
        {{"Key", "Id", "Amount", ""}, {"missing \"Vendor\"", "new \"Key\", \"Column 4\""}, {"Key", "Column 4"}},
    };
    for (const auto& c : cases) {
        const SourceColumnCheck seen = checkSourceColumns(saved, saved, c.now);
        EXPECT_EQ(seen.changes, c.changes);
        EXPECT_EQ(seen.added, c.added);
        // Without the columns seen, only what stops is told.
        const SourceColumnCheck listed = checkSourceColumns(saved, std::nullopt, c.now);
        EXPECT_EQ(listed.added, std::vector<std::string>{});
        EXPECT_EQ(listed.changes.empty(), c.changes.empty());
    }
    // Blank headers are columns of their own, found in order.
    EXPECT_EQ(checkSourceColumns({"a", "", ""}, std::nullopt, {"", "a", ""}).places, (std::vector<std::ptrdiff_t>{1, 0, 2}));
    EXPECT_EQ(columnPlacesByName({"a", "A", "b"}, {"A", "a", "c"}), (std::vector<std::ptrdiff_t>{1, 0, -1}));
}

}  // namespace
}  // namespace fernhollow
