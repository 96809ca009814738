#include <gtest/gtest.h>

#include <tuple>

#include <signal.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/json_import_config.h"
#include "core/models/flow_task_entry.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/config_text.h"
#include "app_batch_run.h"
#include "number_text_records.h"
#include "python_reading.h"
#include "query_text.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// A project with a CSV, a Parquet file, a workbook and a JSON file beside it, run by the real
// binary in batch mode (no display).
class ImportBatch : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = (dir_ / "Audit.qxj").string();
        writeFile(dir_ / "vendors.csv", "id;name\n1;\"Acme; Ltd\"\n2;Bolt\n");
        testing::XlsxTestWriter()
            .sharedStrings({"<t>id</t>", "<t>amount</t>"})
            .sheet({"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                              "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>10.5</v></c></row>"
                              "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\"><v>30</v></c></row>"})
            .write((dir_ / "ledger.xlsx").string());
        writeFile(dir_ / "orders.json", R"({"orders": [{"id": 1, "total": 5}, {"id": 2, "total": 7.25}]})");
        DuckDbManager manager;
        manager.openProject(project_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("COPY (SELECT 7 AS k, 'x' AS v) TO '" + (dir_ / "keys.parquet").string() + "' (FORMAT parquet)");
        manager.closeProject();
    }

    ExcelImportConfig excelConfig(const std::string& table) const {
        auto config = ExcelImportConfig::make({"id", "amount"}, {"numeric", "numeric"}, (dir_ / "ledger.xlsx").string(), 0,
                                              "Sheet1", table, true);
        config.columnDecimals = {0, 2};
        return config;
    }
    JsonImportConfig jsonConfig(const std::string& table) const {
        return JsonImportConfig::fromJsonString(
            R"({"filePath":")" + (dir_ / "orders.json").string() + R"(","recordsPath":["orders"],"tableName":")" + table +
            R"(","columnNames":["id","total"],"columnTypes":["numeric","numeric"],"columnDecimals":[0,2]})");
    }

    void sql(const std::string& statement) {
        DuckDbManager manager;
        manager.openProject(project_);
        manager.execute(statement);
        manager.closeProject();
    }
    std::string rows(const std::string& query) {
        DuckDbManager manager;
        manager.openProject(project_);
        std::string out = testing::queryText(manager, query);
        manager.closeProject();
        return out;
    }
    // The project's flow "Imports" of the one task.
    void saveFlowOf(const AnalyticsTask& task) {
        const nlohmann::ordered_json flow = {{"version", "1.0"},
                                             {"tasks", nlohmann::ordered_json::array({FlowTaskEntry::toJson(task)})},
                                             {"connections", nlohmann::ordered_json::array()}};
        sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Imports', '" +
            sql_text::escapeSingleQuotes(flow.dump()) + "')");
    }
    // The flow "Imports" of one CSV Import Data task, of payments.csv into "payments".
    void saveCsvFlow(const std::vector<AclField>& fields) {
        AnalyticsTask csv("t1", "Import Data", "", 0, "payments", Point{100, 100});
        csv.inputData = "CSV|" + (dir_ / "payments.csv").string() + "|,";
        csv.outputTableName = "payments";
        csv.setOutputFields(fields);
        saveFlowOf(csv);
    }
    // The rows and summary of the latest command-log row that made the table "payments".
    std::string paymentsImportRow() {
        return rows("SELECT rows_affected, result_summary FROM qxj_meta.command_log WHERE command_text LIKE "
                    "'%CREATE OR REPLACE TABLE main.\"payments\"%' ORDER BY ts_utc DESC LIMIT 1");
    }
    // The flow "Imports" of one Excel Import Data task, of ledger.xlsx into "ledger".
    void saveExcelFlow() {
        AnalyticsTask excel("t1", "Import Data", "", 0, "ledger", Point{100, 100});
        excel.inputData = "EXCEL";
        excel.outputTableName = "ledger";
        excel.excelImportJson = excelConfig("ledger").toJsonString();
        saveFlowOf(excel);
    }
    // The flow "Imports" of one Excel Import Data task saved from a wizard's configuration.
    void saveExcelWizardFlow(const ExcelImportConfig& config) {
        AnalyticsTask excel("t1", "Import Data", "", 0, config.tableName, Point{100, 100});
        excel.inputData = "EXCEL";
        excel.outputTableName = config.tableName;
        excel.excelImportJson = config.toJsonString();
        excel.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(config));
        saveFlowOf(excel);
    }
    int run(const std::vector<std::string>& args, std::string* output = nullptr) {
        return testing::runApp(args, dir_ / "home", output);
    }

    TempDir dir_;
    std::string project_;
};

TEST_F(ImportBatch, ImportCommandsReplayFromAScript) {
    const std::string script = buildImportExcelSqlCommand(excelConfig("ledger")) + "\n" +
                               buildImportJsonSqlCommand(jsonConfig("orders")) + "\nSELECT 1;";
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Replay', '" +
        sql_text::escapeSingleQuotes(script) + "')");
    std::string out;
    EXPECT_EQ(run({project_, "--run-script", "Replay", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|10.50\nNULL|NULL\n3|30.00\n");
    EXPECT_EQ(rows("SELECT * FROM orders"), "1|5.00\n2|7.25\n");
    EXPECT_EQ(rows("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'orders'"), "SQL Script\n");
}

TEST_F(ImportBatch, ImportDataTasksOfAllFourKindsRunAndAFailureKeepsTheOldTable) {
    auto importTask = [](const std::string& id, const std::string& table, double y, const std::string& inputData) {
        AnalyticsTask task(id, "Import Data", "", 0, table, Point{100, y});
        task.inputData = inputData;
        task.outputTableName = table;
        return task;
    };
    auto csv = importTask("t1", "vendors", 100, "CSV|" + (dir_ / "vendors.csv").string() + "|;");
    auto parquet = importTask("t2", "keys", 200, "PARQUET|" + (dir_ / "keys.parquet").string());
    auto excel = importTask("t3", "ledger", 300, "EXCEL");
    excel.excelImportJson = excelConfig("ledger").toJsonString();
    auto json = importTask("t4", "orders", 400, "JSON");
    json.jsonImportJson = jsonConfig("orders").toJsonString();
    nlohmann::ordered_json flow = {{"version", "1.0"}, {"tasks", nlohmann::ordered_json::array()},
                                   {"connections", nlohmann::ordered_json::array()}};
    for (const auto& t : {csv, parquet, excel, json}) flow["tasks"].push_back(FlowTaskEntry::toJson(t));
    sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Imports', '" +
        sql_text::escapeSingleQuotes(flow.dump()) + "')");
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM vendors"), "1|Acme; Ltd\n2|Bolt\n");
    EXPECT_EQ(rows("SELECT * FROM keys"), "7|x\n");
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|10.50\nNULL|NULL\n3|30.00\n");
    EXPECT_EQ(rows("SELECT * FROM orders"), "1|5.00\n2|7.25\n");
    EXPECT_EQ(rows("SELECT created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'orders'"), "f1\n");

    // The workbook turns unreadable: the run fails and the imported table stays as it was.
    writeFile(dir_ / "ledger.xlsx", "not a workbook any more");
    EXPECT_NE(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|10.50\nNULL|NULL\n3|30.00\n");
}

// What python reads of a workbook's first sheet below its header (openpyxl), or of a CSV file by
// the header's names (its csv module): the readings the batch run is held to.
std::string pythonReading(const std::string& program, const std::string& path, const std::string& names = "") {
    std::string out;
    FILE* pipe = popen(("/usr/bin/python3 -c " + testing::shellQuoted(program) + " " + testing::shellQuoted(path) +
                        " " + names + " 2>&1").c_str(),
                       "r");
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}
constexpr const char* kOpenpyxlRows =
    "import sys, warnings\nwarnings.simplefilter('ignore')\nimport openpyxl\n"
    "for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(min_row=2, values_only=True): "
    "print('|'.join(str(c) for c in r))";
constexpr const char* kCsvRowsByName =
    "import csv, sys\nr = csv.DictReader(open(sys.argv[1], newline=''))\n"
    "for row in r: print('|'.join(row[n] for n in sys.argv[2:]))";

// Tasks stored in the form their Parts give them, as flow files, drafted flows and other projects
// bring them: an Excel task whose column names are not the sheet's header (no header saved, one
// name in other letters) reads its columns in their places; a CSV task without date formats reads
// its date column in one order. Run twice in batch, the sources changed in between.
TEST_F(ImportBatch, StoredTasksInTheirOwnFormRunInBatch) {
    const std::string book = (dir_ / "prior.xlsx").string();
    const std::string csvPath = (dir_ / "booked.csv").string();
    // The workbook as openpyxl writes it, its cells text.
    const auto writeBook = [&](const std::vector<std::vector<std::string>>& grid) {
        std::string rowsArg;
        for (const auto& row : grid) rowsArg.append(" ").append(testing::shellQuoted(config_text::join(row, "\t")));
        pythonReading("import sys, openpyxl\nb = openpyxl.Workbook()\nb.active.title = 'Sheet1'\n"
                      "for r in sys.argv[2:]: b.active.append(r.split('\\t'))\nb.save(sys.argv[1])",
                      book, rowsArg);
    };
    AnalyticsTask excel("t1", "Import Data", "", 0, "prior", Point{100, 100});
    excel.inputData = "EXCEL";
    excel.outputTableName = "prior";
    excel.excelImportJson = R"({"filePath":")" + book + R"(","sheetName":"Sheet1","tableName":"prior",)"
                            R"("useFirstRowAsHeader":true,"columnNames":["Prior_Company","Invoice"],)"
                            R"("columnTypes":["string","string"]})";
    AnalyticsTask csv("t2", "Import Data", "", 0, "booked", Point{100, 200});
    csv.inputData = "CSV|" + csvPath + "|,";
    csv.outputTableName = "booked";
    csv.setOutputFields({AclField("Id", "Character", 1, 10), AclField("Booked", "Date", 11, 10)});
    nlohmann::ordered_json flow = {{"version", "1.0"}, {"tasks", nlohmann::ordered_json::array()},
                                   {"connections", nlohmann::ordered_json::array()}};
    for (const auto& t : {excel, csv}) flow["tasks"].push_back(FlowTaskEntry::toJson(t));
    sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Imports', '" +
        sql_text::escapeSingleQuotes(flow.dump()) + "')");
    const struct {
        std::vector<std::vector<std::string>> sheet;
        std::string csv;
        std::string dates;
    } runs[] = {
        {{{"company", "invoice"}, {"Acme", "A-1"}, {"Bolt", "B-2"}}, "Id,Booked\n1,03/01/2017\n2,13/01/2017\n",
         "1|2017-01-03\n2|2017-01-13\n"},
        {{{"company", "invoice"}, {"Core", "C-3"}}, "Booked,Id\n01/13/2017,3\n03/01/2017,4\n",
         "3|2017-01-13\n4|2017-03-01\n"},
        // ISO and year-first layouts beside them read in the same order.
        {{{"company", "invoice"}, {"Dune", "D-4"}}, "Id,Booked\n5,2024-03-23\n6,01/27/2024\n7,2024/03/05\n",
         "5|2024-03-23\n6|2024-01-27\n7|2024-03-05\n"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.csv);
        writeBook(r.sheet);
        writeFile(csvPath, r.csv);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT * FROM prior ORDER BY rowid"), pythonReading(kOpenpyxlRows, book));
        EXPECT_EQ(rows("SELECT Id FROM booked ORDER BY rowid"), pythonReading(kCsvRowsByName, csvPath, "Id"));
        EXPECT_EQ(rows("SELECT Id, CAST(Booked AS VARCHAR) FROM booked ORDER BY rowid"), r.dates);
    }
}

// A workbook whose amounts are partly text: the run succeeds, and its log and the command log
// say which values did not convert.
TEST_F(ImportBatch, AnImportThatLosesValuesSaysSoInTheRunsLogAndTheCommandLog) {
    testing::XlsxTestWriter()
        .sheet({"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>id</v></c><c r=\"B1\" t=\"str\"><v>amount</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"str\"><v>n/a</v></c></row>"
                          "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><v>4.5</v></c></row>"})
        .write((dir_ / "ledger.xlsx").string());
    saveExcelFlow();
    const std::string log = (dir_ / "run.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|NULL\n2|4.50\n");
    const std::string loss = "1 value did not convert:\namount: 1 became empty (row 2 \"n/a\")";
    EXPECT_NE(testing::readFile(log).find("WARNING: Excel import of task ledger: " + loss), std::string::npos)
        << testing::readFile(log);
    EXPECT_EQ(rows("SELECT result_summary FROM qxj_meta.command_log WHERE result_summary LIKE 'Imported%'"),
              "Imported 2 rows into table \"ledger\" from Excel. " + loss + "\n");
}

// A workbook that lost a column between two runs of a flow: the second run fails with the
// mismatch in its log, the task's failure is a command-log row, and the table of the first run
// stays as it was.
TEST_F(ImportBatch, AWorkbookEditedBetweenTwoRunsOfAFlowFailsTheRunAndIsLogged) {
    saveExcelFlow();
    const std::string log = (dir_ / "run.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|10.50\nNULL|NULL\n3|30.00\n");

    testing::XlsxTestWriter()
        .sheet({"Sheet1", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>amount</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\"><v>99</v></c></row>"})
        .write((dir_ / "ledger.xlsx").string());
    EXPECT_NE(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    const std::string mismatch = "The columns of sheet \"Sheet1\" of " + (dir_ / "ledger.xlsx").string() +
                                 " no longer match the import settings: missing \"id\". The table \"ledger\" was kept "
                                 "as it was. Open the Import Data task to review its columns.";
    EXPECT_NE(testing::readFile(log).find(mismatch), std::string::npos) << testing::readFile(log);
    EXPECT_EQ(rows("SELECT * FROM ledger"), "1|10.50\nNULL|NULL\n3|30.00\n");
    EXPECT_EQ(rows("SELECT command_text, status, result_summary, error_message, flow_id FROM qxj_meta.command_log "
                   "WHERE status = 'error'"),
              "-- Excel import of table \"ledger\" (task \"ledger\")|error|Excel import failed|" + mismatch + "|f1\n");
}

// An Excel task saved from the wizard's choices (day-first text dates, three decimals, an ignored
// column, lines above the header), run by the batch runner twice with the workbook changed in
// between: each run gives the table the wizard showed for the workbook as it then was.
TEST_F(ImportBatch, AnExcelTaskFromItsWizardRunsInBatchAsTheWizardShowedIt) {
    const std::string path = (dir_ / "booked.xlsx").string();
    const auto writeBook = [&](const std::string& second, const std::string& third) {
        const auto line = [](int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; };
        const auto text = [](const std::string& ref, const std::string& value) {
            return "<c r=\"" + ref + "\" t=\"str\"><v>" + value + "</v></c>";
        };
        testing::XlsxTestWriter()
            .sheet({"Sheet1", line(1, text("A1", "export")) +
                                  line(2, text("A2", "Id") + text("B2", "Booked") + text("C2", "Amount") + text("D2", "Memo")) +
                                  line(3, second) + line(4, third)})
            .write(path);
    };
    writeBook("<c r=\"A3\"><v>1</v></c><c r=\"B3\" t=\"str\"><v>03/01/2017</v></c><c r=\"C3\"><v>1234.5678</v></c>"
              "<c r=\"D3\" t=\"str\"><v>a</v></c>",
              "<c r=\"A4\"><v>2</v></c><c r=\"B4\" t=\"str\"><v>04/02/2017</v></c><c r=\"C4\"><v>12.5</v></c>"
              "<c r=\"D4\" t=\"str\"><v>b</v></c>");
    ExcelImportColumnModel wizard;
    wizard.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Sheet1").value_or(RawSheetRows{});
    wizard.ignoreRowsText = "1";
    wizard.syncColumnTypes();
    wizard.onColumnTypeChanged(1, ImportColumnKind::date);
    wizard.onDateFormatChanged(1, TextDateFormat::euDmySlash);
    wizard.onColumnTypeChanged(2, ImportColumnKind::numeric);
    wizard.onDecimalsChanged(2, 3);
    wizard.onColumnTypeChanged(3, ImportColumnKind::ignore);
    const auto config = wizard.tryBuildConfig(path, std::string("Sheet1"), "booked");
    ASSERT_TRUE(config.has_value());
    saveExcelWizardFlow(*config);
    const std::string query =
        "SELECT CAST(Id AS VARCHAR), CAST(Booked AS VARCHAR), CAST(Amount AS VARCHAR) FROM booked ORDER BY rowid";
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows(query), "1|2017-01-03|1234.568\n2|2017-02-04|12.500\n");

    writeBook("<c r=\"A3\"><v>3</v></c><c r=\"B3\" t=\"str\"><v>12/11/2017</v></c><c r=\"C3\"><v>7.25</v></c>",
              "<c r=\"A4\"><v>1</v></c><c r=\"B4\" t=\"str\"><v>03/01/2017</v></c><c r=\"C4\"><v>1234.5678</v></c>"
              "<c r=\"D4\" t=\"str\"><v>a</v></c>");
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows(query), "3|2017-11-12|7.250\n1|2017-01-03|1234.568\n");
}

// An Excel task whose wizard renamed two columns, run by the batch runner twice: the second time
// the workbook has a row more and its columns in another order, and each column is still read by
// its header under the name it was given.
TEST_F(ImportBatch, AnExcelTaskWithRenamedColumnsRunsInBatchByTheirHeaders) {
    const std::string path = (dir_ / "vendors.xlsx").string();
    const auto writeBook = [&](const std::vector<std::vector<std::string>>& grid) {
        std::string data;
        for (std::size_t r = 0; r < grid.size(); ++r) {
            data += "<row r=\"" + std::to_string(r + 1) + "\">";
            for (std::size_t c = 0; c < grid[r].size(); ++c) {
                const std::string ref = std::string(1, static_cast<char>('A' + c)).append(std::to_string(r + 1));
                const bool number = r > 0 && grid[0][c] != "Vendor";
                data += "<c r=\"" + ref + "\"" + (number ? "" : " t=\"str\"") + "><v>" + grid[r][c] + "</v></c>";
            }
            data += "</row>";
        }
        testing::XlsxTestWriter().sheet({"Sheet1", data}).write(path);
    };
    writeBook({{"Id", "Vendor", "Amount"}, {"1", "Acme", "10.5"}, {"2", "Bolt", "7"}});
    ExcelImportColumnModel wizard;
    wizard.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Sheet1").value_or(RawSheetRows{});
    wizard.syncColumnTypes();
    ASSERT_EQ(wizard.renameColumn(1, "Supplier"), std::nullopt);
    ASSERT_EQ(wizard.renameColumn(2, "Total"), std::nullopt);
    wizard.onDecimalsChanged(2, 2);
    const auto config = wizard.tryBuildConfig(path, std::string("Sheet1"), "vendors");
    ASSERT_TRUE(config.has_value());
    saveExcelWizardFlow(*config);
    const std::string query = "SELECT CAST(Id AS VARCHAR), Supplier, CAST(Total AS VARCHAR) FROM vendors ORDER BY rowid";
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows(query), "1|Acme|10.50\n2|Bolt|7.00\n");

    writeBook({{"Amount", "Vendor", "Id"}, {"7", "Bolt", "2"}, {"10.5", "Acme", "1"}, {"-3.25", "Crane", "3"}});
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows(query), "2|Bolt|7.00\n1|Acme|10.50\n3|Crane|-3.25\n");
}

// A stored Excel task, saved by the wizard or in the task's own form (no header kept), run in batch
// as its sheet changes: the columns a run read past are kept with the stored flow, and one of them
// in a removed column's place stops the run on the column gone, run after run; a real rename is
// told as before, and the task's own form keeps nothing and reads the sheet as it did.
TEST_F(ImportBatch, AStoredExcelTaskTakesNoColumnItReadPastForAColumnRenamed) {
    const std::string path = (dir_ / "sales.xlsx").string();
    const auto writeSheet = [&](const std::vector<std::string>& names) {
        std::vector<std::string> values;
        for (const std::string& name : names) values.push_back(name + "1");
        testing::writeTextSheet(path, {names, values});
    };
    const std::vector<std::string> saved = {"id", "category", "amount"};
    const std::vector<std::vector<std::string>> gainedThenLost = {saved, {"id", "category", "currency", "amount"},
                                                                  {"id", "currency", "amount"}};
    const struct {
        const char* what;
        bool wizard;
        std::vector<std::vector<std::string>> sheets;  // the header run after run, the first as saved
        std::string changes;                           // what the last run stops on; empty: it reads
        std::string readPast;                          // the stored key after the run before the last
    } cases[] = {
        {"a column renamed", true, {saved, {"id", "kind", "amount"}}, "\"category\" is now \"kind\"", ""},
        {"a column removed after one gained beside it", true, gainedThenLost, "missing \"category\"; new \"currency\"",
         "[\"currency\"]"},
        {"the task's own form, the same sheets", false, gainedThenLost, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM qxj_meta.flows");
        writeSheet(c.sheets.front());
        ExcelImportConfig config =
            ExcelImportConfig::make(saved, {"string", "string", "string"}, path, 0, "Ledger", "sales", true);
        if (c.wizard) {
            ExcelImportColumnModel wizard;
            wizard.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Ledger").value_or(RawSheetRows{});
            wizard.syncColumnTypes();
            config = wizard.tryBuildConfig(path, std::string("Ledger"), "sales").value();
            ASSERT_EQ(config.columnHeaders, saved);
        }
        saveExcelWizardFlow(config);
        std::string out;
        for (std::size_t step = 0; step < c.sheets.size(); ++step) {
            writeSheet(c.sheets[step]);
            const bool last = step + 1 == c.sheets.size();
            if (last) {
                EXPECT_EQ(rows("SELECT coalesce(json_extract(flow_json, '$.tasks[0].columnsReadPast')::VARCHAR, '') "
                               "FROM qxj_meta.flows"),
                          c.readPast + "\n");
            }
            for (int attempt = 0; attempt < (last && !c.readPast.empty() ? 2 : 1); ++attempt) {
                const int code = run({project_, "--run-flow", "Imports", "--batch"}, &out);
                if (!last || c.changes.empty()) {
                    ASSERT_EQ(code, 0) << out;
                    continue;
                }
                EXPECT_NE(code, 0) << out;
                EXPECT_NE(out.find("The columns of sheet \"Ledger\" of " + path + " no longer match the import settings: " +
                                   c.changes + ". The table"),
                          std::string::npos)
                    << out;
            }
        }
        if (c.changes.empty()) {
            // The task's own form reads the sheet's columns it does not find by name in their places.
            EXPECT_EQ(rows("SELECT id, category, amount FROM sales"), "id1|currency1|amount1\n");
            EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.flows WHERE flow_json LIKE '%columnsReadPast%'"), "0\n");
        }
    }
}

// A CSV wizard import replayed from its two logged statements by a batch run: the run's log
// file says which values did not convert, as the command log does.
TEST_F(ImportBatch, AReplayedCsvImportSaysWhatItLostInTheRunsLog) {
    writeFile(dir_ / "payments.csv", "id,amount\n1,n/a\n2,4.5\n");
    const CsvStagedImportSql staged = buildCsvStagedImportSql(
        {{"id", "string", std::nullopt, std::nullopt, 0, 1, false}, {"amount", "numeric", std::nullopt, std::nullopt, 2, 2, false}},
        {}, ",", (dir_ / "payments.csv").string(), 0, "payments", std::nullopt, kCsvWizardStageTable, false, true, 2);
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s2', 'Replay CSV', '" +
        sql_text::escapeSingleQuotes(staged.read + ";\n" + staged.finish + ";") + "')");
    const std::string log = (dir_ / "script.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-script", "Replay CSV", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT id, CAST(amount AS VARCHAR) FROM payments ORDER BY rowid"), "1|NULL\n2|4.50\n");
    const std::string loss = "1 value did not convert:\namount: 1 became empty (row 1 \"n/a\")";
    EXPECT_NE(testing::readFile(log).find("WARNING: CSV import of table \"payments\": " + loss), std::string::npos)
        << testing::readFile(log);
    // The replayed import's one row is the statement that made the table.
    EXPECT_EQ(rows("SELECT rows_affected, result_summary FROM qxj_meta.command_log WHERE source = 'SQL Script'"),
              "2|2 rows affected. " + loss + "\n");
}

// A CSV Import Data task whose typed fields lose values: the run succeeds, its log and the command
// log say which values did not convert, and the staged text does not stay behind.
TEST_F(ImportBatch, ACsvImportTaskThatLosesValuesSaysSoInTheRunsLogAndTheCommandLog) {
    writeFile(dir_ / "payments.csv", "Doc,Amount\n3000340416,\"\u00a3" "23,705\"\n3000340417,n/a\n3000340418,\"177,02\"\n");
    saveCsvFlow({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    const std::string log = (dir_ / "run.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM payments"), "3000340416|23705.00\n3000340417|NULL\n3000340418|NULL\n");
    const std::string loss = "2 values did not convert:\nAmount: 2 became empty (row 2 \"n/a\", row 3 \"177,02\")";
    EXPECT_NE(testing::readFile(log).find("WARNING: CSV import of task payments: " + loss), std::string::npos)
        << testing::readFile(log);
    EXPECT_EQ(paymentsImportRow(), "3|3 rows affected. " + loss + "\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.table_metadata WHERE table_name LIKE 'fh_csv_stage%'"), "0\n");

    // A clean file says nothing.
    writeFile(dir_ / "payments.csv", "Doc,Amount\n1,\"2,500.10\"\n");
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM payments"), "1|2500.10\n");
    EXPECT_EQ(paymentsImportRow(), "1|1 rows affected\n");
}

// The fields the CSV wizard saves for `path` once `choose` set its columns.
std::vector<AclField> csvWizardFields(const std::string& path,
                                      const std::function<void(CsvImportPreviewModel&)>& choose) {
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    choose(model);
    return model.buildTaskOutputFields();
}

// Stored CSV tasks over numbers written with an exponent and over two-digit years under a layout
// that asks for four, as the wizard saves them and in their own form, run in batch: each value is
// what Python's decimal and datetime make of the text, and every rounded amount and every date the
// layout cannot read is named in the run's log.
TEST_F(ImportBatch, CsvTasksReadExponentsAndYearsAsWrittenAndNameWhatTheyChange) {
    using T = CsvPreviewColumnType;
    const std::string amounts = (dir_ / "payments.csv").string();
    writeFile(amounts, "Doc,Amount\nD1,1.5e-3\nD2,0.004\nD3,9.579434990882874e-4\nD4,2.5E1\n");
    const std::string rounded = pythonReading(
        "import csv, sys, decimal\nfor r in csv.DictReader(open(sys.argv[1], newline='')):\n"
        "    q = decimal.Decimal(r['Amount']).quantize(decimal.Decimal('0.01'), rounding=decimal.ROUND_HALF_UP)\n"
        "    print(r['Doc'] + '|' + format(q + 0, 'f'))",
        amounts);
    const std::string wordOfAmounts =
        "Amount: 3 were rounded (row 1 \"1.5e-3\", row 2 \"0.004\", row 3 \"9.579434990882874e-4\")";
    const std::vector<AclField> ownAmounts = {AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)};
    const std::vector<AclField> wizardAmounts = csvWizardFields(amounts, [](CsvImportPreviewModel& model) {
        model.onColumnTypeChanged(1, T::numeric);
        model.onDecimalsChanged(1, 2);
    });
    const std::string log = (dir_ / "run.log").string();
    for (const auto& fields : {wizardAmounts, ownAmounts}) {
        saveCsvFlow(fields);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT Doc, CAST(Amount AS VARCHAR) FROM payments ORDER BY rowid"), rounded);
        EXPECT_NE(testing::readFile(log).find(wordOfAmounts), std::string::npos) << testing::readFile(log);
        sql("DELETE FROM qxj_meta.flows");
    }

    // "2/8/15" chosen as MM/DD/YYYY is no year 15: every date is named; the task in its own form,
    // without a layout, reads the two-digit years.
    const std::filesystem::path corpus = testing::corpusFolder() / "csv" / "csv2ofx_creditunion_cr_only_utf8.csv";
    std::error_code error;
    if (!std::filesystem::is_regular_file(corpus, error)) GTEST_SKIP() << "no corpus file " << corpus;
    const std::string dated = (dir_ / "credits.csv").string();
    std::filesystem::copy_file(corpus, dated);
    const std::string dates = pythonReading(
        "import csv, sys, datetime\nfor r in csv.DictReader(open(sys.argv[1], newline='')):\n"
        "    print(datetime.datetime.strptime(r['Date'], '%m/%d/%y').date())",
        dated);
    std::vector<AclField> fourDigits = csvWizardFields(dated, [](CsvImportPreviewModel& model) {
        model.onColumnTypeChanged(1, T::date);
        model.onDateFormatChanged(1, TextDateFormat(TextDateFormat::usMdySlash));
    });
    AnalyticsTask csv("t1", "Import Data", "", 0, "credits", Point{100, 100});
    csv.inputData = "CSV|" + dated + "|,";
    csv.outputTableName = "credits";
    csv.setOutputFields(fourDigits);
    saveFlowOf(csv);
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    const std::string date = "\"" + fourDigits[1].name + "\"";
    EXPECT_EQ(rows("SELECT count(*) FROM credits WHERE " + date + " IS NULL"), "8\n");
    EXPECT_NE(testing::readFile(log).find("Date: 8 became empty (row 1 \"2/8/15\""), std::string::npos)
        << testing::readFile(log);
    sql("DELETE FROM qxj_meta.flows");
    // The same fields without the layouts and widths the wizard keeps.
    for (AclField& field : fourDigits) {
        field.aclFieldType.reset();
        field.sourceWidth.reset();
    }
    csv.setOutputFields(fourDigits);
    saveFlowOf(csv);
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT CAST(" + date + " AS VARCHAR) FROM credits ORDER BY rowid"), dates);
}

// Dates of two-digit years with a time of day ("2/8/15 10:00"): no date-time layout reads them, so
// the wizard proposes String and its task keeps them as Python's csv reads them; chosen as
// MM/DD/YYYY HH:mm:ss they are no year 15, as for Python's datetime, and each is named.
TEST_F(ImportBatch, CsvDateTimesOfTwoDigitYearsStayTextAndNoFourDigitLayoutReadsThem) {
    using T = CsvPreviewColumnType;
    const std::string path = (dir_ / "payments.csv").string();
    writeFile(path, "Doc,Posted\nD1,2/8/15 10:00\nD2,12/31/15 23:59\nD3,1/5/16 7:05:30\n");
    bool guessed = false;
    const std::vector<AclField> proposed = csvWizardFields(path, [&guessed](CsvImportPreviewModel& model) {
        guessed = model.resolvedColumnType(1) == T::stringType &&
                  model.guessReason(1) == "no date-time layout reads \u201c2/8/15 10:00\u201d";
    });
    EXPECT_TRUE(guessed);
    const std::string log = (dir_ / "run.log").string();
    saveCsvFlow(proposed);
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT Doc, Posted FROM payments ORDER BY rowid"), pythonReading(kCsvRowsByName, path, "Doc Posted"));
    EXPECT_EQ(testing::readFile(log).find("became empty"), std::string::npos) << testing::readFile(log);
    sql("DELETE FROM qxj_meta.flows");

    saveCsvFlow(csvWizardFields(path, [](CsvImportPreviewModel& model) {
        model.onColumnTypeChanged(1, T::dateTime);
        model.onDateTimeFormatChanged(1, TextDateTimeFormat(TextDateTimeFormat::usMdyDateTime));
    }));
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    const std::string fourDigits = pythonReading(
        "import csv, sys, datetime\nfor r in csv.DictReader(open(sys.argv[1], newline='')):\n"
        "    for layout in ('%m/%d/%Y %H:%M:%S', '%m/%d/%Y %H:%M'):\n"
        "        try: print(datetime.datetime.strptime(r['Posted'], layout)); break\n"
        "        except ValueError: pass\n"
        "    else: print('NULL')",
        path);
    EXPECT_EQ(fourDigits, "NULL\nNULL\nNULL\n");
    EXPECT_EQ(rows("SELECT CAST(Posted AS VARCHAR) FROM payments ORDER BY rowid"), fourDigits);
    EXPECT_NE(testing::readFile(log).find(
                  "Posted: 3 became empty (row 1 \"2/8/15 10:00\", row 2 \"12/31/15 23:59\", row 3 \"1/5/16 7:05:30\")"),
              std::string::npos)
        << testing::readFile(log);
}

// A CSV Import Data task's run leaves one command-log row for its import, as the wizard's import
// does: the statement that made the table, with its rows and what did not convert; the statements
// that set the lost cells aside add none. Its column renamed in the wizard is read by its header,
// also once the file's columns moved. Run twice, the file changed between the runs.
TEST_F(ImportBatch, ACsvImportTaskRunLogsOneRowForItsImport) {
    AclField total("Total", "Numeric", 11, 12, 2);
    total.sourceName = "Amount";
    saveCsvFlow({AclField("Doc", "Character", 1, 10), total});
    struct Run {
        std::string content;
        std::string table;
        std::string row;  // the import's row: its rows and summary
    };
    const std::vector<Run> runs = {
        {"Doc,Amount\nD1,1.5\nD2,n/a\n", "D1|1.50\nD2|NULL\n",
         "2|2 rows affected. 1 value did not convert:\nTotal: 1 became empty (row 2 \"n/a\")\n"},
        {"Amount,Doc\n7,D3\nx,D4\n2.25,D1\n", "D3|7.00\nD4|NULL\nD1|2.25\n",
         "3|3 rows affected. 1 value did not convert:\nTotal: 1 became empty (row 2 \"x\")\n"},
    };
    for (std::size_t n = 0; n < runs.size(); ++n) {
        SCOPED_TRACE(n);
        writeFile(dir_ / "payments.csv", runs[n].content);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT Doc, Total FROM payments ORDER BY rowid"), runs[n].table);
        EXPECT_EQ(paymentsImportRow(), runs[n].row);
        EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE "
                       "'%CREATE OR REPLACE TABLE main.\"payments\"%'"),
                  std::to_string(n + 1) + "\n");
        EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '%fh_csv_stage%' OR "
                       "command_text LIKE '%DROP COLUMN%' OR command_text LIKE '-- conversion check%'"),
                  "0\n");
    }
}

// A CSV Import Data task's run logs the rows its table holds, counted again when the file grew.
TEST_F(ImportBatch, ACsvImportTaskLogsTheRowsItMadeOnEveryRun) {
    saveCsvFlow({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    const auto lastCreation = [this] {
        return rows("SELECT rows_affected FROM qxj_meta.command_log WHERE status = 'success' AND command_text LIKE "
                    "'%CREATE OR REPLACE TABLE main.\"payments\"%' ORDER BY log_id DESC LIMIT 1");
    };
    for (const int count : {3, 1201}) {
        SCOPED_TRACE(count);
        std::string content = "Doc,Amount\n";
        for (int r = count; r >= 1; --r) {
            const std::string number = std::to_string(r);
            content += "D" + number + "," + number + ".5\n";
        }
        writeFile(dir_ / "payments.csv", content);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT count(*) FROM payments"), std::to_string(count) + "\n");
        EXPECT_EQ(lastCreation(), std::to_string(count) + "\n");
    }
}

// A CSV Import Data task whose file lost a column since the task was saved: the batch run fails
// with a message naming the file and the column, and the table of the last run stays.
TEST_F(ImportBatch, ACsvFileWhoseColumnsChangedFailsTheRunByNameAndKeepsTheTable) {
    const std::string path = (dir_ / "suppliers.csv").string();
    writeFile(path, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n");
    AnalyticsTask csv("t1", "Import Data", "", 0, "suppliers", Point{100, 100});
    csv.inputData = "CSV|" + path + "|,";
    csv.outputTableName = "suppliers";
    csv.setOutputFields({AclField("Id", "Numeric", 1, 4, 0), AclField("Vendor", "Character", 5, 10),
                         AclField("Amount", "Numeric", 15, 12, 2)});
    saveFlowOf(csv);
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM suppliers"), "1|Acme|10.50\n2|Bolt|7.00\n");

    // A column added: this task lists the columns it reads and says nothing of the others.
    writeFile(path, "Region,Id,Vendor,Amount\nN,3,Core,30\n");
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(out.find("New columns"), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM suppliers"), "3|Core|30.00\n");
    writeFile(path, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n");
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;

    writeFile(path, "Id,Amount\n1,11\n");
    EXPECT_NE(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("The columns of " + path + " no longer match the import settings: missing \"Vendor\"."),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Binder Error"), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM suppliers"), "1|Acme|10.50\n2|Bolt|7.00\n");
}

// Tasks the wizards saved (every column they saw): a CSV file and a workbook that gained a column
// run on, and the batch run's log names the new columns; the workbook's headers that clean alike
// ("Betrag €", "Betrag-€") are told apart by their own text when they swap places.
TEST_F(ImportBatch, WizardTasksReadPastNewColumnsAndSayWhich) {
    const std::string path = (dir_ / "payments.csv").string();
    // As the wizard stores them: every column of the header, with its width.
    std::vector<AclField> fields = {AclField("Doc", "Character", 1, 255), AclField("Amount", "Numeric", 2, 24, 2)};
    for (AclField& f : fields) f.sourceWidth = 2;
    saveCsvFlow(fields);
    writeFile(path, "Doc,Amount\nD1,1.5\n");
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(out.find("New columns"), std::string::npos) << out;
    writeFile(path, "Doc,Region,Amount\nD2,N,2.5\n");
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("New columns in " + path + ", not imported: \"Region\"."), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM payments"), "D2|2.50\n");

    const std::string book = (dir_ / "betrag.xlsx").string();
    const auto writeBook = [&](const std::vector<std::string>& header, const std::vector<std::string>& values) {
        std::string first, second;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            // Appended piece by piece: g++ 12 at -O3 warns of a memcpy it cannot bound in "..." + letter.
            for (auto [row, cells, value] : {std::tuple{'1', &first, &header[i]}, std::tuple{'2', &second, &values[i]}}) {
                cells->append("<c r=\"").append(letter).append(1, row).append("\" t=\"str\"><v>");
                cells->append(*value).append("</v></c>");
            }
        }
        testing::XlsxTestWriter().sheet({"Ledger", "<row r=\"1\">" + first + "</row><row r=\"2\">" + second + "</row>"}).write(book);
    };
    ExcelImportConfig config = ExcelImportConfig::make({"Betrag_€", "Betrag", "Betrag_€_2"}, {"string", "string", "string"},
                                                       book, 0, "Ledger", "betrag", true);
    config.columnSourceNames = config.columnNames;
    config.columnHeaders = {"Betrag €", "Betrag $", "Betrag-€"};  // as the wizard saves them
    sql("DELETE FROM qxj_meta.flows");
    saveExcelWizardFlow(config);
    writeBook({"Betrag €", "Betrag $", "Betrag-€"}, {"a", "b", "c"});
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM betrag"), "a|b|c\n");
    writeBook({"Betrag-€", "Betrag $", "Betrag €", "Netto"}, {"c", "b", "a", "n"});
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM betrag"), "a|b|c\n");
    EXPECT_NE(out.find("not imported: \"Netto\"."), std::string::npos) << out;
    writeBook({"Betrag €", "Betrag %", "Betrag-€"}, {"d", "e", "f"});
    EXPECT_NE(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("no longer match the import settings: \"Betrag $\" is now \"Betrag %\"."), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM betrag"), "a|b|c\n");
}

// A workbook whose row 60, below any preview, holds a note in column E beside the three columns
// the task reads, and whose row 3 holds a date-time under a date-only format: in the Parts' form
// (column names only) and as the wizard saves it, with Booked a Date column, the batch run names
// the note by its column and row, and the time its Date column cuts, and keeps the dates.
TEST_F(ImportBatch, ValuesAStoredExcelTaskLeavesOrCutsAreNamedInEitherForm) {
    const std::string path = (dir_ / "booked.xlsx").string();
    std::string data = "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>Id</v></c><c r=\"B1\" t=\"str\"><v>Vendor</v></c>"
                       "<c r=\"C1\" t=\"str\"><v>Booked</v></c></row>";
    std::string expected;
    for (int r = 2; r <= 60; ++r) {
        const std::string n = std::to_string(r);
        // 45352 is 2024-03-01; row 3 is 2024-03-03 13:45, shown as a date.
        const std::string serial = r == 3 ? "45354.572916666664" : r == 2 ? "45352" : "45353";
        data.append("<row r=\"").append(n).append("\"><c r=\"A").append(n).append("\"><v>").append(std::to_string(r - 1));
        data.append("</v></c><c r=\"B").append(n).append("\" t=\"str\"><v>V").append(n).append("</v></c><c r=\"C").append(n);
        data.append("\" s=\"1\"><v>").append(serial).append("</v></c>");
        if (r == 60) data.append("<c r=\"E60\" t=\"str\"><v>late note</v></c>");
        data.append("</row>");
        expected.append(std::to_string(r - 1)).append("|V").append(n).append("|");
        expected.append(r == 2 ? "2024-03-01" : r == 3 ? "2024-03-03" : "2024-03-02").append("\n");
    }
    testing::XlsxTestWriter().sheet({"Sheet1", data}).write(path);

    ExcelImportColumnModel wizard;
    wizard.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Sheet1").value_or(RawSheetRows{});
    wizard.syncColumnTypes();
    EXPECT_EQ(wizard.columnType(2), ImportColumnKind::dateTime);  // the time the raw pane shows is kept
    wizard.onColumnTypeChanged(2, ImportColumnKind::date);
    auto saved = wizard.tryBuildConfig(path, std::string("Sheet1"), "booked");
    ASSERT_TRUE(saved.has_value());
    const ExcelImportConfig partsForm = ExcelImportConfig::fromJsonString(
        R"({"filePath":")" + path + R"(","sheetName":"Sheet1","tableName":"booked","useFirstRowAsHeader":true,)"
        R"("columnNames":["Id","Vendor","Booked"],"columnTypes":["numeric","string","date"],"columnDecimals":[0,0,0]})");
    for (const ExcelImportConfig& config : {*saved, partsForm}) {
        SCOPED_TRACE(config.columnHeaders.empty() ? "the Parts' form" : "the wizard's form");
        sql("DELETE FROM qxj_meta.flows");
        saveExcelWizardFlow(config);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_NE(out.find("New columns in sheet \"Sheet1\" of " + path + ", not imported: column E from row 60."),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Booked: 1 was rounded (row 3 \"2024-03-03 13:45:00\")"), std::string::npos) << out;
        EXPECT_EQ(rows("SELECT CAST(Id AS INTEGER), Vendor, CAST(Booked AS VARCHAR) FROM booked ORDER BY rowid"), expected);
    }
}

// Text cells that read as numbers but are written otherwise ("007", "1.0"): the wizard's task
// keeps them as text, as written; a task in the Parts' form with a Numeric column of no decimals
// stores their numbers, and its batch run names each one it changed.
TEST_F(ImportBatch, NumberTextsOfAWorkbookArriveAsWrittenOrAreNamed) {
    const std::string path = (dir_ / "codes.xlsx").string();
    const auto text = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"str\"><v>" + value + "</v></c>";
    };
    testing::XlsxTestWriter()
        .sheet({"Sheet1", "<row r=\"1\">" + text("A1", "Code") + "</row><row r=\"2\">" + text("A2", "007") +
                              "</row><row r=\"3\">" + text("A3", "1.0") + "</row><row r=\"4\"><c r=\"A4\"><v>2</v></c></row>"})
        .write(path);
    ExcelImportColumnModel wizard;
    wizard.numbersInShortestForm = true;  // as the Excel wizard reads a workbook
    wizard.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Sheet1").value_or(RawSheetRows{});
    wizard.syncColumnTypes();
    EXPECT_EQ(wizard.columnType(0), ImportColumnKind::stringType);
    const auto saved = wizard.tryBuildConfig(path, std::string("Sheet1"), "codes");
    ASSERT_TRUE(saved.has_value());
    const struct {
        const char* what;
        ExcelImportConfig config;
        std::string rows;
        std::string warning;  // empty: none
    } forms[] = {
        {"the wizard's form", *saved, "007\n1.0\n2\n", ""},
        {"the Parts' form, Numeric",
         ExcelImportConfig::fromJsonString(R"({"filePath":")" + path + R"(","sheetName":"Sheet1","tableName":"codes",)"
                                           R"("useFirstRowAsHeader":true,"columnNames":["Code"],"columnTypes":["numeric"],)"
                                           R"("columnDecimals":[0]})"),
         "7\n1\n2\n", "Code: 2 were rounded (row 2 \"007\", row 3 \"1.0\")"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        sql("DELETE FROM qxj_meta.flows");
        saveExcelWizardFlow(f.config);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT CAST(Code AS VARCHAR) FROM codes ORDER BY rowid"), f.rows);
        if (f.warning.empty()) {
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(f.warning), std::string::npos) << out;
        }
    }
}

// JSON strings that read as numbers but are written otherwise ("1.0", "007") and JSON numbers
// (1.0, 7): the wizard's task keeps the strings as written and the numbers as numbers, each as
// Python's json reads it; a task in the Parts' form (no source keys, every column Numeric of no
// decimals) stores the strings' numbers and its batch run names each one, never a number.
TEST_F(ImportBatch, NumberTextsOfAJsonFileArriveAsWrittenOrAreNamed) {
    const std::string path = (dir_ / "versions.json").string();
    writeFile(path, testing::kNumberTextRecords);
    const auto saved = testing::proposedAsTheWizardsDo(testing::kNumberTextRecords).tryBuildConfig(path, {"data"}, "versions");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->columnTypes, (std::vector<std::string>{"string", "string", "numeric", "numeric"}));
    const struct {
        const char* what;
        std::string config;
        std::vector<AclField> fields;
        std::string rows;
        std::vector<std::string> warnings;
    } forms[] = {
        {"the wizard's form", saved->toJsonString(), JsonImportColumnSettings::aclFieldsForConfig(*saved),
         testing::pythonJsonDataRows(path, testing::kNumberTextKeys), {}},
        {"the Parts' form, Numeric",
         R"({"filePath":")" + path + R"(","recordsPath":["data"],"tableName":"versions",)"
                                     R"("columnNames":["version","code","amount","n"],)"
                                     R"("columnTypes":["numeric","numeric","numeric","numeric"],"columnDecimals":[0,0,0,0]})",
         {}, testing::kNumberTextsAsNumbers, testing::kNumberTextsNamed},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        sql("DELETE FROM qxj_meta.flows");
        AnalyticsTask task("t1", "Import Data", "", 0, "versions", Point{100, 100});
        task.inputData = "JSON";
        task.outputTableName = "versions";
        task.jsonImportJson = f.config;
        if (!f.fields.empty()) task.setOutputFields(f.fields);
        saveFlowOf(task);
        std::string out;
        ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT * FROM versions ORDER BY rowid"), f.rows);
        testing::expectNamedOnly(out, f.warnings);
    }
}

// A Parquet Import Data task whose text amounts are typed as numbers: the run succeeds, and its
// log and the command log say which values did not convert.
TEST_F(ImportBatch, AParquetImportTaskThatLosesValuesSaysSoInTheRunsLogAndTheCommandLog) {
    const std::string parquet = (dir_ / "amounts.parquet").string();
    sql("COPY (SELECT * FROM (VALUES ('A1', '12.50'), ('A2', 'n/a'), ('A3', '7.255')) t(Doc, Amount)) TO '" + parquet +
        "' (FORMAT parquet)");
    AnalyticsTask task("t1", "Import Data", "", 0, "amounts", Point{100, 100});
    task.inputData = "PARQUET|" + parquet;
    task.outputTableName = "amounts";
    task.setOutputFields({AclField("Doc", "Character", 1, 2), AclField("Amount", "Numeric", 3, 12, 2)});
    saveFlowOf(task);
    const std::string log = (dir_ / "run.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM amounts"), "A1|12.50\nA2|NULL\nA3|7.26\n");
    const std::string loss =
        "2 values did not convert:\nAmount: 1 became empty, 1 was rounded (row 2 \"n/a\", row 3 \"7.255\")";
    EXPECT_NE(testing::readFile(log).find("WARNING: Parquet import of task amounts: " + loss), std::string::npos)
        << testing::readFile(log);
    EXPECT_EQ(rows("SELECT result_summary FROM qxj_meta.command_log WHERE command_text LIKE '-- conversion check%'"),
              "Imported table \"amounts\" from Parquet. " + loss + "\n");

    // Text columns kept as text have nothing to convert, and say nothing.
    task.setOutputFields({AclField("Doc", "Character", 1, 2), AclField("Amount", "Character", 3, 12)});
    sql("DELETE FROM qxj_meta.flows");
    saveFlowOf(task);
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM amounts"), "A1|12.50\nA2|n/a\nA3|7.255\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '-- conversion check%'"), "1\n");
}

// A Parquet file's amounts kept as text with an exponent: each is what Python's decimal makes of
// it at two decimals, and the run's log names those the decimals round.
TEST_F(ImportBatch, AParquetTaskRoundsTextAmountsWithAnExponentAsWritten) {
    const std::string parquet = (dir_ / "rates.parquet").string();
    sql("COPY (SELECT * FROM (VALUES ('A1', '9.579434990882874e-4'), ('A2', '1.5e-3'), ('A3', '2.5E1'), "
        "('A4', '-6.25e-1')) t(Doc, Amount)) TO '" + parquet + "' (FORMAT parquet)");
    AnalyticsTask task("t1", "Import Data", "", 0, "rates", Point{100, 100});
    task.inputData = "PARQUET|" + parquet;
    task.outputTableName = "rates";
    task.setOutputFields({AclField("Doc", "Character", 1, 2), AclField("Amount", "Numeric", 3, 12, 2)});
    saveFlowOf(task);
    const std::string log = (dir_ / "run.log").string();
    std::string out;
    ASSERT_EQ(run({project_, "--run-flow", "Imports", "--batch", "--log", log}, &out), 0) << out;
    const std::string python = testing::pythonOutput(
        "import sys, decimal\nfor t in sys.argv[1:]:\n"
        "    print(format(decimal.Decimal(t).quantize(decimal.Decimal('0.01'), rounding=decimal.ROUND_HALF_UP) + 0, 'f'))",
        {"9.579434990882874e-4", "1.5e-3", "2.5E1", "-6.25e-1"});
    EXPECT_EQ(rows("SELECT CAST(Amount AS VARCHAR) FROM rates ORDER BY rowid"), python);
    EXPECT_NE(testing::readFile(log).find("Amount: 3 were rounded (row 1 \"9.579434990882874e-4\", row 2 \"1.5e-3\""),
              std::string::npos)
        << testing::readFile(log);
}

// The application killed (kill -9) while an Import Data task writes a large file into a table
// that exists: the project opens again with that table as it was and nothing half-written beside it.
TEST_F(ImportBatch, AnImportKilledHalfwayLeavesTheTableAsItWas) {
    const std::string csvPath = (dir_ / "big_payments.csv").string();
    {
        std::string text = "Doc,Amount\n";
        text.reserve(std::size_t{64} << 20);
        for (int i = 0; i < 3'000'000; ++i) text += std::to_string(3000000000LL + i) + "," + std::to_string(i % 9973) + ".25\n";
        writeFile(csvPath, text);
    }
    {
        std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c><c r="B1" t="inlineStr"><is><t>amount</t></is></c></row>)";
        for (int r = 2; r <= 300'000; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c></row>";
        }
        testing::XlsxTestWriter().sheet({"Sheet1", rows}).write((dir_ / "ledger.xlsx").string());
    }
    AnalyticsTask csv("t1", "Import Data", "", 0, "payments", Point{100, 100});
    csv.inputData = "CSV|" + csvPath + "|,";
    csv.outputTableName = "payments";
    csv.setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    AnalyticsTask excel("t1", "Import Data", "", 0, "ledger", Point{100, 100});
    excel.inputData = "EXCEL";
    excel.outputTableName = "ledger";
    excel.excelImportJson = excelConfig("ledger").toJsonString();

    for (const AnalyticsTask& task : {csv, excel}) {
        SCOPED_TRACE(task.outputTableName);
        sql("DELETE FROM qxj_meta.flows");
        sql("CREATE OR REPLACE TABLE main." + task.outputTableName + " AS SELECT 'before' AS kept");
        // Made by an earlier run of the flow, so that this run may replace it.
        sql("INSERT OR REPLACE INTO qxj_meta.table_metadata (table_name, created_source, creation_sql, created_flow_id) "
            "VALUES ('" + task.outputTableName + "', 'Visual Flow', 'CREATE OR REPLACE TABLE main." + task.outputTableName +
            "', 'f1')");
        saveFlowOf(task);
        const std::string log = (dir_ / "killed.log").string();
        std::filesystem::remove(log);
        const auto logText = [&] { return std::filesystem::exists(log) ? testing::readFile(log) : std::string(); };
        const pid_t pid = testing::startApp({project_, "--run-flow", "Imports", "--batch", "--log", log}, dir_ / "home");
        ASSERT_GT(pid, 0);
        // The import is under way once the project's files grow by a megabyte (the rows being
        // written), or a moment after the log says it began (a workbook is read whole before its
        // rows are written); the kill comes then (checked below: the log must not say the import
        // completed).
        const auto projectBytes = [&] {
            std::uintmax_t bytes = 0;
            for (const std::string& path : {project_, project_ + ".wal"}) {
                std::error_code error;
                const std::uintmax_t size = std::filesystem::file_size(path, error);
                if (!error) bytes += size;
            }
            return bytes;
        };
        const std::uintmax_t before = projectBytes();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool importing = false;
        std::optional<std::chrono::steady_clock::time_point> begun;
        while (!importing && std::chrono::steady_clock::now() < deadline) {
            if (!begun && logText().find("Importing ") != std::string::npos) begun = std::chrono::steady_clock::now();
            importing = projectBytes() > before + (std::uintmax_t{1} << 20) ||
                        (begun && std::chrono::steady_clock::now() - *begun > std::chrono::milliseconds(300));
            if (!importing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGKILL);
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
        }
        ASSERT_TRUE(importing) << logText();
        ASSERT_TRUE(reaped == pid && WIFSIGNALED(status)) << "waitpid " << reaped << ", status " << status;
        ASSERT_EQ(logText().find(" import completed: "), std::string::npos) << "the import ended before the kill: " << logText();

        EXPECT_EQ(rows("SELECT * FROM main." + task.outputTableName), "before\n");
        EXPECT_EQ(rows("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM information_schema.tables "
                       "WHERE table_schema = 'main'"),
                  task.outputTableName == "ledger" ? "ledger,payments\n" : "payments\n");
    }
}

}  // namespace
}  // namespace fernhollow
