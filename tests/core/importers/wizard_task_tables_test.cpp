// An Import Data task saved from the Excel, JSON or Parquet wizard computes the table the wizard's
// own import made, on its first run and on a run after the file changed, and so does a replay of
// the wizard's logged import; a source whose columns changed stops the run with a message naming
// the file and the columns, and the old table stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/importers/parquet/parquet_import_column_model.h"
#include "core/importers/rest_api/rest_api_duckdb_importer.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_import.h"
#include "core/print_report/print_report_registration.h"
#include "core/print_report/report_reader_controller.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "query_text.h"
#include "rest_api/loopback_server.h"
#include "wizard_task_runs.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;
using Grid = std::vector<std::vector<std::string>>;

// The query over the task's table "flowed" put to another table.
std::string queryOn(std::string query, const std::string& table) {
    const std::size_t at = query.find("main.flowed");
    return at == std::string::npos ? query : query.replace(at, 11, "main." + table);
}

// A worksheet of the grid's rows: "=<n>" a number, "d:<serial>" a date-styled serial, "t:<serial>"
// a date-time-styled one, "" no cell, anything else a text cell.
void writeSheet(const std::string& path, const Grid& grid) {
    std::string data;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        data += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const std::string& cell = grid[r][c];
            if (cell.empty()) continue;
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + number;
            if (cell[0] == '=') {
                data += "<c r=\"" + ref + "\"><v>" + cell.substr(1) + "</v></c>";
            } else if (cell.rfind("d:", 0) == 0 || cell.rfind("t:", 0) == 0) {
                data += "<c r=\"" + ref + "\" s=\"" + (cell[0] == 'd' ? "1" : "2") + "\"><v>" + cell.substr(2) + "</v></c>";
            } else {
                data += "<c r=\"" + ref + "\" t=\"str\"><v>" + cell + "</v></c>";
            }
        }
        data += "</row>";
    }
    testing::XlsxTestWriter().sheet({"Ledger", data}).write(path);
}

class WizardTaskTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerFileImporters();
        registerPrintReportImporter();
    }
    void SetUp() override {
        manager_.openProject(project_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    std::string tableText(const std::string& table) { return testing::tableText(manager_, table); }

    std::string runFlowOf(const AnalyticsTask& task) { return testing::runImportTaskFlow(manager_, project_, task); }
    void replayLogged(const std::string& source, AppCommand command) {
        testing::replayLoggedImport(manager_, source, command);
    }
    static AnalyticsTask importTask(const std::string& inputData, const std::string& table) {
        return testing::wizardImportTask(inputData, table);
    }

    TempDir dir_;
    std::string project_ = (dir_ / "p.qxj").string();
    DuckDbManager manager_;
};

// ---- Excel

using ExcelChoices = std::function<void(ExcelImportColumnModel&)>;

// The wizard on the workbook as it is now: the preview, the whole sheet's pass, then the choices.
ExcelImportColumnModel excelWizardOn(const std::string& path, const ExcelChoices& choose) {
    ExcelImportColumnModel model;
    model.rows = ExcelWorkbookLoader::loadSheetPreview(path, "Ledger").value_or(RawSheetRows{});
    model.profile = XlsxSheetProfile::read(path, "Ledger", ExcelOoxmlPreviewLoader::kPreviewRows);
    widenSheetRows(model.rows, model.profile->width);
    choose(model);  // header and lines to ignore decide the columns
    model.syncColumnTypes();
    choose(model);
    return model;
}

struct ExcelCase {
    const char* what;
    Grid sheet;
    Grid changed;  // rows added, gone and reordered
    ExcelChoices choose;
    std::string query;
    std::string expected;
    std::string expectedChanged;
};

const std::vector<ExcelCase>& excelCases() {
    static const std::vector<ExcelCase> cases = {
        {"day-first text dates, three decimals, an ignored column and two lines above the header",
         {{"Ledger export"}, {"printed today"}, {"Id", "Booked", "Amount", "Memo"},
          {"=1", "03/01/2017", "=1234.5678", "a"}, {"=2", "04/02/2017", "=12.5", "b"}},
         {{"Ledger export"}, {"printed later"}, {"Id", "Booked", "Amount", "Memo"},
          {"=3", "12/11/2017", "=7.25", "c"}, {"=1", "03/01/2017", "=1234.5678", "a"}},
         [](ExcelImportColumnModel& m) { testing::chooseDayFirstDatesAndThreeDecimals(m, "2"); },
         "SELECT CAST(Id AS VARCHAR), CAST(Booked AS VARCHAR), CAST(Amount AS VARCHAR) FROM main.flowed ORDER BY rowid",
         "1|2017-01-03|1234.568\n2|2017-02-04|12.500\n", "3|2017-11-12|7.250\n1|2017-01-03|1234.568\n"},
        {"no header: serial dates and date-times",
         {{"=1", "d:45322", "t:45322.5"}, {"=2", "d:45323", "t:45323.25"}},
         {{"=5", "d:45324", "t:45324.75"}, {"=1", "d:45322", "t:45322.5"}},
         [](ExcelImportColumnModel& m) { m.useFirstRowAsHeader = false; },
         "SELECT CAST(Column_1 AS VARCHAR), CAST(Column_2 AS VARCHAR), CAST(Column_3 AS VARCHAR) FROM main.flowed "
         "ORDER BY rowid",
         "1|2024-01-31|2024-01-31 12:00:00\n2|2024-02-01|2024-02-01 06:00:00\n",
         "5|2024-02-02|2024-02-02 18:00:00\n1|2024-01-31|2024-01-31 12:00:00\n"},
        {"a blank and a repeated header name",
         {{"Id", "", "Id"}, {"x", "y", "z"}},
         {{"Id", "", "Id"}, {"u", "v", "w"}, {"x", "y", "z"}},
         [](ExcelImportColumnModel&) {},
         "SELECT * FROM main.flowed ORDER BY rowid", "x|y|z\n", "u|v|w\nx|y|z\n"},
    };
    return cases;
}

TEST_F(WizardTaskTablesTest, AnExcelTaskComputesTheWizardsTableOnEveryRunAndReplay) {
    const std::string path = (dir_ / "ledger.xlsx").string();
    for (const ExcelCase& c : excelCases()) {
        SCOPED_TRACE(c.what);
        writeSheet(path, c.sheet);
        const auto config = excelWizardOn(path, c.choose).tryBuildConfig(path, std::string("Ledger"), "wizard");
        ASSERT_TRUE(config.has_value());
        ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, *config, "excel_import");
        // The task as the wizard saves it into the Import Data editor.
        AnalyticsTask task = importTask("EXCEL", "flowed");
        task.excelImportJson = config->copyWith("flowed").toJsonString();
        task.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(*config));
        EXPECT_EQ(runFlowOf(task), "");
        EXPECT_EQ(rowsOf(c.query), c.expected);
        EXPECT_EQ(rowsOf(queryOn(c.query, "wizard")), c.expected);
        EXPECT_EQ(tableText("flowed"), tableText("wizard"));

        // The workbook again with other rows: the task and the replay read it as saved.
        writeSheet(path, c.changed);
        EXPECT_EQ(runFlowOf(task), "");
        EXPECT_EQ(rowsOf(c.query), c.expectedChanged);
        replayLogged("excel_import", AppCommand::importExcel);
        EXPECT_EQ(tableText("wizard"), tableText("flowed"));
        EXPECT_EQ(rowsOf(queryOn(c.query, "wizard")), c.expectedChanged);
    }
}

// A workbook that lost or renamed a column: the task's run stops with the workbook, the sheet and
// the columns named, as the window shows it, and the table of the last run stays.
TEST_F(WizardTaskTablesTest, AnExcelTaskOnAWorkbookWhoseColumnsChangedKeepsItsTable) {
    const std::string path = (dir_ / "vendors.xlsx").string();
    const Grid original = {{"Id", "Vendor", "Amount"}, {"=1", "Acme", "=10"}};
    writeSheet(path, original);
    const auto config = excelWizardOn(path, [](ExcelImportColumnModel&) {}).tryBuildConfig(path, std::string("Ledger"),
                                                                                            "vendors");
    ASSERT_TRUE(config.has_value());
    AnalyticsTask task = importTask("EXCEL", "vendors");
    task.excelImportJson = config->toJsonString();
    const std::string tail =
        ". The table \"vendors\" was kept as it was. Open the Import Data task to review its columns.";
    const struct {
        const char* what;
        Grid sheet;
        std::string changes;
    } cases[] = {
        {"a column gone", {{"Id", "Amount"}, {"=2", "=20"}}, "missing \"Vendor\""},
        {"a column renamed", {{"Id", "Supplier", "Amount"}, {"=2", "Bolt", "=20"}}, "\"Vendor\" is now \"Supplier\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSheet(path, original);
        ASSERT_EQ(runFlowOf(task), "");
        const std::string kept = tableText("vendors");
        writeSheet(path, c.sheet);
        const std::string message = runFlowOf(task);
        EXPECT_NE(message.find("The columns of sheet \"Ledger\" of " + path +
                               " no longer match the import settings: " + c.changes + tail),
                  std::string::npos)
            << message;
        EXPECT_EQ(tableText("vendors"), kept);
    }
}

// The grid's data rows (below its first row, the header) by the header's names: the cells of the
// named columns joined by "|", numbers as written, a line per row.
std::string gridRowsByHeader(const Grid& grid, const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t r = 1; r < grid.size(); ++r) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            const auto at = std::find(grid[0].begin(), grid[0].end(), names[k]);
            std::string cell = grid[r][static_cast<std::size_t>(at - grid[0].begin())];
            if (!cell.empty() && cell[0] == '=') cell.erase(0, 1);
            out += (k ? "|" : "") + cell;
        }
        out += "\n";
    }
    return out;
}

// Headers the wizard's cleaning makes alike ("Betrag €", "Betrag $" and "Betrag-€" give Betrag_€,
// Betrag and Betrag_€_2): the task finds each column by the header's own text. Two of them swapping
// places keep their values; one renamed into another that cleans alike stops the run, named in
// the sheet's words; a column added is read past with a warning. A configuration saved before,
// with the cleaned names only, still runs as it did.
TEST_F(WizardTaskTablesTest, AnExcelTaskFindsItsColumnsByTheHeadersOwnText) {
    const std::string path = (dir_ / "betrag.xlsx").string();
    writeSheet(path, {{"Betrag €", "Betrag $", "Betrag-€"}, {"a", "b", "c"}});
    const auto config = excelWizardOn(path, [](ExcelImportColumnModel&) {}).tryBuildConfig(path, std::string("Ledger"), "w");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->columnNames, (std::vector<std::string>{"Betrag_€", "Betrag", "Betrag_€_2"}));
    EXPECT_EQ(config->columnHeaders, (std::vector<std::string>{"Betrag €", "Betrag $", "Betrag-€"}));
    ExcelImportConfig before = *config;  // as saved before: the cleaned names only
    before.columnHeaders.clear();
    const std::string query = "SELECT * FROM main.flowed";
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "the wizard's task" : "a task saved before");
        AnalyticsTask task = importTask("EXCEL", "flowed");
        task.excelImportJson = (saved ? *config : before).copyWith("flowed").toJsonString();
        task.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(*config));
        writeSheet(path, {{"Betrag €", "Betrag $", "Betrag-€"}, {"a", "b", "c"}});
        ASSERT_EQ(runFlowOf(task), "");
        EXPECT_EQ(rowsOf(query), "a|b|c\n");
        if (!saved) continue;
        writeSheet(path, {{"Betrag-€", "Betrag $", "Betrag €"}, {"c", "b", "a"}});
        ASSERT_EQ(runFlowOf(task), "");
        EXPECT_EQ(rowsOf(query), "a|b|c\n");
        writeSheet(path, {{"Betrag €", "Betrag %", "Betrag-€"}, {"d", "e", "f"}});
        const std::string message = runFlowOf(task);
        EXPECT_NE(message.find("The columns of sheet \"Ledger\" of " + path +
                               " no longer match the import settings: \"Betrag $\" is now \"Betrag %\"."),
                  std::string::npos)
            << message;
        EXPECT_EQ(rowsOf(query), "a|b|c\n");
        writeSheet(path, {{"Betrag", "Betrag-€", "Betrag $", "Betrag €"}, {"n", "i", "h", "g"}});
        const FlowRunReport added = testing::runImportTaskFlowReport(manager_, project_, task);
        EXPECT_EQ(added.outcome, RunOutcome::success) << added.message;
        EXPECT_EQ(rowsOf(query), "g|h|i\n");
        EXPECT_EQ(added.conversionWarnings.at("t1"),
                  "New columns in sheet \"Ledger\" of " + path + ", not imported: \"Betrag\".");
        EXPECT_NE(added.message.find("Warning: Task \"Import ledger\": New columns in"), std::string::npos) << added.message;
    }
}

// Columns renamed in the wizard, two of them swapping names, with a rate of 15 decimals: the
// wizard's table, the task's (saved as JSON) and the replay of the wizard's logged import hold
// every cell of the sheet under the new names, compared with the grid written. The workbook then
// gains rows and its columns change order: the task and the replay find each column by its header
// again, and the wizard reopened on it shows the new names in their new places.
TEST_F(WizardTaskTablesTest, AnExcelTaskReadsRenamedColumnsByTheirHeaderOnEveryRun) {
    const std::string path = (dir_ / "renamed.xlsx").string();
    const Grid original = {{"Id", "Vendor", "Amount", "Rate"},
                           {"=1", "Acme", "=10.5", "=0.003709003647331"},
                           {"=2", "Bolt", "=7", "=0.5"}};
    const Grid changed = {{"Rate", "Amount", "Vendor", "Id"},
                          {"=0.003709003647331", "=10.5", "Acme", "=1"},
                          {"=0.5", "=7", "Bolt", "=2"},
                          {"=1.000000000000001", "=-3.25", "Crane", "=3"}};
    writeSheet(path, original);
    ExcelImportColumnModel wizard = excelWizardOn(path, [](ExcelImportColumnModel& m) {
        if (m.resolvedColumnNames().size() < 4) return;
        EXPECT_EQ(m.renameColumn(1, "Supplier"), std::nullopt);
        EXPECT_EQ(m.renameColumn(0, "Vendor"), std::nullopt);
        EXPECT_EQ(m.renameColumn(1, "Id"), std::nullopt);
        EXPECT_EQ(m.renameColumn(2, "Total"), std::nullopt);
        m.onDecimalsChanged(2, 2);
        m.onDecimalsChanged(3, 15);
    });
    const auto config = wizard.tryBuildConfig(path, std::string("Ledger"), "wizard");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->columnNames, (std::vector<std::string>{"Vendor", "Id", "Total", "Rate"}));
    // The header the wizard saw is kept whole, so that a run tells a rename here from one in the sheet.
    EXPECT_EQ(config->columnSourceNames, (std::vector<std::string>{"Id", "Vendor", "Amount", "Rate"}));
    EXPECT_EQ(config->columnHeaders, (std::vector<std::string>{"Id", "Vendor", "Amount", "Rate"}));
    ExcelDuckDbImporter::importExcelConfigToDuckDb(manager_, *config, "excel_import");
    AnalyticsTask task = importTask("EXCEL", "flowed");
    task.excelImportJson = config->copyWith("flowed").toJsonString();
    task.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(*config));

    // Numbers without the zeros their decimals pad them with, as the grid writes them.
    const auto written = [](const std::string& column) {
        return "rtrim(rtrim(CAST(" + column + " AS VARCHAR), '0'), '.')";
    };
    const std::string query = "SELECT CAST(Vendor AS VARCHAR), Id, " + written("Total") + ", " + written("Rate") +
                              " FROM main.flowed ORDER BY rowid";
    const std::vector<std::string> sheetNames = {"Id", "Vendor", "Amount", "Rate"};
    const std::string columns =
        "SELECT column_name || ' ' || data_type FROM duckdb_columns() WHERE table_name = 'flowed' ORDER BY column_index";
    EXPECT_EQ(runFlowOf(task), "");
    EXPECT_EQ(gridRowsByHeader(original, sheetNames), "1|Acme|10.5|0.003709003647331\n2|Bolt|7|0.5\n");
    EXPECT_EQ(rowsOf(query), gridRowsByHeader(original, sheetNames));
    EXPECT_EQ(rowsOf(queryOn(query, "wizard")), gridRowsByHeader(original, sheetNames));
    EXPECT_EQ(rowsOf(columns), "Vendor DECIMAL(18,0)\nId VARCHAR\nTotal DECIMAL(18,2)\nRate DECIMAL(38,15)\n");

    writeSheet(path, changed);
    EXPECT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf(query), gridRowsByHeader(changed, sheetNames));
    replayLogged("excel_import", AppCommand::importExcel);
    EXPECT_EQ(rowsOf(queryOn(query, "wizard")), gridRowsByHeader(changed, sheetNames));
    EXPECT_EQ(rowsOf(columns), "Vendor DECIMAL(18,0)\nId VARCHAR\nTotal DECIMAL(18,2)\nRate DECIMAL(38,15)\n");

    ExcelImportColumnModel reopened = excelWizardOn(path, [](ExcelImportColumnModel&) {});
    const std::vector<std::string> changes =
        reopened.applyColumnTypesFromConfig(ExcelImportConfig::fromJsonString(*task.excelImportJson));
    EXPECT_EQ(changes, (std::vector<std::string>{"moved \"Id\", \"Vendor\", \"Amount\", \"Rate\""}));
    EXPECT_EQ((std::vector<std::string>{reopened.columnName(0), reopened.columnName(1), reopened.columnName(2),
                                        reopened.columnName(3)}),
              (std::vector<std::string>{"Rate", "Total", "Id", "Vendor"}));
    EXPECT_EQ(reopened.resolvedDecimals(0), 15);
    EXPECT_EQ(reopened.tryBuildConfig(path, std::string("Ledger"), "flowed")->columnSourceNames,
              (std::vector<std::string>{"Rate", "Amount", "Vendor", "Id"}));
}

// ---- JSON

using JsonChoices = std::function<void(JsonImportColumnSettings&)>;

struct JsonWizard {
    JsonImportColumnSettings settings;
    std::vector<std::string> recordsPath;
};

// The wizard on a document as it is now (a file, or a REST reply): the parse's records in the
// preview, then the choices.
JsonWizard jsonWizardOnText(const std::string& text, const JsonChoices& choose) {
    const JsonTabularParseResult result = JsonTabularParser::parseDocument(text, {}, 100);
    JsonWizard wizard;
    Grid rows;
    for (const auto& record : result.rows) {
        std::vector<std::string> line;
        for (const std::string& column : result.columns) {
            std::string cell;
            for (const auto& [key, text] : record) {
                if (key == column) cell = text;
            }
            line.push_back(cell);
        }
        rows.push_back(std::move(line));
    }
    wizard.settings.setPreview(result.columns, std::move(rows));
    for (const auto& option : result.dataPaths) {
        if (option.label == result.selectedLabel) wizard.recordsPath = option.path;
    }
    choose(wizard.settings);
    return wizard;
}

JsonWizard jsonWizardOn(const std::string& path, const JsonChoices& choose) {
    return jsonWizardOnText(readJsonFileText(path), choose);
}

std::size_t columnOf(const JsonImportColumnSettings& settings, const std::string& key) {
    const auto& keys = settings.columnKeys();
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

TEST_F(WizardTaskTablesTest, AJsonTaskComputesTheWizardsTableOnEveryRunAndReplay) {
    using T = ImportColumnKind;
    const std::string path = (dir_ / "orders.json").string();
    writeFile(path, R"({"meta": {"n": 2}, "orders": [
        {"id": 1, "booked": "03/01/2017", "total": 1234.5678, "memo": "a", "customer": {"name": "Ann"}},
        {"id": 2, "booked": "04/02/2017", "total": 12.5, "memo": "b", "customer": {"name": "Bo"}}]})");
    const JsonChoices choose = [](JsonImportColumnSettings& s) {
        s.onColumnTypeChanged(columnOf(s, "booked"), T::date);
        s.onDateFormatChanged(columnOf(s, "booked"), TextDateFormat::euDmySlash);
        s.onColumnTypeChanged(columnOf(s, "total"), T::numeric);
        s.onDecimalsChanged(columnOf(s, "total"), 3);
        s.onColumnTypeChanged(columnOf(s, "memo"), T::ignore);
    };
    const JsonWizard wizard = jsonWizardOn(path, choose);
    EXPECT_EQ(wizard.recordsPath, (std::vector<std::string>{"orders"}));
    const auto config = wizard.settings.tryBuildConfig(path, wizard.recordsPath, "wizard");
    ASSERT_TRUE(config.has_value());
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *config, "json_import");
    AnalyticsTask task = importTask("JSON", "flowed");
    task.jsonImportJson = config->copyWith("flowed").toJsonString();
    task.setOutputFields(JsonImportColumnSettings::aclFieldsForConfig(*config));
    EXPECT_EQ(runFlowOf(task), "");
    const std::string query = "SELECT CAST(id AS VARCHAR), CAST(booked AS VARCHAR), CAST(total AS VARCHAR), "
                              "customer_name FROM main.flowed ORDER BY rowid";
    EXPECT_EQ(rowsOf(query), "1|2017-01-03|1234.568|Ann\n2|2017-02-04|12.500|Bo\n");
    EXPECT_EQ(tableText("flowed"), tableText("wizard"));

    // The records again, reordered, one added, their keys in another order.
    writeFile(path, R"({"orders": [
        {"customer": {"name": "Cy"}, "memo": "c", "total": 7.25, "booked": "12/11/2017", "id": 3},
        {"id": 1, "booked": "03/01/2017", "total": 1234.5678, "memo": "a", "customer": {"name": "Ann"}}]})");
    EXPECT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf(query), "3|2017-11-12|7.250|Cy\n1|2017-01-03|1234.568|Ann\n");
    replayLogged("json_import", AppCommand::importJson);
    EXPECT_EQ(tableText("wizard"), tableText("flowed"));

    // The wizard reopened on the file takes the saved settings by key, not by place, and says
    // the columns moved.
    JsonWizard reopened = jsonWizardOn(path, [](JsonImportColumnSettings&) {});
    const std::vector<std::string> changes = reopened.settings.applyColumnTypesFromConfig(*config);
    EXPECT_FALSE(changes.empty());
    const JsonImportColumnSettings& s = reopened.settings;
    EXPECT_EQ(s.columnType(columnOf(s, "memo")), T::ignore);
    EXPECT_EQ(s.columnType(columnOf(s, "booked")), T::date);
    EXPECT_EQ(s.resolvedDateFormat(columnOf(s, "booked")).storageId(),
              TextDateFormat(TextDateFormat::euDmySlash).storageId());
    EXPECT_EQ(s.resolvedDecimals(columnOf(s, "total")), 3);
    EXPECT_EQ(s.columnType(columnOf(s, "customer.name")), T::stringType);

    // A key no record holds any more: the run stops with the file and the key named.
    writeFile(path, R"({"orders": [{"id": 4, "booked": "01/01/2018", "memo": "d", "customer": {"name": "Di"}}]})");
    const std::string kept = tableText("flowed");
    EXPECT_NE(runFlowOf(task).find("The columns of " + path +
                                   " no longer match the import settings: missing \"total\". The table \"flowed\" "
                                   "was kept as it was."),
              std::string::npos);
    EXPECT_EQ(tableText("flowed"), kept);
}

// An event log whose records hold different keys, as public ones do: a key only some records carry,
// and an object whose members are all null in most records and hold a value in one. The wizard's
// own import and the task saved from it import it again and again with no warning; once the log
// gains a member no record had, both still import it and name it, and a task listing only some
// keys says nothing.
TEST_F(WizardTaskTablesTest, AJsonEventLogWithDifferingKeysImportsFromTheWizardAndItsTask) {
    const std::string path = (dir_ / "events.json").string();
    const auto writeEvents = [&](bool withOrg) {
        std::string events = "[";
        for (int i = 1; i <= 150; ++i) {
            const std::string n = std::to_string(i);
            std::string issue = i % 3 == 0 ? R"({"number": )" + n + R"(, "pull_request": {"url": null, "merged": null}})"
                                           : R"({"number": )" + n + "}";
            if (i == 140) issue = R"({"number": 140, "pull_request": {"url": "u140", "merged": null}})";
            events += std::string(i > 1 ? ",\n" : "") + R"({"id": ")" + n + R"(", "actor": {"login": "a)" + n + "\"" +
                      (i % 2 ? R"(, "gravatar_id": "")" : "") + R"(}, "payload": {"issue": )" + issue + "}" +
                      (withOrg && i == 149 ? R"(, "org": {"login": "o"})" : "") + "}";
        }
        writeFile(path, events + "]");
    };
    writeEvents(false);
    const JsonWizard wizard = jsonWizardOn(path, [](JsonImportColumnSettings&) {});
    const auto config = wizard.settings.tryBuildConfig(path, wizard.recordsPath, "wizard");
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->everyKeyListed);
    AnalyticsTask task = importTask("JSON", "flowed");
    task.jsonImportJson = config->copyWith("flowed").toJsonString();
    task.setOutputFields(JsonImportColumnSettings::aclFieldsForConfig(*config));
    const std::string added = "New columns in " + path + ", not imported: \"org.login\".";
    for (const bool withOrg : {false, true}) {
        SCOPED_TRACE(withOrg ? "a member no record had" : "as the wizard saw it");
        writeEvents(withOrg);
        for (int run = 0; run < 2; ++run) {
            ConversionCheck check;
            EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *config, "json_import", true, std::nullopt, &check),
                      150);
            // What a run warns of; the records without a member are only said.
            EXPECT_EQ(conversionCheckSummary(check.warnings()), withOrg ? added : "");
            const FlowRunReport report = testing::runImportTaskFlowReport(manager_, project_, task);
            EXPECT_EQ(report.outcome, RunOutcome::success) << report.message;
            EXPECT_EQ(report.conversionWarnings.at("t1"), withOrg ? added : "");
        }
        EXPECT_EQ(rowsOf("SELECT count(*), count(actor_gravatar_id), count(payload_issue_pull_request_url) FROM main.flowed"),
                  "150|75|1\n");
    }
    // A task listing only some keys: the others, seen or not, are no change.
    JsonImportConfig some = config->copyWith("flowed");
    some.everyKeyListed = false;
    task.jsonImportJson = some.toJsonString();
    const FlowRunReport listed = testing::runImportTaskFlowReport(manager_, project_, task);
    EXPECT_EQ(listed.outcome, RunOutcome::success) << listed.message;
    EXPECT_EQ(listed.conversionWarnings.at("t1"), "");
    EXPECT_EQ(listed.message.find("Warning"), std::string::npos) << listed.message;
}

// ---- REST API

// The wizard fetches the reply and maps its records as the JSON wizard does; its import, the task
// saved from it and the logged replay each fetch the service again.
TEST_F(WizardTaskTablesTest, ARestApiTaskComputesTheWizardsTableOnEveryRunAndReplay) {
    using T = ImportColumnKind;
    testing::LoopbackServer server;
    const std::string reply = R"({"meta": {"n": 2}, "data": {"items": [
        {"id": 1, "booked": "03/01/2017", "total": 1234.5678, "memo": "a", "who": {"name": "Ann"}},
        {"id": 2, "booked": "04/02/2017", "total": 12.5, "memo": "b", "who": {"name": "Bo"}}]}})";
    server.answer("/v1/orders", 200, reply);
    const JsonWizard wizard = jsonWizardOnText(reply, [](JsonImportColumnSettings& s) {
        s.onColumnTypeChanged(columnOf(s, "booked"), T::date);
        s.onDateFormatChanged(columnOf(s, "booked"), TextDateFormat::euDmySlash);
        s.onColumnTypeChanged(columnOf(s, "total"), T::numeric);
        s.onDecimalsChanged(columnOf(s, "total"), 3);
        s.onColumnTypeChanged(columnOf(s, "memo"), T::ignore);
    });
    EXPECT_EQ(wizard.recordsPath, (std::vector<std::string>{"data", "items"}));
    const auto columns = wizard.settings.tryBuildConfig("rest", wizard.recordsPath, "wizard");
    ASSERT_TRUE(columns.has_value());
    const RestApiImportConfig config = restApiConfigFromJsonColumns(*columns, server.url("/v1/orders"),
                                                                    RestApiAuthMode::none, "X-API-Key", std::nullopt);
    EXPECT_EQ(importRestApiConfigToDuckDb(manager_, config, "rest_api_import", true, std::nullopt,
                                          SecretHostPolicy::saveOnUse),
              2);
    AnalyticsTask task = importTask("REST_API", "flowed");
    task.restApiImportJson = config.copyWith("flowed").toJsonString();
    task.setOutputFields(JsonImportColumnSettings::aclFieldsForConfig(restApiConfigToJsonColumnConfig(config)));
    EXPECT_EQ(runFlowOf(task), "");
    const std::string query = "SELECT CAST(id AS VARCHAR), CAST(booked AS VARCHAR), CAST(total AS VARCHAR), "
                              "who_name FROM main.flowed ORDER BY rowid";
    EXPECT_EQ(rowsOf(query), "1|2017-01-03|1234.568|Ann\n2|2017-02-04|12.500|Bo\n");
    EXPECT_EQ(rowsOf(queryOn(query, "wizard")), "1|2017-01-03|1234.568|Ann\n2|2017-02-04|12.500|Bo\n");
    EXPECT_EQ(tableText("flowed"), tableText("wizard"));

    // The service answers with other records, reordered, one gone, their keys in another order.
    server.answer("/v1/orders", 200, R"({"data": {"items": [
        {"who": {"name": "Cy"}, "memo": "c", "total": 7.25, "booked": "12/11/2017", "id": 3},
        {"id": 5, "booked": "31/12/2019", "total": 0.0005, "memo": "e", "who": {"name": "Ed"}},
        {"id": 1, "booked": "03/01/2017", "total": 1234.5678, "memo": "a", "who": {"name": "Ann"}}]}})");
    EXPECT_EQ(runFlowOf(task), "");
    const std::string changed = "3|2017-11-12|7.250|Cy\n5|2019-12-31|0.001|Ed\n1|2017-01-03|1234.568|Ann\n";
    EXPECT_EQ(rowsOf(query), changed);
    replayLogged("rest_api_import", AppCommand::importRestApi);
    EXPECT_EQ(rowsOf(queryOn(query, "wizard")), changed);
    EXPECT_EQ(tableText("wizard"), tableText("flowed"));
}

// ---- Parquet

TEST_F(WizardTaskTablesTest, AParquetTaskComputesTheWizardsTableOnEveryRunAndReplay) {
    const std::string path = (dir_ / "amounts.parquet").string();
    const auto writeParquet = [&](const std::string& values) {
        manager_.execute("COPY (SELECT * FROM (VALUES " + values + ") t(Doc, Booked, Amount, Note)) TO '" + path +
                         "' (FORMAT parquet)");
    };
    writeParquet("('A1', '03/01/2017', 1234.5678::DOUBLE, 'x'), ('A2', '04/02/2017', 12.5::DOUBLE, 'y')");
    ParquetImportColumnModel model;
    model.load(readParquetFilePreview(manager_, path), {});
    model.onColumnTypeChanged(1, ParquetColumnUiType::date);
    model.onDateFormatChanged(1, TextDateFormat::euDmySlash);
    model.onColumnTypeChanged(2, ParquetColumnUiType::numeric);
    model.onDecimalsChanged(2, 3);
    model.onColumnTypeChanged(3, ParquetColumnUiType::ignore);
    // The wizard's own import, as its Import button runs it.
    manager_.runLoggedCommand("parquet_import", buildCreateOrReplaceTableFromParquetSql(model.buildImportSpecs(), path,
                                                                                       "wizard"));
    AnalyticsTask task = importTask(encodeParquetImportTaskInputData(path), "flowed");
    task.setOutputFields(model.buildOutputFields());
    EXPECT_EQ(runFlowOf(task), "");
    const std::string query = "SELECT Doc, CAST(Booked AS VARCHAR), CAST(Amount AS VARCHAR) FROM main.flowed ORDER BY rowid";
    EXPECT_EQ(rowsOf(query), "A1|2017-01-03|1234.568\nA2|2017-02-04|12.500\n");
    EXPECT_EQ(tableText("flowed"), tableText("wizard"));

    writeParquet("('A3', '12/11/2017', 7.25::DOUBLE, 'z'), ('A1', '03/01/2017', 1234.5678::DOUBLE, 'x')");
    EXPECT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf(query), "A3|2017-11-12|7.250\nA1|2017-01-03|1234.568\n");
    manager_.writeDeferredLogRows();
    manager_.execute(rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'parquet_import' "
                            "AND status = 'success' ORDER BY log_id DESC LIMIT 1"));
    EXPECT_EQ(tableText("wizard"), tableText("flowed"));
}

// ---- Print reports

// What the report reader shows for its rows, as the table will hold them: a line per row.
std::string readerRowsText(const ReportReaderController& reader) {
    std::string out;
    for (const auto& row : printReportRowsAsImported(reader, reader.extractedTableRows()).rows) {
        for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + (row[i].text.empty() ? "NULL" : row[i].text);
        out += "\n";
    }
    return out;
}

TEST_F(WizardTaskTablesTest, APrintReportTaskComputesWhatTheReaderShowedOnEveryRun) {
    const std::string path = (dir_ / "sales.txt").string();
    const std::string first = "Customer: C001 North\n"
                              "  1001 03/01/2017   1234.5678\n"
                              "  1002 04/02/2017        12.5\n"
                              "Customer: C002 South\n"
                              "  1003 12/11/2017        7.25\n";
    const std::string changed = "Customer: C002 South\n"
                                "  1003 12/11/2017        7.25\n"
                                "Customer: C001 North\n"
                                "  1001 03/01/2017   1234.5678\n"
                                "  1005 31/12/2017         0.5\n";
    // The reader on the report as it is now, with the user's lines and fields.
    const auto readerOn = [&](const std::string& text) {
        auto reader = std::make_unique<ReportReaderController>();
        reader->loadReportFromText(text, path);
        reader->addFilter({LineType::header, 0, "Customer:", MatchType::exact});
        reader->addFilter({LineType::data, 2, "    ", MatchType::numeric});
        reader->createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
        reader->createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
        reader->createField("Booked", 7, 17, LineType::data, TextDateFormat(TextDateFormat::euDmySlash).storageId(),
                            std::nullopt, std::nullopt, "Date");
        reader->createField("Amount", 17, 30, LineType::data, std::nullopt, std::nullopt, 3, "Number");
        reader->setTableName("wizard");
        return reader;
    };
    writeFile(path, first);
    const auto reader = readerOn(first);
    const std::string definition = generatePrintReportJsonForConfig(*reader);
    importPrintReportToDuckDb(manager_, definition, "wizard", "print_report_import", std::nullopt);
    AnalyticsTask task = importTask("PRINT_REPORT", "flowed");
    task.printReportJson = definition;
    EXPECT_EQ(runFlowOf(task), "");
    const std::string query = "SELECT Customer, Item, CAST(Booked AS VARCHAR), CAST(Amount AS VARCHAR) FROM main.flowed "
                              "ORDER BY rowid";
    EXPECT_EQ(rowsOf(query), "C001|1001|2017-01-03|1234.568\nC001|1002|2017-02-04|12.500\nC002|1003|2017-11-12|7.250\n");
    EXPECT_EQ(rowsOf(query), readerRowsText(*reader));
    EXPECT_EQ(tableText("flowed"), tableText("wizard"));

    // The report again with its sections reordered and a line added.
    writeFile(path, changed);
    EXPECT_EQ(runFlowOf(task), "");
    EXPECT_EQ(rowsOf(query), "C002|1003|2017-11-12|7.250\nC001|1001|2017-01-03|1234.568\nC001|1005|2017-12-31|0.500\n");
    EXPECT_EQ(rowsOf(query), readerRowsText(*readerOn(changed)));
}

}  // namespace
}  // namespace fernhollow
