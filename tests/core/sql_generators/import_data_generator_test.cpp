/*
 * Checks the SQL text generated for import tasks from CSV, Parquet, Print Report, Excel and JSON
 * sources, without running it. importTask builds one task, generate hands it to the generator as a
 * flow of its own, and the result is compared in full, from a fixed point onwards, or by
 * fragments. The fixture supplies real paths, because a missing source file stops generation. The
 * tests outside the fixture cover imports that leave only comments in the script, where no line
 * may become a live command or look like a step marker.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/generator_text.h"
#include "generator_test_support.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::makeTask;

// The task passed in is the element inside the list, not the caller's object, so both arguments
// describe the same task. At level "high" the text also ends with a list of field definitions.
std::string generate(const AnalyticsTaskModel& task, const std::string& level = "medium") {
    const std::vector<AnalyticsTaskModel> tasks = {task};
    return SqlGenerator::_generateTaskCode(tasks[0], nullptr, tasks, level, "");
}

// makeTask takes no fields, so they are set afterwards. With an empty outputName, the table is
// named after the source file.
AnalyticsTaskModel importTask(const std::string& inputData, const std::string& outputName = "",
                              std::vector<AclField> fields = {}) {
    AnalyticsTaskModel task = makeTask({"I", TaskType::importData, inputData, {}, 0, 0, "Task001", outputName});
    task.availableFields = std::move(fields);
    return task;
}

// Each test gets its own folder and files, so one that adds files cannot affect another.
class ImportDataGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name starts with a digit and has a space in it, so the table named after it is only
        // valid SQL when quoted.
        csv_ = (dir_ / "2024 ledger.csv").string();
        parquet_ = (dir_ / "sales.parquet").string();
        testing::writeFile(csv_, "Id,Amount\n1,10\n");
        // The content is not Parquet. Generation needs the path to exist but must take nothing
        // from inside, so an attempt to read it here would show up as a failure.
        testing::writeFile(parquet_, "not read while generating");
    }
    testing::TempDir dir_;
    std::string csv_;
    std::string parquet_;
};

TEST_F(ImportDataGeneratorTest, CsvStatements) {
    struct Case {
        const char* label;
        AnalyticsTaskModel task;
        std::string level;
        std::string expectedTail;  // after the "-- Reading CSV file" line
    };
    // Built with the same helper functions as the generator, so the long expectation below pins
    // how the pieces are put together, while the text of each helper's expression is not spelled
    // out here.
    const std::string exactOfText = "TRY_CAST(" + duckDbWrittenNumberTextExpr("\"fh_text_1\"") + " AS DECIMAL(38, 18))";
    // The fields' columns, in another order: found by their header, read by place (the reader told
    // the whole layout, the column not read under a filler name).
    const std::string threeColumns = (dir_ / "2024 ledger" / "2024 ledger.csv").string();
    std::filesystem::create_directories(dir_ / "2024 ledger");
    testing::writeFile(threeColumns, "Id,Amount,Skip\n1,10,x\n");
    // In the second case the input holds a backslash and a t, the SQL a real tab, and ignoreRows=2
    // becomes skip=2. In the third, the select list follows the fields (Amount, Id) and the
    // columns list follows the file (Id, Amount, then unnamed_3 for Skip). If Amount comes out
    // null for the text "abc", fh_lost_1 holds "abc" and the row is staged with fh_nulled true; a
    // blank text leaves it null and is not staged. The stage table reads fh_lost_1, so the column
    // can be dropped only afterwards.
    const std::vector<Case> cases = {
        {"no fields: DuckDB detects the columns, table named after the file", importTask(csv_), "medium",
         "CREATE OR REPLACE TABLE main.\"2024 ledger\" AS SELECT * FROM read_csv_auto('" + csv_ +
             "', delim=',', header=true);\n"},
        {"no fields at high detail", importTask("CSV|" + csv_ + "|\\t|ignoreRows=2", "Ledger"), "high",
         "CREATE OR REPLACE TABLE main.\"Ledger\" AS SELECT * FROM read_csv_auto('" + csv_ +
             "', delim='\t', header=true, skip=2);\n\n-- Field definitions from CSV:\n"
             "--   Fields will be auto-detected by DuckDB\n"},
        {"typed fields, an ignored one left out: the text a cast lost is set aside for the conversion check",
         importTask(threeColumns, "",
                    {AclField("Amount", "Numeric", 1, 12, 2), AclField("Id", "Character", 13, 5),
                     AclField("Skip", "Ignore", 18, 3)}),
         "high",
         "CREATE OR REPLACE TABLE main.\"2024 ledger\" AS\nSELECT\n  \"Amount\",\n  \"Id\",\n"
         "  CASE WHEN \"Amount\" IS NULL THEN CASE WHEN trim(\"fh_text_1\") <> '' THEN \"fh_text_1\" END WHEN " +
             duckDbWrittenNumberMayBeRoundedExpr("\"fh_text_1\"", 2) + " AND \"Amount\" IS NOT NULL AND ((" + exactOfText +
             ") IS DISTINCT FROM \"Amount\" AND (" + exactOfText + ") IS NOT NULL OR (CASE WHEN regexp_matches(\"fh_text_1\", "
             "'[eE]') THEN regexp_matches(" + duckDbWrittenNumberTextExpr("\"fh_text_1\"") + ", '\\.[0-9]{18}[0-9]*[1-9]') "
             "ELSE regexp_matches(\"fh_text_1\", '\\.[0-9]{18}[0-9]*[1-9]') END)) THEN \"fh_text_1\" WHEN " +
             duckDbZeroPaddedCodeExpr("\"fh_text_1\"") + " THEN \"fh_text_1\" END AS \"fh_lost_1\"\n"
         "FROM (SELECT\n"
         "  " + duckDbStringColumnToDecimalExpr("\"Amount\"", 2) + " AS \"Amount\",\n"
         "  CAST(\"Id\" AS VARCHAR) AS \"Id\",\n  \"Amount\" AS \"fh_text_1\"\nFROM read_csv('" + csv_ +
             "', delim=',', header=true, all_varchar=true, quote='\"', escape='\"', auto_detect=false, "
             "columns={'Id': 'VARCHAR', 'Amount': 'VARCHAR', 'unnamed_3': 'VARCHAR'}));\n"
         "CREATE OR REPLACE TEMP TABLE temp.\"fh_csv_stage_2024 ledger\" AS\n"
         "SELECT 1 AS fh_order, 'Amount' AS fh_column, rowid + 1 AS fh_row, \"fh_lost_1\" AS fh_text, \"Amount\" IS NULL "
         "AS fh_nulled FROM main.\"2024 ledger\" WHERE \"fh_lost_1\" IS NOT NULL;\n"
         "ALTER TABLE main.\"2024 ledger\" DROP COLUMN \"fh_lost_1\";\n\n"
         "-- Field definitions from CSV:\n"
             "--   Amount: Numeric (12, 2 decimals)\n--   Id: Character (5 chars)\n--   Skip: Ignore (not imported)\n"},
    };
    for (const Case& c : cases) {
        const std::string text = generate(c.task, c.level);
        const std::string reading = "-- Reading CSV file: ";
        const std::size_t at = text.find(reading);
        ASSERT_NE(at, std::string::npos) << c.label << "\n" << text;
        // Moves past the whole reading line, so the comparison starts with the first statement.
        // The lines before it are not checked here.
        const std::size_t tail = text.find('\n', at) + 1;
        // The third case reads from the subfolder while its expectation is written with csv_, so
        // the path is swapped before comparing. The other two do not contain that path and stay as
        // they are.
        EXPECT_EQ(gentext::replaceAll(text.substr(tail), threeColumns, csv_), c.expectedTail) << c.label;
    }
}

TEST_F(ImportDataGeneratorTest, FailuresStopGeneration) {
    const std::string missing = (dir_ / "gone.csv").string();
    const std::string missingParquet = (dir_ / "gone.parquet").string();
    const std::string oneColumn = (dir_ / "a.csv").string();
    // The file exists, so a message about a missing file cannot take the place of the one about
    // ignored columns.
    testing::writeFile(oneColumn, "A\nx\n");
    struct Case {
        const char* label;
        AnalyticsTaskModel task;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing CSV", importTask(missing), "CSV file does not exist: " + missing + "\nPlease ensure the file is available."},
        {"missing Parquet", importTask("PARQUET|" + missingParquet),
         "Parquet file does not exist: " + missingParquet + "\nPlease ensure the file is available."},
        {"CSV fields all ignored", importTask(oneColumn, "", {AclField("A", "Ignore", 1, 1)}),
         "CSV import has no columns to import (all columns are Ignore)."},
        {"Parquet fields all ignored", importTask("PARQUET|" + parquet_, "", {AclField("A", "Ignore", 1, 1)}),
         "Parquet import has no columns to import (all columns are Ignore)."},
    };
    for (const Case& c : cases) {
        // Caught by hand so that the whole message can be compared. An exception of another type
        // is not caught here and fails the test.
        try {
            generate(c.task);
            ADD_FAILURE() << c.label << ": no error";
        } catch (const SqlGenerationException& error) {
            EXPECT_EQ(error.what(), c.message) << c.label;
        }
    }
}

TEST_F(ImportDataGeneratorTest, ParquetKeepsTheFileTypeWhereAsked) {
    // The mark makes the column pass through without a cast and show as "As file" in the
    // definitions, although the field itself says Numeric. Vendor has no mark and is cast to
    // VARCHAR.
    AclField kept("Amount", "Numeric", 1, 10, 2, std::string("parquet_keep:DECIMAL(18,2)"));
    const std::string text =
        generate(importTask("PARQUET|" + parquet_, "", {kept, AclField("Vendor", "Character", 11, 20)}), "high");
    // The whole text is compared, which also fixes the order: the guard on the expected columns is
    // a statement of its own and comes before the table is created.
    EXPECT_EQ(text, "-- Task: Task001 - Importing Parquet from " + parquet_ + "\n-- Reading Parquet file: " + parquet_ +
                        "\n" + buildParquetColumnsGuardSql({"Amount", "Vendor"}, parquet_, parquet_, "sales") +
                        ";\nCREATE OR REPLACE TABLE main.\"sales\" AS\nSELECT\n  \"Amount\" AS \"Amount\",\n"
                        "  CAST(\"Vendor\" AS VARCHAR) AS \"Vendor\"\nFROM read_parquet('" + parquet_ +
                        "');\n\n-- Field definitions from Parquet:\n--   Amount: As file\n--   Vendor: Character\n");
}

// A canvas task hands on only what it imports; the import itself still reads the column the
// wizard was told to skip, and leaves it out of the table.
TEST_F(ImportDataGeneratorTest, AParquetColumnTheWizardSkippedStaysOutOfTheTable) {
    AnalyticsTask canvas("I", "Import Data", "", 0, "Task001", Point{});
    canvas.inputData = "PARQUET|" + parquet_;
    canvas.outputFieldList = {AclField("Vendor", "Keep", 1, 0, std::nullopt, std::string("parquet_keep:VARCHAR")),
                              AclField("Country", "Ignore", 2, 0, std::nullopt, std::string("parquet_ignore")),
                              AclField("Spend", "Keep", 3, 0, std::nullopt, std::string("parquet_keep:DOUBLE"))};
    const AnalyticsTaskModel task = AnalyticsTaskModel::fromCanvasTask(canvas, {});
    // Country is marked Ignore, so two of the three fields are handed on.
    EXPECT_EQ(task.availableFields.size(), 2u);
    const std::string text = generate(task);
    // Starts at the CREATE statement, so whatever comes before it is left unchecked. Were the
    // statement absent, substr would throw std::out_of_range and the test would fail.
    EXPECT_EQ(text.substr(text.find("CREATE OR REPLACE TABLE")),
              "CREATE OR REPLACE TABLE main.\"sales\" AS\nSELECT\n  \"Vendor\" AS \"Vendor\",\n  \"Spend\" AS \"Spend\"\n"
              "FROM read_parquet('" + parquet_ + "');\n");
}

TEST_F(ImportDataGeneratorTest, ParquetDateFieldsConvertWithTheFormatTheWizardShowed) {
    // The mark selects day before month: under '%d/%m/%Y' the text 03/04/2024 is 3 April. The
    // second field's mark puts the month first and adds a time. Only these fragments are looked
    // for, not the full statement.
    const AclField posted("Posted", "Date", 1, 0, std::nullopt, parquetDateFieldMark("eu_dmy_slash"));
    const AclField stamp("Stamp", "Datetime", 2, 0, std::nullopt, parquetDateTimeFieldMark("us_mdy_datetime"));
    const std::string text = generate(importTask("PARQUET|" + parquet_, "", {posted, stamp}));
    EXPECT_NE(text.find("try_strptime(trim(\"Posted\"), '%d/%m/%Y')"), std::string::npos) << text;
    EXPECT_NE(text.find("'%m/%d/%Y %H:%M:%S'"), std::string::npos) << text;
}

// The runner imports these before the script; a live command would import them again.
TEST(ImportDataGenerator, PrintReportAndWizardImportsAreOnlyComments) {
    // The table in the expected comment is "Sales", taken from toTable in the JSON, and not the
    // task's output name Task001. Of the saved settings only fromFile appears in the commented
    // config; formatVersion, toTable and toFil are left out of it.
    AnalyticsTaskModel report = importTask("PRINT_REPORT", "Task001");
    report.printReportJson =
        R"({"formatVersion":2,"import":{"fromFile":"a.txt","toTable":"Sales","toFil":"C:/ACL/Sales.FIL"}})";
    EXPECT_EQ(generate(report),
              "-- Import Data (Print Report) - app-interpreted command\n"
              "-- IMPORT PRINT REPORT INTO \"Sales\" FROM CONFIG '{\n--   \"import\": {\n--     \"fromFile\": \"a.txt\"\n"
              "--   }\n-- }';\n");

    AnalyticsTaskModel excel = importTask("EXCEL", "Task001");
    // The \n in the raw string is a JSON escape, so the parsed table name has a real line break
    // followed by text shaped like a step marker. In the output the break becomes a space and the
    // last of the eleven dashes an underscore, which keeps the name on one line and stops it from
    // reading as a marker.
    excel.excelImportJson = R"({"filePath":"b.xlsx","tableName":"Ledger\n-- ----------- Step 9 -- Evil -- x"})";
    const std::string text = generate(excel);
    for (const std::string& line : testing::splitLinesForTest(text)) {
        // rfind with position 0 tests only the start of the line, so this demands that each line
        // is a comment.
        EXPECT_EQ(line.rfind("--", 0), 0u) << line;
        EXPECT_FALSE(looksLikeStepMarker(line)) << line;
    }
    EXPECT_NE(text.find("-- Import Data (Excel): \"Ledger -- ----------_ Step 9 -- Evil -- x\"\n"
                        "-- Executed app-side before script execution. SQL-style representation:\n"),
              std::string::npos)
        << text;

    AnalyticsTaskModel blank = importTask("EXCEL");
    // Two spaces count as no saved import at all, so the text falls back to the notice that
    // nothing was specified.
    blank.excelImportJson = "  ";
    EXPECT_EQ(generate(blank), "-- No CSV file specified (Excel/Print Report import not generated)\n");

    AnalyticsTaskModel broken = importTask("JSON", "Out");
    // JSON that cannot be parsed does not stop generation: the comment is still written, with the
    // task's output name.
    broken.jsonImportJson = "[not json";
    EXPECT_EQ(generate(broken),
              "-- Import Data (JSON): \"Out\"\n"
              "-- Import is executed by the app from saved wizard JSON before the rest of the script runs.\n");
}

TEST(ImportDataGenerator, PrintReportJsonCannotForgeAMarkerLine) {
    AnalyticsTaskModel report = importTask("PRINT_REPORT");
    report.printReportJson = R"({"import":{"fromFile":"-- ----------- Step 2 -- Evil -- TaskType.python ---"}})";
    const std::string text = generate(report);
    for (const std::string& line : testing::splitLinesForTest(text)) EXPECT_FALSE(looksLikeStepMarker(line)) << line;
    std::string uncommented;
    // Takes the "-- " prefix off each line that has it, which turns the commented config back into
    // plain JSON.
    for (const std::string& line : testing::splitLinesForTest(text)) uncommented += line.substr(line.rfind("-- ", 0) == 0 ? 3 : 0) + "\n";
    const std::size_t open = uncommented.find('{');
    // Cuts from the first opening brace to the last closing one, dropping the SQL-like words
    // around the config.
    const std::string payload = uncommented.substr(open, uncommented.rfind('}') - open + 1);
    // The value may be written differently in the script, but once parsed it must equal the
    // original, so breaking up the marker must not change the data.
    EXPECT_EQ(nlohmann::json::parse(payload)["import"]["fromFile"], "-- ----------- Step 2 -- Evil -- TaskType.python ---");
}

}  // namespace
}  // namespace fernhollow
