#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <map>
#include <regex>
#include <tuple>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_layout_guess.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/csv/csv_whole_file_check.h"
#include "core/importers/direct_import.h"
#include "core/sql_generators/csv_import_task_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_executor/sql_executor.h"
#include "python_reading.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// Lines of `count` rows "<n>,<amount>,memo <n>"; row `odd` (1-based) gets `oddAmount`.
std::string ledgerRows(int count, int odd = 0, const std::string& oddAmount = "") {
    std::string out;
    for (int r = 1; r <= count; ++r) {
        out += std::to_string(r) + "," + (r == odd ? oddAmount : std::to_string(r % 1000) + "." + std::to_string(r % 10)) +
               ",memo " + std::to_string(r % 7) + "\n";
    }
    return out;
}

// Lines "<n>,<dd>/<mm>/2024,2024-<mm>-<dd>" with days past 12, so the first column reads day first.
std::string datedRows(int count) {
    std::string out;
    for (int r = 1; r <= count; ++r) {
        const std::string day = std::to_string(13 + r % 15);
        const std::string month = std::string(r % 12 < 9 ? "0" : "").append(std::to_string(r % 12 + 1));
        out += std::to_string(r) + "," + day + "/" + month + "/2024,2024-" + month + "-" + day + "\n";
    }
    return out;
}

// The statement casts a column's text straight to its DECIMAL, as DuckDB's reader types a plain number.
bool castsPlainNumbers(const std::string& sql) {
    return std::regex_search(sql, std::regex(R"(TRY_CAST\("[^"]*" AS DECIMAL\(18, )"));
}

class CsvTableImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    std::string tableText(const std::string& table) { return testing::tableText(manager_, table); }

    // The import as the wizard makes it from the file's head, separator and lines to ignore.
    CsvTableImport wizardImport(const std::string& file, const std::string& content, CsvSeparator separator,
                                int ignoreRows = 0, const std::vector<std::size_t>& ignoredColumns = {}) {
        const std::filesystem::path dir = dir_ / "in[1]";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / file).string();
        writeFile(path, content);
        CsvImportPreviewModel model;
        model.setSeparator(separator);
        model.setIgnoreRowsText(std::to_string(ignoreRows));
        model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
        for (std::size_t i : ignoredColumns) model.onColumnTypeChanged(i, CsvPreviewColumnType::ignore);
        return {model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(), path,
                ignoreRows, "fast", true, model.headers().size()};
    }

    // The same with the user's type for some columns (index, type).
    CsvTableImport typedImport(const std::string& content, int ignoreRows,
                               const std::vector<std::pair<std::size_t, CsvPreviewColumnType>>& types) {
        const std::string path = (dir_ / "typed.csv").string();
        writeFile(path, content);
        CsvImportPreviewModel model;
        model.setIgnoreRowsText(std::to_string(ignoreRows));
        model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
        for (const auto& [column, type] : types) model.onColumnTypeChanged(column, type);
        return {model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(), path,
                ignoreRows, "fast", true, model.headers().size()};
    }

    // The table of the import beside the one the text-cast statement alone gives; returns the
    // text of the statement the import's successful log row keeps.
    std::string expectSameTableAsTextPath(CsvTableImport import) {
        runCsvTableImport(manager_, import);
        manager_.execute(buildCreateOrReplaceTableFromCsvSql(import.columns, import.delimiter,
                                                             csvFileForReader(import.path).path, import.ignoreRows,
                                                             "text", std::nullopt, true, import.fileColumns));
        EXPECT_EQ(tableText("fast"), tableText("text"));
        return rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
                      "ORDER BY log_id DESC LIMIT 1");
    }

    // A CSV Import Data task of those fields over the file, run into main.flowed as a flow runs it.
    bool runTaskImport(const std::string& path, const std::vector<AclField>& fields) {
        AnalyticsTaskModel task("t", "Task001", TaskType::importData, {}, "CSV|" + path + "|,", Point{0, 0}, "flowed");
        task.availableFields = fields;
        ImportDataSource source;
        source.kind = ImportDataSource::Kind::csv;
        source.path = path;
        source.tableName = "flowed";
        const auto staged = buildCsvImportTaskSql(task, source);
        if (!staged) return false;
        manager_.execute(staged->read);
        manager_.execute(staged->finish);
        return true;
    }

    TempDir dir_;
    DuckDbManager manager_;
};

// Every non-blank cell that a cast turned into NULL or rounded is counted per column, with the
// first rows and their text; the table itself holds what the casts gave, nothing else changed.
TEST_F(CsvTableImportTest, TheConversionCheckCountsEveryValueTheCastsLost) {
    using T = CsvPreviewColumnType;
    struct Case {
        const char* what;
        std::string content;
        int ignoreRows;
        std::vector<std::pair<std::size_t, CsvPreviewColumnType>> types;
        std::string summary;
        std::string table;  // every value, in file order
    };
    const std::vector<Case> cases = {
        {"a Latin-1 ledger under a title line: pound amounts chosen Numeric read, text does not",
         "Payments over \xA3" "500, Q3\nDoc,Amount,Payee\n3000340416,\"\xA3""23,705\",Acme\n3000340417,12.50,B\xE9ta\n"
         "3000340418,\"\xA3""1,000\",Cole\n3000340419,,Dunn\n3000340420,\xA3""7,Eke\n3000340421,n/a,Fay\n",
         1,
         {{0, T::stringType}, {1, T::numeric}},
         "1 value did not convert:\nAmount: 1 became empty (row 6 \"n/a\")",
         "3000340416|23705.0|Acme\n3000340417|12.5|B\u00e9ta\n3000340418|1000.0|Cole\n3000340419|NULL|Dunn\n"
         "3000340420|7.0|Eke\n3000340421|NULL|Fay\n"},
        {"text in a numeric column past the preview, and a rounded amount past the sample",
         "Id,Amount,Memo\n" + ledgerRows(2100, 150, "n/a") + "2101,7.505,x\n", 0, {{1, T::numeric}},
         "2 values did not convert:\nAmount: 1 became empty, 1 was rounded (row 150 \"n/a\", row 2101 \"7.505\")", ""},
        {"dates that are no dates, blanks are not losses",
         "Id,When\n1,2024-01-31\n2,2024-13-01\n3,\n4,  \n5,2024-02-30\n6,2024-03-01\n", 0, {{1, T::date}},
         "2 values did not convert:\nWhen: 2 became empty (row 2 \"2024-13-01\", row 5 \"2024-02-30\")",
         "1|2024-01-31\n2|NULL\n3|NULL\n4|NULL\n5|NULL\n6|2024-03-01\n"},
        {"a clean file", "Id,Amount\n1,1.5\n2,\"2,000\"\n", 0, {{1, T::numeric}}, "", "1|1.5\n2|2000.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversionCheck check = runCsvTableImport(manager_, typedImport(c.content, c.ignoreRows, c.types));
        EXPECT_EQ(conversionCheckSummary(check), c.summary);
        if (!c.table.empty()) {
            EXPECT_EQ(rowsOf("SELECT * FROM main.fast"), c.table);
        }
        // The staged text does not outlive the import.
        EXPECT_EQ(rowsOf("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'fh_csv_import_stage'"), "0\n");
    }
}

// Only the columns seen to lose keep their lost text beside them while the table is made (the one
// the first statement stopped at, or those the whole-file check found); a loss in any other column
// still reaches the count, through the statement that keeps every column's text. The counts, the
// table and the logged statement's replay are the same whichever way the import went.
TEST_F(CsvTableImportTest, OnlyTheColumnsSeenToLoseKeepTheirTextAndEveryLossIsCounted) {
    using T = CsvPreviewColumnType;
    // Amounts lost at rows 150 and 1800, a date lost at row 2000 when `badDate`.
    const auto rows = [](bool badDate) {
        std::string out = "Id,Amount,When\n";
        for (int r = 1; r <= 2100; ++r) {
            const std::string amount = r == 150 || r == 1800 ? "n/a" : std::to_string(r % 1000) + "." + std::to_string(r % 10);
            const std::string day = std::string(r % 28 < 9 ? "0" : "") + std::to_string(r % 28 + 1);
            out += std::to_string(r) + "," + amount + "," + (badDate && r == 2000 ? "2024-13-01" : "2024-01-" + day) + "\n";
        }
        return out;
    };
    const std::string amountLost = "Amount: 2 became empty (row 150 \"n/a\", row 1800 \"n/a\")";
    const std::string dateLost = "When: 1 became empty (row 2000 \"2024-13-01\")";
    enum class Told { nothing, theCheck, amountOnly, idOnly };
    struct Case {
        const char* what;
        bool badDate;
        Told told;  // what the import is told loses
        std::string summary;
        std::vector<std::string> kept;  // the columns whose text the logged statement keeps beside them
    };
    const std::vector<Case> cases = {
        {"one column loses: only its text is kept", false, Told::nothing, "2 values did not convert:\n" + amountLost,
         {"Amount"}},
        {"two columns lose: the second is found by the statement keeping every column's text", true, Told::nothing,
         "3 values did not convert:\n" + amountLost + "\n" + dateLost, {"Id", "Amount", "When"}},
        {"the whole file's check told both", true, Told::theCheck, "3 values did not convert:\n" + amountLost + "\n" + dateLost,
         {"Amount", "When"}},
        {"told one of the two", true, Told::amountOnly, "3 values did not convert:\n" + amountLost + "\n" + dateLost,
         {"Id", "Amount", "When"}},
        {"told a column that loses nothing", false, Told::idOnly, "2 values did not convert:\n" + amountLost,
         {"Id", "Amount", "When"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvTableImport import = typedImport(rows(c.badDate), 0, {{0, T::numeric}, {1, T::numeric}, {2, T::date}});
        if (c.told == Told::theCheck) {
            for (const CsvColumnContradiction& found : checkCsvFileAgainstColumns(manager_, import))
                import.losing.push_back(found.index);
            ASSERT_EQ(import.losing, (std::vector<std::size_t>{1, 2}));
        }
        if (c.told == Told::amountOnly) import.losing = {1};
        if (c.told == Told::idOnly) import.losing = {0};
        EXPECT_EQ(conversionCheckSummary(runCsvTableImport(manager_, import)), c.summary);
        const std::string logged = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' "
                                          "AND status = 'success' ORDER BY log_id DESC LIMIT 1");
        const auto read = readCsvStagedReadSides(logged.substr(0, logged.find(";\n")));
        ASSERT_TRUE(read.has_value()) << logged;
        std::vector<std::string> kept;
        for (const ConversionSideColumn& side : read->sides) kept.push_back(side.name);
        EXPECT_EQ(kept, c.kept);
        const std::string table = tableText("fast");
        manager_.execute(buildCreateOrReplaceTableFromCsvSql(import.columns, import.delimiter, import.path, 0, "text",
                                                             std::nullopt, true, import.fileColumns));
        EXPECT_EQ(table, tableText("text"));
        // Replayed, the logged statement tells the same losses and makes the same table.
        manager_.execute("DROP TABLE main.fast");
        ::testing::internal::CaptureStderr();
        const SqlRunResult result = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
        const std::string runLog = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(result.hasError) << result.firstError.value_or("");
        EXPECT_EQ(tableText("fast"), table);
        EXPECT_NE(runLog.find("WARNING: CSV import of table \"fast\": " + c.summary), std::string::npos) << runLog;
    }
}

// The text a cast lost is kept beside the typed column only while the import runs: a rounded
// number is found however it is written, a blank column loses nothing, the file's own columns
// named like those kept beside keep their values, and the table has the file's columns alone.
TEST_F(CsvTableImportTest, TheLostTextLeavesNoTraceInTheTable) {
    using T = CsvPreviewColumnType;
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::pair<std::size_t, CsvPreviewColumnType>> types;
        std::string summary;
        std::string table;  // names, types and every value
    };
    const std::vector<Case> cases = {
        {"amounts rounded to two decimals, written in several ways",
         "Id,Amount\n1,7.505\n2,7.500\n3,1e-3\n4,\"1,234.5\"\n5,12.34 5\n6,\"(0.125)\"\n",
         {{0, T::stringType}, {1, T::numeric}},
         "4 values did not convert:\nAmount: 4 were rounded (row 1 \"7.505\", row 3 \"1e-3\", row 5 \"12.34 5\")",
         "Id|VARCHAR\nAmount|DECIMAL(18,2)\n1|7.51\n2|7.50\n3|0.00\n4|1234.50\n5|12.35\n6|-0.13\n"},
        {"a date column of blanks alone, beside columns named as the import's own",
         "fh_lost_1,fh_text_1,When\na,b,\nc,d,  \n",
         {{0, T::stringType}, {1, T::stringType}, {2, T::date}},
         "",
         "fh_lost_1|VARCHAR\nfh_text_1|VARCHAR\nWhen|DATE\na|b|NULL\nc|d|NULL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvTableImport import = typedImport(c.content, 0, c.types);
        for (CsvColumnImportSpec& spec : import.columns) spec.decimals = 2;
        EXPECT_EQ(conversionCheckSummary(runCsvTableImport(manager_, import)), c.summary);
        EXPECT_EQ(rowsOf("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'fast' "
                         "ORDER BY ordinal_position") +
                      rowsOf("SELECT * FROM main.fast ORDER BY rowid"),
                  c.table);
    }
}

// A file the reader fails on leaves the table already stored under the name as it was.
TEST_F(CsvTableImportTest, AFailedImportKeepsTheTableAlreadyThere) {
    manager_.execute("CREATE TABLE main.fast AS SELECT 42 AS kept");
    const CsvTableImport import = typedImport("Id,When\n1,2024-01-31\n2,x,y,z\n", 0,
                                              {{1, CsvPreviewColumnType::date}});
    EXPECT_THROW(runCsvTableImport(manager_, import), std::runtime_error);
    EXPECT_EQ(rowsOf("SELECT * FROM main.fast"), "42\n");
    EXPECT_EQ(rowsOf("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'fh_csv_import_stage'"), "0\n");
}

// The wizard's logged statements replayed as a script (or by a batch run) make the same table and
// run the same check over the staged text: a loss is a warning in the run's log and noted on the
// import's one command-log row, the run still succeeds, and the staged text does not stay behind.
TEST_F(CsvTableImportTest, AReplayedImportChecksItsValuesAsTheWizardDid) {
    using T = CsvPreviewColumnType;
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::pair<std::size_t, CsvPreviewColumnType>> types;
        std::string lost;  // part of the wizard's own summary; empty: a clean file
    };
    const std::vector<Case> cases = {
        {"text and a rounded amount past the preview, read from text after the reader failed",
         "Id,Amount,Memo\n" + ledgerRows(2100, 150, "n/a") + "2101,7.505,x\n", {{1, T::numeric}},
         "Amount: 1 became empty, 1 was rounded (row 150 \"n/a\", row 2101 \"7.505\")"},
        {"dates that are no dates beside a number the reader types",
         "Id,When,Amount\n1,2024-01-31,1.5\n2,2024-13-01,2.5\n3,2024-02-30,3.5\n", {{1, T::date}},
         "When: 2 became empty (row 2 \"2024-13-01\", row 3 \"2024-02-30\")"},
        {"a clean file", "Id,Amount\n1,1.5\n2,\"2,000\"\n", {{1, T::numeric}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string summary = conversionCheckSummary(runCsvTableImport(manager_, typedImport(c.content, 0, c.types)));
        if (c.lost.empty()) {
            ASSERT_EQ(summary, "");
        } else {
            ASSERT_NE(summary.find(c.lost), std::string::npos) << summary;
        }
        const std::string logged = rowsOf(
            "SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
            "ORDER BY log_id DESC LIMIT 1");
        const std::string table = tableText("fast");
        manager_.execute("DROP TABLE main.fast");
        manager_.execute("DELETE FROM qxj_meta.command_log WHERE source = 'SQL Script'");

        ::testing::internal::CaptureStderr();
        const SqlRunResult result = SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script");
        const std::string runLog = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(result.hasError) << result.firstError.value_or("");
        EXPECT_EQ(tableText("fast"), table);
        EXPECT_EQ(rowsOf("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'fh_csv_import_stage'"), "0\n");
        // One row for the replayed import: the statement that made the table, its rows and what
        // did not convert.
        std::string count = rowsOf("SELECT count(*) FROM main.fast");
        count.pop_back();
        const std::string row = rowsOf("SELECT status, rows_affected, result_summary FROM qxj_meta.command_log WHERE "
                                       "source = 'SQL Script' ORDER BY log_id");
        if (summary.empty()) {
            EXPECT_EQ(row, "success|" + count + "|" + count + " rows affected\n");
            EXPECT_EQ(runLog.find("WARNING: CSV import"), std::string::npos) << runLog;
        } else {
            EXPECT_EQ(row, "success|" + count + "|" + count + " rows affected. " + summary + "\n");
            EXPECT_NE(runLog.find("WARNING: CSV import of table \"fast\": " + summary), std::string::npos) << runLog;
        }
    }
}

// The replay finds the table whose lost cells a statement of the builder sets aside, whatever the
// names, separators or types; any other statement is not one. A log of an earlier version, which
// staged the text and made the table from it, is still read back.
TEST(CsvStagedCreateSql, ReadsBackTheTableWhoseLossesAreSetAside) {
    std::vector<CsvColumnImportSpec> columns = {
        {"Id", "string", std::nullopt, std::nullopt, 2, 1},
        {"Amount \"net\", x FROM main.\"y", "numeric", std::nullopt, std::nullopt, 2, 2, true},
        {"Plain", "numeric", std::nullopt, std::nullopt, 0, 3},
        {"Skip", "ignore", std::nullopt, std::nullopt, 2, 4},
        {"When (day)", "date", std::string("eu_dmy_slash"), std::nullopt, 2, 5},
        {"Stamp", "datetime", std::nullopt, std::string("iso_datetime"), 2, 6},
        {"fh_lost_1", "numeric", std::nullopt, std::nullopt, 8, 7},
    };
    const std::vector<std::vector<std::string>> samples = {{"1"}, {"1.234,5"}, {"12"}, {"x"}, {"01/02/2024"},
                                                           {"2024-01-02 03:04:05"}, {"0.12345678"}};
    for (const bool readerTypes : {false, true}) {
        SCOPED_TRACE(readerTypes ? "the reader types plain numbers" : "every column from text");
        const CsvStagedImportSql staged = buildCsvStagedImportSql(columns, samples, ",", "/data/a b.csv", 1,
                                                                  "Ledger \"Q3\"", std::nullopt, kCsvWizardStageTable,
                                                                  readerTypes);
        const std::string setAside = staged.finish.substr(0, staged.finish.find(";\nALTER TABLE"));
        EXPECT_EQ(readCsvLossStageSql(setAside + ";\n", kCsvWizardStageTable), "Ledger \"Q3\"") << setAside;
        EXPECT_FALSE(readCsvLossStageSql(staged.read, kCsvWizardStageTable).has_value());
        EXPECT_FALSE(readCsvLossStageSql(setAside, "temp.\"fh_csv_stage_Ledger\"").has_value());
        // The side columns are named apart from the file's own.
        EXPECT_EQ(std::count(staged.madeColumns.begin(), staged.madeColumns.end(), "fh_lost_1"), 1);
        EXPECT_EQ(staged.madeColumns.size(), 6 + staged.sideColumns);
    }
    // The amount's reading as written now, and as statements logged before spell it (before plain
    // numbers were taken as written, and before text without a digit skipped the shape): each keeps
    // the exact reading that finds a rounded value.
    for (const std::string& amount :
         {duckDbStringColumnToDecimalExpr("\"Amount\"", 2),
          "TRY_CAST(" + duckDbWrittenNumberShapeExpr("\"Amount\"") + " AS DECIMAL(18, 2))",
          "TRY_CAST(" + duckDbWrittenNumberPlainFirstExpr("\"Amount\"") + " AS DECIMAL(18, 2))"}) {
        const std::string earlier = "CREATE OR REPLACE TABLE main.\"t\" AS\nSELECT\n  CAST(\"Id\" AS VARCHAR) AS \"Id\",\n  " +
                                    amount + " AS \"Amount\"\nFROM temp.fh_csv_import_stage ORDER BY rowid";
        const auto back = readCsvStagedCreateSql(earlier + ";\n", kCsvWizardStageTable);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->table, "t");
        ASSERT_EQ(back->checked.size(), 1u);
        EXPECT_EQ(back->checked[0].name, "Amount");
        EXPECT_TRUE(back->checked[0].exactExpr.has_value()) << amount;
    }
    EXPECT_FALSE(readCsvStagedCreateSql("CREATE OR REPLACE TABLE main.\"t\" AS\nSELECT\n  1 AS \"a\"\nFROM "
                                        "temp.fh_csv_import_stage ORDER BY rowid WHERE false",
                                        kCsvWizardStageTable)
                     .has_value());
}

// Numbers keep the digits of their text: through a double, 17 digits lose some.
TEST_F(CsvTableImportTest, NumbersKeepTheDigitsOfTheirText) {
    const std::string content = "Id,Amount\n1,1234567890123456.7\n2,\"9,876,543,210,123,456.7\"\n3,0.5\n4,1e3\n";
    const std::string sql = expectSameTableAsTextPath(wizardImport("long.csv", content, CsvSeparator::comma));
    EXPECT_TRUE(castsPlainNumbers(sql)) << sql;
    EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.fast ORDER BY Id"),
              rowsOf("SELECT * FROM (VALUES ('1234567890123456.7'), ('9876543210123456.7'), ('0.5'), ('1000.0'))"));
    EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.text ORDER BY Id"),
              rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.fast ORDER BY Id"));
}

// A staged read's side columns are found in its logged text as it is written now and as imports
// logged before wrote it, so a replay of either sets them aside and drops them.
TEST_F(CsvTableImportTest, AStagedReadsSideColumnsAreFoundInBothLoggedForms) {
    const std::string head = "CREATE OR REPLACE TABLE main.\"t\" AS\nSELECT\n  \"Amount\",\n";
    const std::string tail = "\nFROM (SELECT\n  TRY_CAST(\"Amount\" AS DECIMAL(18, 2)) AS \"Amount\",\n  \"Amount\" AS "
                             "\"fh_text_1\"\nFROM read_csv('a.csv'))";
    for (const std::string& side :
         {std::string("  CASE WHEN \"Amount\" IS NULL THEN CASE WHEN trim(\"fh_text_1\") <> '' THEN \"fh_text_1\" END "
                      "END AS \"fh_lost_1\""),
          std::string("  CASE WHEN \"fh_text_1\" IS NOT NULL AND trim(\"fh_text_1\") <> '' AND (\"Amount\" IS NULL OR "
                      "false) THEN \"fh_text_1\" END AS \"fh_lost_1\"")}) {
        SCOPED_TRACE(side);
        const auto found = readCsvStagedReadSides(head + side + tail);
        ASSERT_TRUE(found.has_value());
        ASSERT_EQ(found->sides.size(), 1u);
        EXPECT_EQ(found->sides[0].name, "Amount");
        EXPECT_EQ(found->sides[0].side, "\"fh_lost_1\"");
    }
}

// Plain texts are taken as they stand, the rest read by their shape; both give one reading.
TEST_F(CsvTableImportTest, AWrittenNumberReadsTheSameWhetherPlainOrNot) {
    struct Case {
        const char* text;
        bool decimalComma;
        const char* reading;  // "NULL": not a number
    };
    const std::vector<Case> cases = {
        {"-0012.50", false, "-0012.50"}, {"7", false, "7"},           {"1,234.5", false, "1234.5"},
        {"(45.00)", false, "-45.00"},    {"12-", false, "-12"},       {" 12 ", false, "12"},
        {"+5", false, "5"},              {".5", false, "0.5"},         {"1e3", false, "1000"},
        {"\u00a3512", false, "512"},     {"1_000", false, "NULL"},    {"1.2.3", false, "NULL"},
        {"-", false, "NULL"},            {"12,5", false, "NULL"},     {"12,5", true, "12.5"},
        {"-5", true, "-5"},              {"1.234,56", true, "1234.56"}, {"1.5", true, "NULL"},
        // No digit, no number, whatever else is written.
        {"n/a", false, "NULL"},          {"", false, "NULL"},         {"\u00a3 .", false, "NULL"},
        {"(-)", true, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string sql = "SELECT coalesce(" +
                                duckDbWrittenNumberTextExpr(duckDbSqlStringLiteral(c.text), c.decimalComma) +
                                ", 'NULL')";
        EXPECT_EQ(rowsOf(sql), rowsOf(std::string("SELECT '") + c.reading + "'"));
    }
    EXPECT_EQ(rowsOf("SELECT coalesce(" + duckDbWrittenNumberTextExpr("CAST(NULL AS VARCHAR)") + ", 'NULL')"), "NULL\n");
}

TEST_F(CsvTableImportTest, ReaderTypedNumbersGiveTheTextPathsTable) {
    struct Case {
        const char* what;
        std::string content;
        CsvSeparator separator;
        int ignoreRows;
        std::vector<std::size_t> ignoredColumns;
    };
    const std::vector<Case> cases = {
        {"thousands, rounding, signs, exponents, empty cells, 15 digits",
         "Id,Amount,Note\n1,\"1,234.50\",a\n2,0.145,b\n3,2.675,c\n4,-12,d\n5,+.5,e\n6,1e3,f\n7,,g\n8,\"\",h\n"
         "9,123456789012345,i\n10,\"1,2,3\",j\n11, 7.25 ,k\n12,\"-1,5e2\",l\n13,00012,m\n",
         CsvSeparator::comma, 0, {}},
        {"lines ignored before the header, tabs, repeated and blank headers, ignored columns",
         "export of 2024\nsecond line\nId\tId\t\tText\tTail\n1\t2.5\t3\tx\t9\n4\t\t6\ty\t8\n", CsvSeparator::tab, 2,
         {2, 4}},
        {"Latin-1 text beside the numbers", "Name,Amount\nJos\xE9,1000\nM\xFCller,2.5\n", CsvSeparator::comma, 0, {}},
        {"dates and date-times of the stored formats beside a number",
         "n,iso,slash,dmy,mdy,compact,stamp,stampT\n1,2024-01-31,2024/01/31,31/01/2024,01/31/2024,20240131,"
         "2024-01-31 10:11:12.345,2024-01-31T10:11:12\n2,2024-2-1,,01/02/2024,02/01/2024,20240201,2024-02-01 00:00:00,\n",
         CsvSeparator::comma, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = expectSameTableAsTextPath(wizardImport("a.csv", c.content, c.separator, c.ignoreRows, c.ignoredColumns));
        // A file that loses nothing is made by the one statement, which casts the plain numbers as
        // the reader types them; one that loses values by the checked statements, all from text.
        EXPECT_NE(castsPlainNumbers(sql), sql.find("fh_lost_") != std::string::npos) << sql;
    }
    // The last file loses nothing: its first date column's layout is read by the reader itself.
    const std::string last = rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' "
                                    "ORDER BY log_id DESC LIMIT 1");
    EXPECT_NE(last.find("dateformat='%d/%m/%Y'"), std::string::npos) << last;
    EXPECT_NE(last.find("'dmy': 'DATE'"), std::string::npos) << last;
}

TEST_F(CsvTableImportTest, CellsTheReaderCannotTypeAreReadAsTheTextPathReadsThem) {
    struct Case {
        const char* what;
        std::string content;
    };
    const std::vector<Case> cases = {
        // In the preview: the column is cast from text from the start.
        {"currency in the preview", "Id,Amount,Memo\n1,$5.00,a\n2,6,b\n3,7,c\n4,8,d\n"},
        // Past the preview (and, the first, past DuckDB's own sample of the file): the reader
        // fails there and the text statement runs after it.
        {"a currency sign in row 30,000", "Id,Amount,Memo\n" + ledgerRows(30000, 30000, "$12")},
        {"a blank cell late in the file", "Id,Amount,Memo\n" + ledgerRows(500, 400, "   ")},
        {"a number past DECIMAL(18, 1) late in the file", "Id,Amount,Memo\n" + ledgerRows(300, 250, "1234567890123456789")},
        // Dates the reader types itself, of the first date column's layout; the second is cast from text.
        {"a day-first date that is none, padded and blank dates, late in the file",
         "Id,Posted,Due\n" + datedRows(400) + "401, 13/05/2024 ,\n402,,2024-05-13\n403,31/02/2024,2024-05-14\n"},
        {"negative in parentheses and text late in the file",
         "Id,Amount,Memo\n" + ledgerRows(300, 250, "(12)") + "301,n/a,x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = expectSameTableAsTextPath(wizardImport("b.csv", c.content, CsvSeparator::comma));
        // Only Id is left to the reader (or nothing at all when it fell back).
        EXPECT_EQ(sql.find("'Amount': 'DECIMAL"), std::string::npos) << sql;
    }
    // In the last file the parentheses are a negative amount and the text reads as NULL; the rows
    // around them keep their amounts.
    EXPECT_EQ(rowsOf("SELECT Amount FROM fast WHERE Id IN (249, 250, 251, 301) ORDER BY Id"),
              "249.9\n-12.0\n251.1\nNULL\n");
}

// The numbers DuckDB's reader types itself are checked as those cast from text: past the
// preview, a value with more decimals than the column's and "7.50" in a whole-number column are
// each reported with its row, and the table holds them rounded as the text cast rounds them.
TEST_F(CsvTableImportTest, NumbersTheReaderTypesAreCheckedForRounding) {
    struct Case {
        const char* what;
        std::map<int, std::pair<std::string, std::string>> odd;  // row: amount, whole number
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"every number as the preview's", {}, ""},
        {"more decimals than the column's, a fraction in a whole number",
         {{2050, {"3.14159", "12"}}, {2077, {"2.5", "7.50"}}, {2090, {"-0.125", "3"}}},
         "3 values did not convert:\nAmount: 2 were rounded (row 2050 \"3.14159\", row 2090 \"-0.125\")\n"
         "Whole: 1 was rounded (row 2077 \"7.50\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Amount has two decimals and Whole none in the preview's 2,000 rows.
        std::string content = "Id,Amount,Whole\n";
        std::string expected;
        for (int r = 1; r <= 2100; ++r) {
            std::string amount = std::to_string(r % 500) + (r % 4 ? ".25" : ".5");
            std::string whole = std::to_string(r % 90);
            std::string amountValue = amount + (r % 4 ? "" : "0");
            std::string wholeValue = whole;
            if (const auto odd = c.odd.find(r); odd != c.odd.end()) {
                std::tie(amount, whole) = odd->second;
                // Their own reading: rounded half away from zero to the column's decimals.
                const std::map<std::string, std::string> rounded = {
                    {"3.14159", "3.14"}, {"2.5", "2.50"}, {"-0.125", "-0.13"}, {"12", "12"}, {"7.50", "8"}, {"3", "3"}};
                amountValue = rounded.at(amount);
                wholeValue = rounded.at(whole);
            }
            content += std::to_string(r) + "," + amount + "," + whole + "\n";
            expected += std::to_string(r) + "|" + amountValue + "|" + wholeValue + "\n";
        }
        const ConversionCheck check = runCsvTableImport(manager_, typedImport(content, 0, {}));
        EXPECT_EQ(conversionCheckSummary(check), c.summary);
        EXPECT_EQ(rowsOf("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'fast' "
                         "ORDER BY ordinal_position"),
                  "Id|DECIMAL(18,0)\nAmount|DECIMAL(18,2)\nWhole|DECIMAL(18,0)\n");
        EXPECT_EQ(rowsOf("SELECT CAST(Id AS VARCHAR), CAST(Amount AS VARCHAR), CAST(Whole AS VARCHAR) FROM main.fast "
                         "ORDER BY rowid"),
                  expected);
        if (c.odd.empty()) {
            // One statement made the table, without the text kept beside it.
            EXPECT_EQ(rowsOf("SELECT count(*), count(*) FILTER (WHERE command_text LIKE '%fh_lost_%') FROM "
                             "qxj_meta.command_log WHERE source = 'csv_import'"),
                      "1|0\n");
        }
    }
}

// The import's statements run unlogged (its one log row is written after them): a Stop the user
// asked for is seen before each starts.
TEST_F(CsvTableImportTest, AStopDuringTheFirstStatementNeverStartsTheSecond) {
    const CsvTableImport import = wizardImport("c.csv", "Id,Amount,Memo\n" + ledgerRows(100), CsvSeparator::comma);
    manager_.cancelActiveOperation();
    EXPECT_THROW(runCsvTableImport(manager_, import), DuckDbCancelledException);
    EXPECT_TRUE(manager_.consumeUserCancelRequest());
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'fast'"), "0\n");
}

// A file that loses values is made again by the checked statements; a Stop before they start keeps
// the table already stored under the name, and leaves no table of the import behind.
TEST_F(CsvTableImportTest, AStopBeforeTheImportKeepsTheStoredTable) {
    manager_.execute("CREATE TABLE main.fast AS SELECT 'kept' AS Id");
    const CsvTableImport import =
        typedImport("Id,When\n1,2024-01-31\n2,not a date\n", 0, {{1, CsvPreviewColumnType::date}});
    manager_.cancelActiveOperation();
    EXPECT_THROW(runCsvTableImport(manager_, import), DuckDbCancelledException);
    EXPECT_TRUE(manager_.consumeUserCancelRequest());
    EXPECT_EQ(rowsOf("SELECT * FROM main.fast"), "kept\n");
}

// The wizards ask before they replace a table: names compare as DuckDB compares them, and a
// name is data in the question, never SQL.
TEST_F(CsvTableImportTest, AnExistingTableIsFoundByItsNameInAnyCase) {
    manager_.execute("CREATE TABLE main.\"Ledger 2024\" AS SELECT 1 AS x");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Ledger 2024", true}, {"LEDGER 2024", true}, {"Ledger", false}, {"Ledger 2024' OR '1'='1", false}};
    for (const auto& [name, exists] : cases) EXPECT_EQ(directImportTableExists(manager_, "", name), exists) << name;
}

// Amounts as people write them: each cell's exact value, written out here by hand, or NULL and
// counted by the conversion check, never another number ("177,02" is not 17702).
TEST_F(CsvTableImportTest, AmountsAsPeopleWriteThemKeepTheirExactValue) {
    using T = CsvPreviewColumnType;
    struct Cell {
        std::string text;
        const char* value;  // nullptr: does not convert
    };
    struct Case {
        const char* what;
        bool decimalComma;
        std::vector<Cell> cells;
    };
    const std::vector<Case> cases = {
        {"a decimal point",
         false,
         {{"\u00a3" "23,705", "23705.00"},
          {"$1,234.50", "1234.50"},
          {"1,234.50 \u20ac", "1234.50"},
          {"(12.30)", "-12.30"},
          {"12.30-", "-12.30"},
          {"-\u00a3" "5", "-5.00"},
          {"\u00a3-5", "-5.00"},
          {"1\u00a0" "234.5", "1234.50"},
          {"1234567890123456.78", "1234567890123456.78"},
          {"+.5", "0.50"},
          {"177,02", nullptr},
          {"1,2,3", nullptr},
          {"(12.30", nullptr},
          {"-12-", nullptr},
          {"12 EUR", nullptr}}},
        {"a decimal comma",
         true,
         {{"177,02", "177.02"},
          {"4.000,00", "4000.00"},
          {"-0,01", "-0.01"},
          {"1.234,5 \u20ac", "1234.50"},
          {"(1.234,56)", "-1234.56"},
          {"R$ 1.234,56", "1234.56"},
          {"US$-7,5", "-7.50"},
          {"7", "7.00"},
          {"1,234.5", nullptr},
          {"12.34", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "Id,Amount\n";
        std::string expected;
        int64_t losses = 0;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            content += std::to_string(i + 1) + ",\"" + c.cells[i].text + "\"\n";
            expected += std::to_string(i + 1) + "|" + (c.cells[i].value ? c.cells[i].value : "NULL") + "\n";
            if (!c.cells[i].value) ++losses;
        }
        CsvTableImport import = typedImport(content, 0, {{0, T::stringType}, {1, T::numeric}});
        for (CsvColumnImportSpec& spec : import.columns) {
            spec.decimals = 2;
            spec.decimalComma = spec.typeKey == "numeric" && c.decimalComma;
        }
        const ConversionCheck check = runCsvTableImport(manager_, import);
        EXPECT_EQ(rowsOf("SELECT Id, CAST(Amount AS VARCHAR) FROM main.fast ORDER BY rowid"), expected);
        EXPECT_EQ(check.total(), losses) << conversionCheckSummary(check);
    }
}

// The wizard proposes a decimal comma when the preview shows one, and the user's choice wins.
TEST_F(CsvTableImportTest, TheWizardProposesADecimalCommaFromThePreview) {
    struct Case {
        const char* what;
        std::string content;
        bool proposed;
    };
    const std::vector<Case> cases = {
        {"amounts with a decimal comma", "Konto;Betrag\nA;177,02\nB;4.000,00\nC;12\n", true},
        {"amounts with a decimal point", "Konto;Betrag\nA;177.02\nB;4,000.00\n", false},
        {"thousands alone read either way", "Konto;Betrag\nA;1.234\nB;12\n", false},
        {"one amount each way: no proposal", "Konto;Betrag\nA;177,02\nB;12.5\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvImportPreviewModel model;
        model.setSeparator(CsvSeparator::semicolon);
        const std::string path = (dir_ / "proposal.csv").string();
        writeFile(path, c.content);
        model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
        EXPECT_EQ(model.decimalComma(), c.proposed);
        model.setDecimalComma(!c.proposed);
        EXPECT_EQ(model.decimalComma(), !c.proposed);
    }
    // The proposal reaches the numeric columns of the wizard's import, and an Import Data task
    // keeps it in its fields and imports with it in a flow.
    const std::string path = (dir_ / "de.csv").string();
    writeFile(path, "Konto,Betrag\nA,\"177,02\"\nB,\"4.000,00\"\n");
    CsvImportPreviewModel wizard;
    wizard.setRawLines(readCsvFileHead(path, wizard.linesWanted()).lines);
    wizard.onColumnTypeChanged(1, CsvPreviewColumnType::numeric);
    wizard.onDecimalsChanged(1, 2);
    runCsvTableImport(manager_, {wizard.buildColumnImportSpecs(), wizard.columnImportSamples(), wizard.activeDelimiter(),
                                 path, 0, "fast", true, wizard.headers().size()});
    EXPECT_EQ(rowsOf("SELECT Konto, CAST(Betrag AS VARCHAR) FROM main.fast ORDER BY rowid"), "A|177.02\nB|4000.00\n");

    const std::vector<AclField> fields = wizard.buildTaskOutputFields();
    EXPECT_EQ(wizard.buildOutputFields()[1].aclFieldType, std::nullopt);  // an ACL project's layout is not marked
    CsvImportPreviewModel reopened;
    reopened.setDecimalComma(false);
    reopened.applySavedOutputFields(fields);
    EXPECT_TRUE(reopened.decimalComma());
    ASSERT_TRUE(runTaskImport(path, fields));
    EXPECT_EQ(rowsOf("SELECT Konto, CAST(Betrag AS VARCHAR) FROM main.flowed ORDER BY rowid"), "A|177.02\nB|4000.00\n");
}

// A column whose preview holds plain numbers is typed by DuckDB's reader; a thousands separator
// or a decimal comma further down the file is read by the text cast, never with its comma dropped.
TEST_F(CsvTableImportTest, ACommaPastThePreviewIsNeverDroppedFromANumber) {
    const std::string content = "Id,Amount,Memo\n" + ledgerRows(300, 250, "\"177,02\"") + "301,\"1,234.5\",x\n";
    const ConversionCheck check = runCsvTableImport(manager_, wizardImport("late.csv", content, CsvSeparator::comma));
    EXPECT_EQ(rowsOf("SELECT Amount FROM fast WHERE Id IN (249, 250, 251, 301) ORDER BY Id"),
              "249.9\nNULL\n251.1\n1234.5\n");
    EXPECT_EQ(conversionCheckSummary(check), "1 value did not convert:\nAmount: 1 became empty (row 250 \"177,02\")");
}

// Header names lose the spaces around them, no-break ones too; one inside a name stays.
TEST_F(CsvTableImportTest, HeaderNamesLoseThePaddingAroundThem) {
    const std::string content = "\u00a0Amount\u00a0, Id \u00a0,Net\u00a0Total\n1.5,7,2\n";
    const CsvTableImport import = wizardImport("pad.csv", content, CsvSeparator::comma);
    runCsvTableImport(manager_, import);
    EXPECT_EQ(rowsOf("SELECT column_name FROM information_schema.columns WHERE table_name = 'fast' ORDER BY ordinal_position"),
              "Amount\nId\nNet\u00a0Total\n");
}

// "<n>,<n * 7>" for rows 1..count, whole amounts, but for the rows given their own amount.
std::string wholeAmountRows(int count, const std::map<int, std::string>& odd) {
    std::string out;
    for (int r = 1; r <= count; ++r) {
        const auto found = odd.find(r);
        out += std::to_string(r) + "," + (found != odd.end() ? found->second : std::to_string(r * 7)) + "\n";
    }
    return out;
}

// "<n>,<mm>/<dd>/2024" with days up to 12 (they read either way), then rows given their own date.
std::string lowDayRows(int count, const std::map<int, std::string>& odd) {
    std::string out;
    for (int r = 1; r <= count; ++r) {
        const auto found = odd.find(r);
        const std::string date =
            std::string("0").append(std::to_string(r % 9 + 1)).append("/1").append(std::to_string(r % 3)).append("/2024");
        out += std::to_string(r) + "," + (found != odd.end() ? found->second : date) + "\n";
    }
    return out;
}

// The whole file is read against the chosen types before a table is made: a value past the rows
// the guesses read that the type would lose is named with its line and text, the import makes
// nothing and logs nothing, and the choice proposed keeps every value of the file.
TEST_F(CsvTableImportTest, TheWholeFileCheckNamesTheLossAndProposesTheChoiceThatKeepsEveryValue) {
    using Kind = CsvColumnFix::Kind;
    struct Case {
        const char* what;
        std::string content;
        int ignoreRows;
        std::function<void(CsvImportPreviewModel&)> choose;
        int64_t lost;
        int64_t row;  // the data rows counted from 1, as the report after the import counts them
        std::string text;
        Kind kind;
        int decimals;
        std::string format;  // the label of the proposed format
        std::string values;  // the second column of every row once the fix is taken, as text
    };
    const auto noChoice = [](CsvImportPreviewModel&) {};
    std::string rounded = "Id,Amount\n" + wholeAmountRows(5000, {{3000, "12.5"}, {4000, "-7.125"}});
    std::string roundedValues;
    for (int r = 1; r <= 5000; ++r)
        roundedValues += r == 3000 ? "12.500\n" : r == 4000 ? "-7.125\n" : std::to_string(r * 7) + ".000\n";
    std::string text = "Report\nId,Amount\n" + wholeAmountRows(4000, {{2500, "n/a"}});
    std::string textValues;
    for (int r = 1; r <= 4000; ++r) textValues += (r == 2500 ? std::string("n/a") : std::to_string(r * 7)) + "\n";
    std::string dates = "Id,Posted\n" + lowDayRows(3000, {{2600, "25/01/2024"}});
    std::string pounds = "Id,Amount\n";
    for (int r = 1; r <= 300; ++r)
        pounds += std::to_string(r) + "," + (r == 170 ? std::string("TBC") : r % 2 ? "\"\u00A323,705\"" : "\u00A3512") + "\n";
    const std::vector<Case> cases = {
        {"a rounded amount and a third decimal far past the rows read", rounded, 0, noChoice, 2, 3000, "12.5",
         Kind::decimals, 3, "", roundedValues},
        {"text among the amounts, under a title line", text, 1, noChoice, 1, 2500, "n/a", Kind::text, 0, "",
         textValues},
        {"a day past 12 in dates chosen month first", dates, 0,
         [](CsvImportPreviewModel& model) { model.onDateFormatChanged(1, TextDateFormat(TextDateFormat::usMdySlash)); }, 1, 2600,
         "25/01/2024", Kind::dateFormat, 0, "DD/MM/YYYY", ""},
        // The amounts keep their type: the one text among them is named before anything is made.
        {"one text among currency amounts", pounds, 0, noChoice, 1, 170, "TBC", Kind::text, 0, "", ""},
        {"digits past eighteen decimals", "Id,Rate\n1,0.5\n2,0.0024924282915890217\n3,-1.25\n", 0, noChoice, 1, 2,
         "0.0024924282915890217", Kind::text, 0, "", ""},
        // A code with a leading zero far past the rows read: a number would drop the zero.
        {"a code with a leading zero past the rows read", "Id,Code\n" + wholeAmountRows(4000, {{3500, "094001"}}), 0,
         noChoice, 1, 3500, "094001", Kind::text, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "whole.csv").string();
        writeFile(path, c.content);
        CsvImportPreviewModel model;
        model.setIgnoreRowsText(std::to_string(c.ignoreRows));
        model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
        c.choose(model);
        CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, c.ignoreRows,
                              "whole", true, model.headers().size()};
        manager_.execute("CREATE OR REPLACE TABLE main.whole AS SELECT 'kept' AS v");
        const std::string logRows = rowsOf("SELECT count(*) FROM qxj_meta.command_log");

        std::vector<CsvColumnContradiction> contradictions;
        EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
        ASSERT_EQ(contradictions.size(), 1u);
        const CsvColumnContradiction& found = contradictions.front();
        EXPECT_EQ(found.position, 2);
        EXPECT_EQ(found.lost, c.lost);
        EXPECT_EQ(found.row, c.row);
        EXPECT_EQ(found.text, c.text);
        EXPECT_EQ(found.fix.kind, c.kind);
        if (c.kind == Kind::decimals) { EXPECT_EQ(found.fix.decimals, c.decimals); }
        if (c.kind == Kind::dateFormat) {
            EXPECT_EQ(TextDateFormat::fromStorageId(found.fix.formatId)->label(), c.format);
        }
        // Nothing was made and nothing logged: the table of that name is as it was.
        EXPECT_EQ(tableText("whole"), "v|VARCHAR\nkept\n");
        EXPECT_EQ(rowsOf("SELECT count(*) FROM qxj_meta.command_log"), logRows);

        CsvColumnImportSpec& spec = import.columns[1];
        if (c.kind == Kind::decimals) spec.decimals = found.fix.decimals;
        if (c.kind == Kind::text) spec.typeKey = "string";
        if (c.kind == Kind::dateFormat) spec.dateFormatId = found.fix.formatId;
        contradictions.clear();
        EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
        EXPECT_TRUE(contradictions.empty());
        if (!c.values.empty()) {
            EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM whole ORDER BY rowid"), c.values);
        }
        if (c.kind == Kind::dateFormat) {
            EXPECT_EQ(rowsOf("SELECT CAST(Posted AS VARCHAR) FROM whole WHERE Id = 2600"), "2024-01-25\n");
            EXPECT_EQ(rowsOf("SELECT count(*) FROM whole WHERE Posted IS NULL"), "0\n");
        }
        EXPECT_EQ(rowsOf("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error'"), "0\n");
    }
}

// Each import leaves one row in the command log, with the rows of its table as the file holds
// them and what did not convert; a file that grew is counted again.
TEST_F(CsvTableImportTest, EachImportLogsOneRowWithTheRowsItMade) {
    const std::string path = (dir_ / "count.csv").string();
    const auto importOf = [&](int rows, const std::map<int, std::string>& odd) {
        writeFile(path, "Id,Amount\n" + wholeAmountRows(rows, odd));
        CsvImportPreviewModel model;
        model.setRawLines(readCsvFileHead(path, 3).lines);
        return CsvTableImport{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "counted",
                              true, model.headers().size()};
    };
    const auto lastRow = [&] {
        return rowsOf("SELECT status, rows_affected, result_summary FROM qxj_meta.command_log WHERE source = "
                      "'csv_import' ORDER BY log_id DESC LIMIT 1");
    };
    runCsvTableImport(manager_, importOf(40, {}));
    EXPECT_EQ(lastRow(), "success|40|Imported 40 rows into table \"counted\" from CSV\n");
    EXPECT_EQ(rowsOf("SELECT count(*) FROM counted"), "40\n");

    // The file grew, and row 1203 holds no number: imported anyway, still one row, no error row.
    runCsvTableImport(manager_, importOf(1250, {{1203, "n/a"}}));
    EXPECT_EQ(lastRow(), "success|1250|Imported 1250 rows into table \"counted\" from CSV. 1 value did not convert:\n"
                         "Amount: 1 became empty (row 1203 \"n/a\")\n");
    EXPECT_EQ(rowsOf("SELECT count(*) FROM counted"), "1250\n");
    EXPECT_EQ(rowsOf("SELECT status, count(*) FROM qxj_meta.command_log WHERE source = 'csv_import' GROUP BY ALL "
                     "ORDER BY 1"),
              "success|2\n");

    // A failed import is an error row of its own.
    std::filesystem::remove(path);
    CsvTableImport gone = importOf(3, {});
    std::filesystem::remove(path);
    EXPECT_ANY_THROW(runCsvTableImport(manager_, gone));
    EXPECT_EQ(rowsOf("SELECT status FROM qxj_meta.command_log WHERE source = 'csv_import' ORDER BY log_id DESC LIMIT 1"),
              "error\n");
}

// Numbers with more decimals than eight keep every one: the wizard proposes as many as the file
// holds, the table holds them exactly (never through a double), and the task's fields keep them,
// so its own statement types the column alike.
// A column of more than 8 decimals is DECIMAL(38, d): a digit cut past them is found however far
// down it lies (compared digit for digit, not as doubles), and a text that only pads with zeros
// loses nothing.
TEST_F(CsvTableImportTest, ADigitCutPastTwelveDecimalsIsCounted) {
    using T = CsvPreviewColumnType;
    CsvTableImport import =
        typedImport("Id,Rate\n1,1.0000000000000001\n2,0.5\n3,2.500000000000000000\n4,-7.1234567890123\n", 0,
                    {{0, T::stringType}, {1, T::numeric}});
    for (CsvColumnImportSpec& spec : import.columns) spec.decimals = 12;
    EXPECT_EQ(conversionCheckSummary(runCsvTableImport(manager_, import)),
              "2 values did not convert:\nRate: 2 were rounded (row 1 \"1.0000000000000001\", row 4 \"-7.1234567890123\")");
    EXPECT_EQ(rowsOf("SELECT CAST(Rate AS VARCHAR) FROM main.fast ORDER BY rowid"),
              "1.000000000000\n0.500000000000\n2.500000000000\n-7.123456789012\n");
    // Past the widest decimal's eighteen the exact reading rounds as the cast does: the text tells.
    import = typedImport("Id,Rate\n1,0.0024924282915890217\n2,0.5\n", 0, {{0, T::stringType}, {1, T::numeric}});
    for (CsvColumnImportSpec& spec : import.columns) spec.decimals = 18;
    EXPECT_EQ(conversionCheckSummary(runCsvTableImport(manager_, import)),
              "1 value did not convert:\nRate: 1 was rounded (row 1 \"0.0024924282915890217\")");
}

// What Python's decimal makes of each (text, decimals): the number rounded half away from zero.
std::string pythonRoundedDecimals(const std::vector<std::pair<std::string, int>>& values) {
    std::vector<std::string> args;
    for (const auto& [text, decimals] : values) {
        args.push_back(text);
        args.push_back(std::to_string(decimals));
    }
    return testing::pythonOutput(
        "import sys, decimal\ndecimal.getcontext().prec = 100\na = sys.argv[1:]\n"
        "for t, d in zip(a[::2], a[1::2]):\n"
        "    q = decimal.Decimal(t).quantize(decimal.Decimal(1).scaleb(-int(d)), rounding=decimal.ROUND_HALF_UP)\n"
        "    print(format(q + 0, 'f'))",
        args);
}

// A number written with an exponent arrives as its exact value rounded half away from zero (DuckDB's
// own cast rounds "9.579434990882874e-4" up to 0.01 at two decimals), whether the text is read as
// people write numbers or as the reader takes them.
TEST_F(CsvTableImportTest, ANumberWithAnExponentIsItsExactValueRounded) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"9.579434990882874e-4", 2}, {"1.5e-3", 2},   {"5.1e-4", 2},       {"-9e-4", 2},     {"6e-6", 4},
        {"95e-3", 0},                {"7e-20", 18},  {"9.579434990882874e-4", 18}, {"1.5e2", 2}, {"-1.25E+1", 1},
        {"12.34e-1", 1},             {"5e-3", 2},    {"-5e-3", 2},        {"1e-99999", 2},  {".5E3", 0},
        {"1.2345678901234567e3", 12}, {"0.000095e1", 5}, {"123456789012345678e-10", 12}, {"4.9999999e-1", 0},
    };
    std::string shapes;
    std::string raw;
    for (const auto& [text, decimals] : cases) {
        const std::string literal = duckDbSqlStringLiteral(text);
        shapes += rowsOf("SELECT CAST(" + duckDbStringColumnToDecimalExpr(literal, decimals) + " AS VARCHAR)");
        raw += rowsOf("SELECT CAST(TRY_CAST(" + duckDbExponentWrittenOutExpr(literal) + " AS " +
                      duckDbCsvDecimalType(decimals) + ") AS VARCHAR)");
    }
    const std::string python = pythonRoundedDecimals(cases);
    ASSERT_FALSE(python.empty());
    EXPECT_EQ(shapes, python);
    EXPECT_EQ(raw, python);
    // Text that is no number stays none; a number without an exponent is passed on as it is.
    for (const char* text : {"e5", ".e5", "1e", "abc", "1.5"}) {
        EXPECT_EQ(rowsOf("SELECT " + duckDbExponentWrittenOutExpr(duckDbSqlStringLiteral(text))), std::string(text) + "\n");
    }
}

// The amounts of a file written with exponents: the whole-file check names each value its decimals
// round, and the wizard's import, and a task's run in either stored form, store what Python's
// decimal makes of them and count each.
TEST_F(CsvTableImportTest, ExponentAmountsAreRoundedAsWrittenAndCountedOnEveryRoad) {
    using T = CsvPreviewColumnType;
    const std::string content = "Id,Amount\n1,1.5e-3\n2,0.004\n3,9.579434990882874e-4\n4,2.5E1\n5,-6.25e-1\n";
    const std::vector<std::pair<std::string, int>> amounts = {
        {"1.5e-3", 2}, {"0.004", 2}, {"9.579434990882874e-4", 2}, {"2.5E1", 2}, {"-6.25e-1", 2}};
    const std::string expected = pythonRoundedDecimals(amounts);
    const std::string path = (dir_ / "typed.csv").string();
    writeFile(path, content);
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    model.onColumnTypeChanged(0, T::stringType);
    model.onColumnTypeChanged(1, T::numeric);
    model.onDecimalsChanged(1, 2);
    CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "fast", true,
                          model.headers().size()};
    ASSERT_EQ(import.columns[1].decimals, 2);
    std::vector<CsvColumnContradiction> contradictions;
    EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
    ASSERT_EQ(contradictions.size(), 1u);
    EXPECT_EQ(contradictions[0].lost, 4);
    EXPECT_TRUE(contradictions[0].rounded);
    const std::string summary = conversionCheckSummary(runCsvTableImport(manager_, import));
    EXPECT_NE(summary.find("Amount: 4 were rounded (row 1 \"1.5e-3\", row 2 \"0.004\", row 3 \"9.579434990882874e-4\""),
              std::string::npos)
        << summary;
    EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.fast ORDER BY rowid"), expected);

    // A task as the wizard saves it, and in the Parts' form (no marks the wizard adds).
    for (const bool wizard : {true, false}) {
        SCOPED_TRACE(wizard ? "the wizard's task" : "the task's own form");
        const std::vector<AclField> fields =
            wizard ? model.buildTaskOutputFields()
                   : std::vector<AclField>{AclField("Id", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)};
        ASSERT_TRUE(runTaskImport(path, fields));
        EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.flowed ORDER BY rowid"), expected);
    }
}

// The corpus file whose rates change after row 1000 to one written with an exponent (row 1206):
// at 18 decimals the whole-file check names all three values it rounds.
TEST_F(CsvTableImportTest, TheWholeFileCheckCountsARoundedRateWrittenWithAnExponent) {
    const std::filesystem::path corpus = testing::corpusFolder() / "csv" / "readr_challenge_types_change_after_row_1000.csv";
    std::error_code error;
    if (!std::filesystem::is_regular_file(corpus, error)) GTEST_SKIP() << "no corpus file " << corpus;
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(corpus.string(), model.linesWanted()).lines);
    CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", corpus.string(), 0,
                          "challenge", true, model.headers().size()};
    ASSERT_EQ(import.columns[0].typeKey, "numeric");
    import.columns[0].decimals = 18;
    const std::string python = testing::pythonOutput(
        "import csv, sys, decimal\ndecimal.getcontext().prec = 100\nn = 0\nfirst = 0\n"
        "for i, row in enumerate(csv.DictReader(open(sys.argv[1], newline='')), 1):\n"
        "    v = decimal.Decimal(row['x'])\n"
        "    if v != v.quantize(decimal.Decimal(1).scaleb(-18), rounding=decimal.ROUND_HALF_UP):\n"
        "        n += 1\n        print(i, row['x'])\n"
        "print(n)",
        {corpus.string()});
    const std::vector<CsvColumnContradiction> found = checkCsvFileAgainstColumnsInMemory(import);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::to_string(found[0].lost) + "\n", python.substr(python.rfind('\n', python.size() - 2) + 1));
    EXPECT_NE(python.find("1206 9.579434990882874e-4\n"), std::string::npos) << python;
    EXPECT_EQ(found[0].lost, 3);
}

// A layout that asks for a four-digit year reads no two-digit one, in the preview and in the
// import alike: "2/8/15" chosen as MM/DD/YYYY is named by the whole-file check with MM/DD/YY
// offered, and read as 2015 once that is taken.
TEST_F(CsvTableImportTest, AFourDigitYearLayoutReadsNoTwoDigitYear) {
    using F = TextDateFormat;
    const struct {
        F format;
        const char* text;
        const char* date;  // "NULL": not read
    } cells[] = {
        {F::usMdySlash, "2/8/15", "NULL"},       {F::usMdySlash, "2/8/015", "NULL"},
        {F::usMdySlash, "2/8/2015", "2015-02-08"}, {F::usMdySlash, "12/31/0999", "0999-12-31"},
        {F::usMdySlash2, "2/8/15", "2015-02-08"}, {F::euDmySlash, "8/2/15", "NULL"},
        {F::euDmyDash, "8-2-15", "NULL"},         {F::usMdyDash, "2-8-2015", "2015-02-08"},
        {F::isoYmd, "15-02-08", "NULL"},          {F::isoYmd, "2015-02-08", "2015-02-08"},
        {F::ymdCompact, "20150208", "2015-02-08"}, {F::mdyCompact, "02082015", "2015-02-08"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.format.label() + " " + c.text);
        EXPECT_EQ(rowsOf("SELECT coalesce(CAST(" + duckDbStringColumnToDateExpr(duckDbSqlStringLiteral(c.text), c.format) +
                         " AS VARCHAR), 'NULL')"),
                  std::string(c.date) + "\n");
        EXPECT_EQ(parseTextToIsoDate(c.text, c.format).value_or("NULL"), c.date);
    }

    const std::filesystem::path corpus = testing::corpusFolder() / "csv" / "csv2ofx_creditunion_cr_only_utf8.csv";
    std::error_code error;
    if (!std::filesystem::is_regular_file(corpus, error)) GTEST_SKIP() << "no corpus file " << corpus;
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(corpus.string(), model.linesWanted()).lines);
    model.onColumnTypeChanged(1, CsvPreviewColumnType::date);
    model.onDateFormatChanged(1, F(F::usMdySlash));
    CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", corpus.string(), 0,
                          "credits", true, model.headers().size()};
    std::vector<CsvColumnContradiction> contradictions;
    EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
    ASSERT_EQ(contradictions.size(), 1u);
    const CsvColumnContradiction& found = contradictions.front();
    EXPECT_EQ(found.position, 2);
    EXPECT_EQ(found.lost, 8);
    EXPECT_EQ(found.row, 1);
    EXPECT_EQ(found.text, "2/8/15");
    ASSERT_EQ(found.fix.kind, CsvColumnFix::Kind::dateFormat);
    EXPECT_EQ(TextDateFormat::fromStorageId(found.fix.formatId)->label(), "MM/DD/YY");
    import.columns[1].dateFormatId = found.fix.formatId;
    contradictions.clear();
    EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
    EXPECT_TRUE(contradictions.empty());
    const std::string python = testing::pythonOutput(
        "import csv, sys, datetime\nfor r in csv.DictReader(open(sys.argv[1], newline='')):\n"
        "    print(datetime.datetime.strptime(r['Date'], '%m/%d/%y').date())",
        {corpus.string()});
    EXPECT_EQ(rowsOf("SELECT CAST(#2 AS VARCHAR) FROM credits ORDER BY rowid"), python);
}

TEST_F(CsvTableImportTest, DecimalsBeyondEightAreKeptAsTheFileWritesThem) {
    const std::string path = (dir_ / "rates.csv").string();
    writeFile(path, "Id,Rate\n1,0.00370900364733045\n2,12.5\n3,-1234567890.123456789\n4,\n");
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    ASSERT_EQ(model.resolvedColumnType(1), CsvPreviewColumnType::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 17);
    const CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "rates",
                                true, model.headers().size()};
    std::vector<CsvColumnContradiction> contradictions;
    EXPECT_TRUE(runCsvTableImport(manager_, import, &contradictions).empty());
    EXPECT_TRUE(contradictions.empty());
    EXPECT_EQ(rowsOf("SELECT data_type FROM information_schema.columns WHERE table_name = 'rates' AND column_name = 'Rate'"),
              "DECIMAL(38,17)\n");
    EXPECT_EQ(rowsOf("SELECT CAST(Rate AS VARCHAR) FROM rates ORDER BY rowid"),
              "0.00370900364733045\n12.50000000000000000\n-1234567890.12345678900000000\nNULL\n");
    const std::vector<AclField> fields = model.buildTaskOutputFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].decimals, std::optional<int>(17));
    ASSERT_TRUE(runTaskImport(path, fields));
    EXPECT_EQ(rowsOf("SELECT CAST(Rate AS VARCHAR) FROM main.flowed ORDER BY rowid"),
              rowsOf("SELECT CAST(Rate AS VARCHAR) FROM rates ORDER BY rowid"));

    // Eight decimals and fewer keep their narrower type.
    EXPECT_EQ(duckDbCsvDecimalType(8), "DECIMAL(18, 8)");
    EXPECT_EQ(duckDbCsvDecimalType(25), "DECIMAL(38, 18)");
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// Python's csv module's reading of a file in its encoding: the records from `skip` on, joined as
// the table's rows print.
std::string pythonCsvRows(const std::string& path, const std::string& encoding, char delimiter, int skip) {
    return testing::pythonOutput("import csv, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], encoding=sys.argv[2], newline=\"\"), "
                                 "delimiter=sys.argv[3]))\n"
                                 "for r in rows[int(sys.argv[4]):]: print(\"|\".join(r))",
                                 {path, encoding, std::string(1, delimiter), std::to_string(skip)});
}

// The wizard's layout guess and proposals over small files, then the import they make: every
// record is Python's reading of the file. Each fault a row: a one-column Latin-1 file of codes
// without a header, date-times written DD-MM-YYYY HH:mm:ss, a headerless bank export whose
// dates have two-digit years, and codes with leading zeros among plain numbers. Run twice, the
// file changed.
TEST_F(CsvTableImportTest, TheGuessedLayoutImportsEveryRecordAsTheFileHoldsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> contents;  // per run, in the file's encoding
        std::string encoding;               // Python's name for it
        bool header;
        CsvPreviewColumnType lastType;
        std::string format;  // the proposed date-time format's label, when the last column is one
        std::string query;
    };
    const std::vector<Case> cases = {
        {"one Latin-1 column of codes, no header",
         {"K\xD6-101\nK\xD6-102\nK\xC4-203\n", "\xC4\xD6-900\nK\xD6-101\n\xDC\xDC-001\nK\xC4-203\n"},
         "latin-1", false, CsvPreviewColumnType::stringType, "", "SELECT * FROM fast ORDER BY rowid"},
        {"date-times written DD-MM-YYYY HH:mm:ss",
         {"Id;Stamp\n1;31-01-2024 10:15:30\n2;01-02-2024 23:59:59\n", "Id;Stamp\n7;29-02-2024 00:00:01\n8;13-12-2023 08:05:00\n"},
         "utf-8", true, CsvPreviewColumnType::dateTime, "DD-MM-YYYY HH:mm:ss",
         "SELECT Id, strftime(Stamp, '%d-%m-%Y %H:%M:%S') FROM fast ORDER BY rowid"},
        {"a headerless export of two-digit-year dates and amounts",
         {"6/12/15,Transfer from Checking,Account Transfer,1000.50,debit,Checking\n"
          "6/12/15,Transfer from Savings,Account Transfer,1500.25,debit,Savings\n"
          "6/13/15,Transfer to Savings,Account Transfer,2000.75,credit,Savings\n",
          "2/20/19,Shell,Fuel,-63.89,debit,Checking\n1/5/19,Steam,Games,-25.10,debit,Card\n"},
         "utf-8", false, CsvPreviewColumnType::stringType, "",
         // The year back as the file writes it, only from a date of this century.
         "SELECT strftime(\"Column 1\", '%-m/%-d/') || CAST(year(\"Column 1\") - 2000 AS VARCHAR), \"Column 2\", "
         "\"Column 3\", \"Column 4\", \"Column 5\", \"Column 6\" FROM fast ORDER BY rowid"},
        {"codes with leading zeros among plain numbers",
         {"Name,Code\nAlabama,01\nAlaska,02\nIowa,19\nWyoming,56\n", "Town,Code\nAgli\xC3\xA8,094001\nBra,104\n"},
         "utf-8", true, CsvPreviewColumnType::stringType, "", "SELECT * FROM fast ORDER BY rowid"},
    };
    for (const Case& c : cases) {
        for (const std::string& content : c.contents) {
            SCOPED_TRACE(std::string(c.what) + ": " + content);
            const std::string path = (dir_ / "guess.csv").string();
            writeFile(path, content);
            const CsvFileHead head = readCsvFileHead(path, 50);
            const CsvLayoutGuess guess = guessCsvLayout(head.lines, 0);
            EXPECT_EQ(guess.header, c.header);
            CsvImportPreviewModel model;
            if (guess.separator) model.setSeparator(*guess.separator);
            model.setFirstLineIsHeader(guess.header);
            model.setRawLines(head.lines);
            const std::size_t last = model.headers().size() - 1;
            EXPECT_EQ(model.resolvedColumnType(last), c.lastType);
            if (!c.format.empty()) {
                EXPECT_EQ(model.resolvedDateTimeFormat(last).label(), c.format);
            }
            CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(),
                                  path, 0, "fast", model.firstLineIsHeader(), model.headers().size()};
            EXPECT_TRUE(runCsvTableImport(manager_, import).empty());
            std::string table = rowsOf(c.query);
            EXPECT_EQ(table, pythonCsvRows(path, c.encoding, model.activeDelimiter()[0], c.header ? 1 : 0));
        }
    }
}



// A date-time written with an offset from UTC keeps its instant, in UTC, whatever the session's
// zone, and the import says so without calling it a loss; one without an offset reads as before,
// and a date column is untouched. Compared with Python's reading of the same texts; a replay of
// the logged statement gives the same table.
TEST_F(CsvTableImportTest, ADateTimeWrittenWithAnOffsetKeepsItsInstantInUtc) {
    using T = CsvPreviewColumnType;
    struct Case {
        const char* what;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"two hours east", "2020-01-31T10:00:00+02:00"},
        {"Z", "2020-01-31T10:00:00Z"},
        {"five hours west, into the next day", "2020-01-31T22:00:00-05:00"},
        {"no offset: the clock time as written", "2020-01-31T10:00:00"},
        {"a fraction with an offset", "2020-01-31T23:30:00.250-05:00"},
        {"no colon in the offset", "2020-01-31T10:00:00+0530"},
        {"a blank", ""},
    };
    std::string content = "Id,When,Day\n";
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        content += std::to_string(i + 1) + "," + cases[i].text + ",2020-01-31\n";
        texts.push_back(cases[i].text);
    }
    const std::string program =
        "import sys\nfrom datetime import datetime, timezone\n"
        "for t in sys.argv[1:]:\n"
        "    if not t: print('NULL'); continue\n"
        "    d = datetime.fromisoformat(t.replace('Z', '+00:00'))\n"
        "    if d.tzinfo: d = d.astimezone(timezone.utc).replace(tzinfo=None)\n"
        "    print(d.strftime('%Y-%m-%d %H:%M:%S.%f'))\n";
    const std::string expected = testing::pythonOutput(program, texts);
    ASSERT_FALSE(expected.empty());
    // The session's zone plays no part.
    manager_.execute("SET TimeZone = 'Asia/Kolkata'");
    const ConversionCheck check = runCsvTableImport(manager_, typedImport(content, 0, {{1, T::dateTime}, {2, T::date}}));
    const std::string when = "SELECT coalesce(strftime(\"When\", '%Y-%m-%d %H:%M:%S.%f'), 'NULL') FROM main.fast ORDER BY Id";
    EXPECT_EQ(rowsOf(when), expected);
    EXPECT_EQ(rowsOf("SELECT DISTINCT CAST(Day AS VARCHAR) || ' ' || typeof(Day) FROM main.fast"), "2020-01-31 DATE\n");
    const std::string note =
        "When: 5 date-times written with an offset from UTC stored as UTC (row 1 \"2020-01-31T10:00:00+02:00\")";
    EXPECT_EQ(conversionCheckSummary(check), note);
    EXPECT_EQ(check.total(), 0);
    EXPECT_TRUE(check.warnings().empty());
    EXPECT_EQ(rowsOf("SELECT result_summary FROM qxj_meta.command_log WHERE source = 'csv_import' ORDER BY log_id DESC "
                     "LIMIT 1"),
              "Imported 7 rows into table \"fast\" from CSV. " + note + "\n");

    const std::string logged =
        rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' ORDER BY log_id DESC LIMIT 1");
    manager_.execute("DROP TABLE main.fast");
    manager_.execute(logged);
    EXPECT_EQ(rowsOf(when), expected);

    // Past the preview, an offset value is kept and noted alike, at its own row.
    std::string longer = "Id,When\n";
    for (int r = 1; r <= 1500; ++r) longer += std::to_string(r) + ",2021-06-01 08:15:00\n";
    longer += "1501,2021-06-01 08:15:00-07:00\n";
    const ConversionCheck late = runCsvTableImport(manager_, typedImport(longer, 0, {{1, T::dateTime}}));
    EXPECT_EQ(conversionCheckSummary(late),
              "When: 1 date-time written with an offset from UTC stored as UTC (row 1501 \"2021-06-01 08:15:00-07:00\")");
    EXPECT_EQ(rowsOf("SELECT CAST(\"When\" AS VARCHAR) FROM main.fast WHERE Id IN (1, 1501) ORDER BY Id"),
              "2021-06-01 08:15:00\n2021-06-01 15:15:00\n");
}

// A CSV Import Data task of a date-time column types the values as the wizard's import does.
TEST_F(CsvTableImportTest, ATaskRunKeepsTheInstantOfADateTimeWrittenWithAnOffset) {
    using T = CsvPreviewColumnType;
    const std::string path = (dir_ / "stamps.csv").string();
    writeFile(path, "Id,When\n1,2020-01-31T10:00:00+02:00\n2,2020-01-31T10:00:00Z\n3,2020-01-31T10:00:00-05:00\n"
                    "4,2020-01-31T10:00:00\n");
    CsvImportPreviewModel wizard;
    wizard.setRawLines(readCsvFileHead(path, wizard.linesWanted()).lines);
    wizard.onColumnTypeChanged(1, T::dateTime);
    ASSERT_TRUE(runTaskImport(path, wizard.buildTaskOutputFields()));
    EXPECT_EQ(rowsOf("SELECT CAST(\"When\" AS VARCHAR) FROM main.flowed ORDER BY rowid"),
              "2020-01-31 08:00:00\n2020-01-31 10:00:00\n2020-01-31 15:00:00\n2020-01-31 10:00:00\n");
}
}  // namespace
}  // namespace fernhollow
