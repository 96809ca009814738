/*
 * Writes small fixed-width text reports into a temporary folder, imports them into DuckDB through
 * a JSON definition of fields and columns, and compares the resulting tables, metadata and command
 * log as plain text. The same import is entered in three ways: by a direct call, by the registered
 * SQL command and by a flow's task, and the tests check that these agree on rows and on conversion
 * warnings. The fixture opens the project and its schema before a test body runs, since the
 * imports record themselves in the qxj_meta tables. Tests that register handlers change registries
 * reached through static calls, so they unregister them at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include <nlohmann/json.hpp>

#include "../importers/query_text.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_import.h"
#include "core/print_report/print_report_source.h"
#include "core/print_report/print_report_registration.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The spacing is part of the data, because values are cut out by column: name 1-10, price 11-19,
// date 20-29, yes/no 31-33, date-time from 35. In the O'Brien line the seven letters and three
// spaces put 1,234.5 at column 11. Shifting a single blank moves a value into its neighbour's
// field. The lines differ on purpose in number style, date order and missing trailing fields.
const char* kImportReport =
    "Region: North   \n"
    "O'Brien   1,234.5  2024-03-05 YES 2024-03-05 14:07:09.500000\n"
    "Smith     (12.00)  3/5/2024   N   2024-03-05 14:07\n"
    "Jones          -12            no\n"
    "Region: South\n"
    "Ng         12.345  05.03.2024 1\n";

// Builds the definition matching the layout of kImportReport, as JSON text. The path is the only
// variable part; the table name inside it, "ignored", must lose to the name passed to the import.
std::string definitionFor(const std::string& reportPath) {
    nlohmann::ordered_json field = nlohmann::ordered_json::array();
    // Columns are counted from 1. The decimals value is written for every field, though only the
    // number field's 2 shows in a column type, DECIMAL(18,2).
    auto add = [&](const char* name, const char* type, int col, int width, int decimals) {
        field.push_back({{"name", name}, {"dataType", type}, {"location", {{"row", 1}, {"col", col}}},
                         {"width", width}, {"decimals", decimals}});
    };
    add("Name", "string", 1, 10, 0);
    add("Unit Price", "number", 11, 9, 2);
    add("Booked", "date", 20, 10, 0);
    add("Paid", "boolean", 31, 3, 0);
    add("At", "datetime", 35, 25, 0);
    // In this JSON library a braced list made up of pairs that start with a string becomes an
    // object and other lists become arrays, so the nesting depth of the braces decides the shape.
    // A Region line also has text in column 1, where Detail looks for it, but it counts as
    // Header1: the report's six lines give four rows.
    nlohmann::ordered_json doc = {
        {"import", {{"fromFile", reportPath}, {"toTable", "ignored"}}},
        {"recordTypes",
         {{{"name", "Header1"},
           {"match", {{"type", "literalAt"}, {"col", 1}, {"literal", "Region:"}}},
           {"fields", {{{"name", "Region"}, {"dataType", "string"}, {"location", {{"col", 9}}}, {"width", 8}}}}},
          {{"name", "Detail"}, {"match", {{"type", "textAt"}, {"col", 1}, {"literal", "x"}, {"width", 1}}}, {"fields", field}}}}};
    return doc.dump(2);
}

// Gives each test its own folder, database and sales report. Members are destroyed in reverse
// order, so the manager goes before the folder object that holds its project file.
class PrintReportImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project has to be open before the schema step, which works on this manager's
        // database.
        manager.openProject((dir / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        reportPath = (dir / "sales.txt").string();
        // Binary mode keeps the line ends as written on any platform. The temporary stream is
        // closed at the end of the statement, so the text is on disk before a test reads it.
        std::ofstream(reportPath, std::ios::binary) << kImportReport;
    }
    // Returns a result as one string, with "|" between columns, a line break after each row and
    // the word NULL for a missing value. The expected strings below rely on that form.
    std::string rows(const std::string& query) { return testing::queryText(manager, query); }

    testing::TempDir dir;
    DuckDbManager manager;
    std::string reportPath;
};

// Follows one import from the text to the typed table and on to the stored command, which is
// parsed again to show that it carries enough to repeat the import.
TEST_F(PrintReportImportTest, LoadsTypedRowsAndRecordsTheReplayableCommand) {
    // Both a flow id and a script id are passed in; the metadata check below expects the flow id
    // to be stored and the script id to stay NULL.
    const int64_t count = importPrintReportToDuckDb(manager, definitionFor(reportPath), "Sales 2024", "Visual Flow",
                                                    std::string("f1"), std::string("s1"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'Sales 2024' "
                   "ORDER BY ordinal_position"),
              "Region|VARCHAR\nName|VARCHAR\nUnit Price|DECIMAL(18,2)\nBooked|DATE\nPaid|BOOLEAN\nAt|TIMESTAMP\n");
    // Region comes from the last header line above a row, so the value North repeats three times.
    // 12.345 is rounded to the column's two decimals, giving 12.35, and a time without seconds
    // gets :00. For the boolean, YES and 1 read as true and no as false, while a lone N gives
    // NULL. Fields past the end of a short line are NULL too.
    EXPECT_EQ(rows("SELECT * FROM main.\"Sales 2024\""),
              "North|O'Brien|1234.50|2024-03-05|true|2024-03-05 14:07:09.500000\n"
              "North|Smith|-12.00|2024-03-05|NULL|2024-03-05 14:07:00\n"  // (12.00) is a negative amount
              "North|Jones|-12.00|NULL|false|NULL\n"
              "South|Ng|12.35|2024-03-05|true|NULL\n");
    const std::string meta =
        rows("SELECT created_source, created_flow_id, created_script_id, creation_sql FROM qxj_meta.table_metadata "
             "WHERE table_name = 'Sales 2024'");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The creation SQL that follows the third bar is left to the replay check.
    EXPECT_EQ(meta.rfind("Visual Flow|f1|NULL|", 0), 0u) << meta;
    // The recorded command replays: the payload leaves the definition's table names out.
    const ImportPrintReportOptions replay = parseImportPrintReportCommand(meta.substr(meta.find("IMPORT PRINT REPORT")));
    // The table name contains a blank, so this also shows that the command's quoting survives
    // being written and parsed.
    EXPECT_EQ(replay.tableName, "Sales 2024");
    EXPECT_EQ(replay.configJson.find("toTable"), std::string::npos);
}

// Rates of up to 15 decimals, some with more digits than a double holds: the table keeps every
// digit the report printed, imported once and again after the report gained a line.
TEST_F(PrintReportImportTest, NumbersKeepMoreThanEightDecimalsExactly) {
    const std::string path = (dir / "rates.txt").string();
    // Rate is 26 characters wide, enough for nine whole digits, the point, 15 decimals and a sign.
    // A narrower field would cut digits off before any conversion took place.
    nlohmann::ordered_json doc = {
        {"import", {{"fromFile", path}}},
        {"recordTypes",
         {{{"name", "Detail"},
           {"match", {{"type", "literalAt"}, {"col", 1}, {"literal", "R"}}},
           {"fields",
            {{{"name", "Code"}, {"dataType", "string"}, {"location", {{"col", 1}}}, {"width", 4}},
             {{"name", "Rate"}, {"dataType", "number"}, {"location", {{"col", 6}}}, {"width", 26}, {"decimals", 15}}}}}}}};
    const std::vector<std::string> printed = {"0.003709003647331", "-12.5", "123456789.123456789012345"};
    // Pads the code to five characters so that the rate starts at column 6, where the definition
    // looks for it. The heading line does not begin with R and therefore makes no row.
    const auto writeReport = [&](const std::vector<std::string>& rates) {
        std::string text = "-- rates --\n";
        for (std::size_t i = 0; i < rates.size(); ++i) {
            const std::string code = std::string("R").append(std::to_string(i + 1));
            text += code + std::string(5 - code.size(), ' ') + rates[i] + "\n";
        }
        std::ofstream(path, std::ios::binary) << text;
    };
    // What the report prints, padded to the column's 15 decimals.
    const auto expected = [](const std::vector<std::string>& rates) {
        std::string out;
        for (std::size_t i = 0; i < rates.size(); ++i) {
            std::string rate = rates[i];
            const std::size_t point = rate.find('.');
            // For "-12.5" the point is at index 3 and one decimal follows, so 14 zeros are added.
            // Each rate needs a point and at most 15 decimals, because the subtraction is unsigned
            // and would wrap around for more.
            rate += std::string(15 - (rate.size() - point - 1), '0');
            out.append("R").append(std::to_string(i + 1)).append("|").append(rate).append("\n");
        }
        return out;
    };
    writeReport(printed);
    EXPECT_EQ(importPrintReportToDuckDb(manager, doc.dump(), "rates", "report_reader", std::nullopt), 3);
    // Fifteen decimals beside nine whole digits do not fit in 18 digits, hence the 38-digit type
    // in place of the DECIMAL(18,2) seen for two decimals.
    EXPECT_EQ(rows("SELECT data_type FROM information_schema.columns WHERE table_name = 'rates' AND column_name = 'Rate'"),
              "DECIMAL(38,15)\n");
    // The cast lets the database write the decimal out itself, so the comparison covers each
    // digit. Ordering by rowid gives the order of the report's lines.
    const std::string query = "SELECT Code, CAST(Rate AS VARCHAR) FROM rates ORDER BY rowid";
    EXPECT_EQ(rows(query), expected(printed));
    std::vector<std::string> more = printed;
    // The smallest step a column with 15 decimals can hold, and negative, so a lost last digit or
    // sign would show at once.
    more.push_back("-0.000000000000001");
    writeReport(more);
    // The second import returns 4 and the table then holds four rows, not seven: importing to an
    // existing name replaces its content.
    EXPECT_EQ(importPrintReportToDuckDb(manager, doc.dump(), "rates", "report_reader", std::nullopt), 4);
    EXPECT_EQ(rows(query), expected(more));
}

// Amounts written with a decimal comma read exactly in a field that says so, in the preview's
// rows as in the table, and its definition keeps the choice; a field without it reads points as
// decimals, as a definition written before always did.
TEST_F(PrintReportImportTest, ADecimalCommaFieldReadsEuropeanAmounts) {
    const std::string path = (dir / "donors.txt").string();
    // Amounts start at column 6. The longest, "$ 10.000,00", takes 11 of the field's 12
    // characters, so the currency sign is part of the text to be converted.
    std::ofstream(path, std::ios::binary) << "D1   1.499,21\nD2   $ 10.000,00\nD3   -0,5\nD4   12\n";
    // An empty optional leaves the decimalComma key out, whereas false writes it explicitly. The
    // loop at the end needs both forms to prove that they mean the same.
    const auto definition = [&](std::optional<bool> comma) {
        nlohmann::ordered_json amount = {{"name", "Amount"}, {"dataType", "number"}, {"location", {{"col", 6}}},
                                         {"width", 12}, {"decimals", 2}};
        if (comma) amount["decimalComma"] = *comma;
        nlohmann::ordered_json doc = {
            {"import", {{"fromFile", path}}},
            {"recordTypes",
             {{{"name", "Detail"},
               {"match", {{"type", "literalAt"}, {"col", 1}, {"literal", "D"}}},
               {"fields", {{{"name", "Id"}, {"dataType", "string"}, {"location", {{"col", 1}}}, {"width", 2}}, amount}}}}}};
        return doc.dump();
    };
    EXPECT_EQ(importPrintReportToDuckDb(manager, definition(true), "donors", "report_reader", std::nullopt), 4);
    EXPECT_EQ(rows("SELECT Id, CAST(Amount AS VARCHAR) FROM donors ORDER BY rowid"),
              "D1|1499.21\nD2|10000.00\nD3|-0.50\nD4|12.00\n");
    // Loads a definition together with its report file into a reader, which is the route the
    // preview takes; no table is written here.
    const auto load = [](ReportReaderController& into, const std::string& json) {
        loadPrintReportFromJson(into, json, [](const std::string& p) { return readPrintReportSourceFile(p); },
                                PrintReportLoadOptions{});
    };
    ReportReaderController reader;
    load(reader, definition(true));
    // The fatal form of the check stops the test here if a field is missing, before index 1 is
    // used.
    ASSERT_EQ(reader.fields().size(), 2u);
    EXPECT_TRUE(reader.fields()[1].decimalComma);
    ReportReaderController again;  // the definition the reader writes keeps the choice
    load(again, generatePrintReportJson(reader));
    ASSERT_EQ(again.fields().size(), 2u);
    EXPECT_TRUE(again.fields()[1].decimalComma);
    // The preview has to show the text the table would hold, so 1.499,21 appears as 1499.21 in the
    // first row's second cell.
    EXPECT_EQ(printReportRowsAsImported(reader, reader.extractedTableRows()).rows.front()[1].text, "1499.21");

    // Without the option a comma does not count as the decimal sign, so the first three amounts
    // become NULL and only the plain 12 is read. The row count stays 4, because a value that fails
    // to convert does not drop its row.
    for (const std::optional<bool> comma : {std::optional<bool>(), std::optional<bool>(false)}) {
        EXPECT_EQ(importPrintReportToDuckDb(manager, definition(comma), "donors", "report_reader", std::nullopt), 4);
        EXPECT_EQ(rows("SELECT Id, CAST(Amount AS VARCHAR) FROM donors ORDER BY rowid"),
                  "D1|NULL\nD2|NULL\nD3|NULL\nD4|12.00\n");
        ReportReaderController plain;
        load(plain, definition(comma));
        // The generated definition leaves the key out in both cases, so an explicit false comes
        // back as a missing key.
        EXPECT_EQ(generatePrintReportJson(plain).find("decimalComma"), std::string::npos);
    }
}

// Checks that a failing import throws and leaves an existing table of the same name untouched,
// then that a valid but empty report does replace it.
TEST_F(PrintReportImportTest, AFailedImportLeavesTheOldTableWhole) {
    // The single row with the value 1 is the marker looked for after each failed attempt.
    manager.execute("CREATE TABLE main.sales AS SELECT 1 AS kept");
    const std::string missing = (dir / "gone.txt").string();
    const std::string noFields = R"({"import": {"fromFile": ")" + reportPath + R"("}, "recordTypes": [{"name": "Detail"}]})";
    // Pairs of a definition and a part of the expected error text. The broken JSON has an empty
    // text, which is found in any message, so for that case only the throwing itself is tested.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {definitionFor(missing), "File not found: " + missing},
        {noFields, "Print report JSON defines no fields"},
        {"{not json", ""},
    };
    for (const auto& [definition, message] : cases) {
        try {
            importPrintReportToDuckDb(manager, definition, "sales", "SQL Script", std::nullopt);
            // Reached only if the import did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << definition;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        EXPECT_EQ(rows("SELECT * FROM main.sales"), "1\n");
    }
    // The failed attempts must leave no table with the import prefix behind. In LIKE an underscore
    // stands for any one character, so the pattern is slightly wider than the literal prefix.
    EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '__fernhollow_import_%'"), "0\n");
    // A report without detail lines replaces the table by an empty one.
    std::ofstream(reportPath, std::ios::binary) << "Region: East\n";
    // Zero rows is a valid result, not an error: the marker row from above is gone and the table
    // still exists.
    EXPECT_EQ(importPrintReportToDuckDb(manager, definitionFor(reportPath), "sales", "SQL Script", std::nullopt), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM main.sales"), "0\n");
}

// Covers a date field without a declared format. Slashes and dashes with a trailing year read
// month first, dots read day first, and a value that cannot be read becomes NULL.
TEST_F(PrintReportImportTest, DateValuesOfTheCommonReportLayouts) {
    // Two entries are less obvious. 23:30 at offset -05:00 is 04:30 UTC on the next day, so the
    // 16th is stored. A two-digit year lands in the 2000s, so 99 gives 2099, while the three-digit
    // 199 is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-03-05", "2024-03-05"}, {"20240305", "2024-03-05"}, {"3/5/2024", "2024-03-05"},
        {"03-05-24", "2024-03-05"},   {"2024/3/5", "2024-03-05"}, {"05.03.2024", "2024-03-05"},
        {"3/5/199", "NULL"},          {"March 5", "NULL"},        {"2024-01-15T23:30:00-05:00", "2024-01-16"},
        {"3/5/99", "2099-03-05"},
        // A day beyond 12 reads day-first, not as a month carried into the next year.
        {"25/12/2024", "2024-12-25"},
    };
    std::string text;
    std::string expected;
    for (const auto& [value, date] : cases) {
        // Input and expected result grow in the same loop, which keeps their order equal. The "D "
        // prefix puts the date at column 3, and the field width of 30 leaves room for the
        // 25-character value with an offset.
        text += "D " + value + "\n";
        expected += date + "\n";
    }
    std::ofstream(reportPath, std::ios::binary) << text;
    const std::string definition = R"({"import": {"fromFile": ")" + reportPath +
                                   R"("}, "recordTypes": [{"name": "Detail", "match": {"type": "literalAt", "col": 1,
        "literal": "D "}, "fields": [{"name": "On", "dataType": "date", "location": {"col": 3}, "width": 30}]}]})";
    importPrintReportToDuckDb(manager, definition, "dates", "SQL Script", std::nullopt);
    EXPECT_EQ(rows("SELECT \"On\" FROM main.dates"), expected);  // a reserved word works as a column
}

// A value the field's format does not read is not lost: a date falls back to the serial day
// number and then to the general reading, a date-time to the common layouts and ISO text.
TEST_F(PrintReportImportTest, FormattedDatesAndDateTimesFallBackInsteadOfBecomingNull) {
    struct Case {
        std::string date;
        std::string dateTime;
        std::string expected;
    };
    // 45000 counts days from 1899-12-30, which gives 2023-03-15. The last case fails in both
    // fields: the dotted date with single digits and the plain words each end as NULL, and the row
    // itself is still loaded.
    const std::vector<Case> cases = {
        {"03/05/2024", "03/05/2024 14:07", "2024-03-05|2024-03-05 14:07:00"},          // the formats themselves
        {"2024-03-05", "2024-03-05 14:07:09.5", "2024-03-05|2024-03-05 14:07:09.500000"},  // general / ISO layouts
        {"45000", "2024-03-05T14:07:09", "2023-03-15|2024-03-05 14:07:09"},            // serial / ISO with T
        {"3.5.2024", "next Tuesday", "NULL|NULL"},                                     // nothing reads
    };
    std::string text;
    std::string expected;
    for (const Case& c : cases) {
        std::string line = "D " + c.date;
        // Fills the line up to column 14 so that the date-time starts at column 15. Since resize
        // also shortens, a date of more than 12 characters would be cut.
        line.resize(14, ' ');
        text += line + c.dateTime + "\n";
        expected += c.expected + "\n";
    }
    std::ofstream(reportPath, std::ios::binary) << text;
    const std::string definition = R"({"import": {"fromFile": ")" + reportPath +
                                   R"("}, "recordTypes": [{"name": "Detail", "match": {"type": "literalAt", "col": 1,
        "literal": "D "}, "fields": [
        {"name": "Booked", "dataType": "date", "dateFormat": "us_mdy_slash", "location": {"col": 3}, "width": 12},
        {"name": "Stamp", "dataType": "datetime", "dateTimeFormat": "us_mdy_datetime", "location": {"col": 15}, "width": 30}]}]})";
    EXPECT_EQ(importPrintReportToDuckDb(manager, definition, "dated", "SQL Script", std::nullopt), 4);
    EXPECT_EQ(rows("SELECT Booked, Stamp FROM main.dated"), expected);
}

// Runs the import as a script would, by looking up the handler and passing it the command text and
// a context, without calling the import function directly.
TEST_F(PrintReportImportTest, TheRegisteredCommandRunsTheImport) {
    registerPrintReportImporter();
    const auto handler = AppCommandRegistry::handlerFor(AppCommand::importPrintReport);
    ASSERT_TRUE(handler);
    const std::string command = buildImportPrintReportSqlCommand(definitionFor(reportPath), "replayed");
    // The fields are filled by position, so their order must follow the struct. The value s9 is
    // the one the metadata query below expects as the script id.
    AppCommandContext context{manager, "SQL Script", std::nullopt, std::string("s9"), std::nullopt,
                              std::nullopt, std::string("s9"), command};
    EXPECT_EQ((*handler)(command, context), 4);
    EXPECT_EQ(rows("SELECT created_source, created_script_id FROM qxj_meta.table_metadata WHERE table_name = 'replayed'"),
              "SQL Script|s9\n");
    // The registry outlives this test, so the handler is taken out again to keep it from leaking
    // into later ones.
    AppCommandRegistry::unregisterHandler(AppCommand::importPrintReport);
}

// A flow's print-report task is imported once, before the script, and logged once by the window's
// runs (not at all by batch runs): the script only shows the command.
TEST_F(PrintReportImportTest, AFlowRunImportsTheReportOnceAndLogsItOnce) {
    struct Case {
        bool trackTasks;
        bool logPrintReportImports;
        const char* loggedRows;
    };
    // The first two cases differ only in trackTasks and expect the same result, so the log entry
    // depends on logPrintReportImports alone.
    const std::vector<Case> cases = {{true, true, "1"}, {false, true, "1"}, {true, false, "0"}};
    registerPrintReportImporter();
    // The real functions are copied before the registrations below replace them; the wrappers call
    // these copies, so the import still takes place.
    const AppSideImporter realImporter = *AppSideImportRegistry::importerFor("PRINT_REPORT");
    const AppCommandHandler realHandler = *AppCommandRegistry::handlerFor(AppCommand::importPrintReport);
    int imports = 0;
    // The wrappers refer to local variables of this test, so they have to be unregistered before
    // it returns.
    AppSideImportRegistry::registerImporter("PRINT_REPORT", [&](const AppSideImportRequest& request) {
        ++imports;
        return realImporter(request);
    });
    AppCommandRegistry::registerHandler(AppCommand::importPrintReport,
                                        [&](const std::string& command, const AppCommandContext& context) {
                                            ++imports;
                                            return realHandler(command, context);
                                        });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackTasks) + " " + std::to_string(c.logPrintReportImports));
        // Log and counter start empty for each case; otherwise entries from the case before would
        // be counted again.
        manager.execute("DELETE FROM qxj_meta.command_log");
        imports = 0;
        std::vector<AnalyticsTask> tasks = {AnalyticsTask("t1", "Import Data", "", 0, "Task001", Point{0, 0})};
        // This input type is also the key under which the importer was registered, and so leads
        // the run to the wrapper.
        tasks[0].inputData = "PRINT_REPORT";
        tasks[0].outputTableName = "regions";
        tasks[0].printReportJson = definitionFor(reportPath);
        FlowRunRequest request;
        // The request holds only a pointer to the tasks, so the vector must live until the run has
        // ended.
        request.tasks = &tasks;
        request.projectDatabasePath = (dir / "p.qxj").string();
        request.flowId = "F4";
        request.trackTasks = c.trackTasks;
        request.logPrintReportImports = c.logPrintReportImports;
        const FlowRunReport report = VisualFlowSqlRunner::runSqlCode(manager, request);
        EXPECT_EQ(report.outcome, RunOutcome::success) << report.message;
        // One call in total over both wrappers, also in the case where nothing is logged:
        // switching the log entry off does not switch off the import.
        EXPECT_EQ(imports, 1);
        EXPECT_EQ(rows("SELECT count(*) FROM main.regions"), "4\n");
        // Counts log rows in which the command starts the text or one of its lines, so a mere
        // mention in the middle of a line does not count.
        EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log "
                       "WHERE regexp_matches(command_text, '(^|\\n)IMPORT PRINT REPORT INTO')"),
                  std::string(c.loggedRows) + "\n");
    }
    AppSideImportRegistry::unregisterImporter("PRINT_REPORT");
    AppCommandRegistry::unregisterHandler(AppCommand::importPrintReport);
}

// An amount field holding text: the import, the registered command and a flow's task all say
// which value did not convert (the field, the row, the text), and the command log keeps it.
TEST_F(PrintReportImportTest, ValuesThatDidNotConvertAreReported) {
    // Name (1-10), Unit Price (11-19), Booked (20-29): the test's own reading of each line.
    const std::vector<std::array<std::string, 3>> lines = {
        {"Acme", "1,234.5", "2024-03-05"}, {"Bolt", "n/a", "2024-03-06"}, {"Crane", "7", "2024-03-07"}};
    std::string report = "Region: North\n";
    // Needs text no longer than the width, since the difference is unsigned. "Acme" with width 10
    // gets six blanks.
    auto padded = [](std::string text, std::size_t width) { return text.append(width - text.size(), ' '); };
    for (const auto& cells : lines) report += padded(cells[0], 10) + padded(cells[1], 9) + cells[2] + "\n";
    std::ofstream(reportPath, std::ios::binary | std::ios::trunc) << report;
    // This definition also has the Paid and At fields, which start after the end of these lines.
    // They stay empty and must not be reported, as blank input is no failed conversion.
    const std::string definition = definitionFor(reportPath);

    ConversionCheck check;
    EXPECT_EQ(importPrintReportToDuckDb(manager, definition, "direct", "print_report_import", std::nullopt,
                                        std::nullopt, &check),
              3);
    EXPECT_EQ(rows("SELECT Name, CAST(\"Unit Price\" AS VARCHAR) FROM main.direct"),
              "Acme|1234.50\nBolt|NULL\nCrane|7.00\n");
    // Only the price column appears in the check, although other columns hold NULL as well. The
    // summary is printed on failure to show what else was reported.
    ASSERT_EQ(check.columns.size(), 1u) << conversionCheckSummary(check);
    EXPECT_EQ(check.columns[0].column, "Unit Price");
    EXPECT_EQ(check.columns[0].becameNull, 1);
    ASSERT_EQ(check.columns[0].examples.size(), 1u);
    // Rows are numbered from 1 over the data rows. The n/a value stands on the third line of the
    // file but in row 2, because the Region line is not counted.
    EXPECT_EQ(check.columns[0].examples[0].row, 2);
    EXPECT_NE(check.columns[0].examples[0].text.find("n/a"), std::string::npos);
    const std::string summary = conversionCheckSummary(check);
    // The entry is found by its exact text, a SQL comment naming the table, and its source is the
    // one given to the import. The summary must be the same string that the check object yields.
    EXPECT_EQ(rows("SELECT source, result_summary FROM qxj_meta.command_log WHERE command_text = "
                   "'-- conversion check of table \"direct\"'"),
              "print_report_import|Imported table \"direct\" from print report. " + summary + "\n");

    registerPrintReportImporter();
    const auto handler = AppCommandRegistry::handlerFor(AppCommand::importPrintReport);
    ASSERT_TRUE(handler);
    const std::string command = buildImportPrintReportSqlCommand(definition, "replayed");
    std::vector<std::string> warnings;
    // The last member points to the list of warnings. The handler adds to it during the call, so
    // the vector has to outlive the context's use.
    AppCommandContext context{manager, "SQL Script", std::nullopt, std::string("s9"), std::nullopt,
                              std::nullopt, std::string("s9"), command, &warnings};
    EXPECT_EQ((*handler)(command, context), 3);
    EXPECT_EQ(warnings, std::vector<std::string>{"WARNING: Print report import of table \"replayed\": " + summary});

    std::vector<AnalyticsTask> tasks = {AnalyticsTask("t1", "Import Data", "", 0, "Task001", Point{0, 0})};
    tasks[0].inputData = "PRINT_REPORT";
    tasks[0].outputTableName = "flowed";
    tasks[0].printReportJson = definition;
    FlowRunRequest request;
    request.tasks = &tasks;
    request.projectDatabasePath = (dir / "p.qxj").string();
    request.flowId = "F5";
    std::vector<std::string> traced;
    // Collects the progress lines of the run, among which the warning is looked for afterwards.
    request.progress = [&traced](const std::string& line) { traced.push_back(line); };
    const FlowRunReport run = VisualFlowSqlRunner::runSqlCode(manager, request);
    EXPECT_EQ(run.outcome, RunOutcome::success) << run.message;
    // The run writes the summary back into the caller's task through the pointer in the request,
    // and the run still counts as a success.
    EXPECT_EQ(tasks[0].conversionWarning, summary);
    EXPECT_NE(std::find(traced.begin(), traced.end(), "WARNING: Print report import of task Task001: " + summary),
              traced.end());
    AppCommandRegistry::unregisterHandler(AppCommand::importPrintReport);
    AppSideImportRegistry::unregisterImporter("PRINT_REPORT");
}

// Payslip codes under a Number field: the table holds the numbers, and the check counts every
// code whose leading zero (or trailing point) the number dropped beside the value it emptied.
TEST_F(PrintReportImportTest, ANumberFieldCountsEveryLeadingZeroItCuts) {
    // Name (1-9) and Code (10-13), and what the number keeps of each code.
    const std::vector<std::array<std::string, 3>> lines = {{"Smith", "0001", "1"}, {"Jones", "0108", "108"},
                                                           {"Brown", "-", "NULL"}, {"Ng", "0561", "561"},
                                                           {"Lee", "5.", "5"},     {"Kim", "120", "120"}};
    // The heading starts with a sign, not a letter, and makes no row: seven lines are written and
    // six are imported.
    std::string report = "== PAYSLIPS ==\n";
    std::string kept;
    for (const auto& [name, code, number] : lines) {
        report += name + std::string(9 - name.size(), ' ') + code + "\n";
        kept += name + "|" + number + "\n";
    }
    std::ofstream(reportPath, std::ios::binary | std::ios::trunc) << report;
    const nlohmann::ordered_json definition = {
        {"import", {{"fromFile", reportPath}}},
        {"recordTypes",
         {{{"name", "Detail"},
           {"match", {{"type", "textAt"}, {"col", 1}, {"literal", "x"}, {"width", 1}}},
           {"fields",
            {{{"name", "Name"}, {"dataType", "string"}, {"location", {{"col", 1}}}, {"width", 9}},
             {{"name", "Code"}, {"dataType", "number"}, {"location", {{"col", 10}}}, {"width", 4}, {"decimals", 0}}}}}}}};
    ConversionCheck check;
    EXPECT_EQ(importPrintReportToDuckDb(manager, definition.dump(), "slips", "print_report_import", std::nullopt,
                                        std::nullopt, &check),
              6);
    EXPECT_EQ(rows("SELECT Name, CAST(Code AS VARCHAR) FROM main.slips"), kept);
    // The total of 5 is one emptied value, "-", plus four reshaped ones: 0001, 0108, 0561 and
    // "5.". The examples stop at three, so the list is shorter than the count.
    EXPECT_EQ(conversionCheckSummary(check),
              "5 values did not convert:\nCode: 1 became empty, 4 lost a leading zero or a trailing point "
              "(row 1 \"0001\", row 2 \"0108\", row 3 \"-\")");
    // The same check can be made from the definition alone, without importing into a table, and
    // has to give the identical summary.
    EXPECT_EQ(conversionCheckSummary(checkPrintReportConversion(definition.dump())), conversionCheckSummary(check));
    // The reader's preview marks the same cells before the import.
    ReportReaderController reader;
    loadPrintReportFromJson(reader, definition.dump(), [](const std::string& path) { return readPrintReportSourceFile(path); });
    const PrintReportImportedRows shown = printReportRowsAsImported(reader, reader.extractedTableRows());
    std::string marked;
    // Adds a star to each reshaped cell and a blank after every cell, so the emptied value shows
    // up as two blanks in a row.
    for (const auto& row : shown.rows) marked += row[1].text + (row[1].reshaped ? "*" : "") + " ";
    EXPECT_EQ(marked, "1* 108*  561* 5* 120 ");  // "-" is empty, "120" kept
}

// Needs neither a database nor a report file: the fields are read from the definition's text
// alone.
TEST(PrintReportFieldDefs, ListsTheStoredFieldsWithoutTheReport) {
    const std::string definition = R"({"recordTypes": [
        {"name": "Detail", "fields": [{"name": "A", "dataType": "NUMBER", "decimals": 25}, {"name": ""}, {"name": "B"}]},
        {"name": "Other", "fields": [{"name": "C"}]},
        {"name": "Footer1", "fields": [{"name": "A", "dataType": "number"}]}]})";
    const auto fields = parsePrintReportDataFieldDefs(definition);
    // Three of the five entries remain. The one with an empty name is skipped, and so is C, whose
    // record type is called Other. The footer's A is kept even though the detail record already
    // has a field of that name.
    ASSERT_EQ(fields.size(), 3u);
    // A request for 25 decimals is capped at 18. A number field without the setting gets 2, and a
    // field without a data type counts as a String with no decimals.
    EXPECT_EQ(fields[0].decimals, 18);
    EXPECT_EQ(fields[1].fieldType, "String");
    EXPECT_FALSE(fields[1].decimals);
    EXPECT_EQ(fields[2].decimals, 2);
    // A recordTypes value of the wrong kind gives an empty list and does not throw.
    EXPECT_TRUE(parsePrintReportDataFieldDefs("{\"recordTypes\": 3}").empty());
    // The total width goes from 18 digits at 8 decimals to 38 at 12, and the decimals stop at 18
    // here as well. A type name that is not known falls back to VARCHAR, which can hold any text.
    EXPECT_EQ(sqlTypeForFieldType("Number", 8), "DECIMAL(18, 8)");
    EXPECT_EQ(sqlTypeForFieldType("Number", 12), "DECIMAL(38, 12)");
    EXPECT_EQ(sqlTypeForFieldType("Number", 25), "DECIMAL(38, 18)");
    EXPECT_EQ(sqlTypeForFieldType("Boolean", std::nullopt), "BOOLEAN");
    EXPECT_EQ(sqlTypeForFieldType("Other", std::nullopt), "VARCHAR");
}

}  // namespace
}  // namespace fernhollow
