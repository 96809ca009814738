/*
 * Checks the text that data import tasks produce: CREATE TABLE statements for CSV and Parquet
 * files, the pipe-separated strings in which a task stores its settings, and the cleaned JSON and
 * table name of a print report. The CSV tests follow one path, from a statement, through the
 * naming of its columns, to the encoding and decoding of the task string. Expected values are
 * mostly whole strings, so a changed blank or line break fails a test. The SQL is compared as text
 * and is not run here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/import_data_input.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_generators/print_report_json_payload.h"
#include "core/sql_utils/duckdb_cast_expressions.h"

namespace fernhollow {
namespace {

// Without a column list, or with an empty one, the builder writes SELECT * over read_csv_auto.
// With a list it names each column it keeps and converts it in the SELECT.
TEST(CsvImportSql, StatementShapes) {
    // Zero rows to skip writes no skip option. Backslashes in a CSV path stay as they are, while
    // the Parquet builder below turns them into forward slashes.
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(std::nullopt, ";", "C:\\data\\a.csv", 0, "Sales"),
              "CREATE OR REPLACE TABLE main.\"Sales\" AS SELECT * FROM read_csv_auto('C:\\data\\a.csv', delim=';', "
              "header=true)");
    // The delimiter goes in as two characters, a backslash and a t, and comes out as a real tab.
    // The single quote in the path and the double quote in the table name are doubled so that
    // neither ends its own quoting.
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(std::vector<CsvColumnImportSpec>{}, "\\t", "o'b.csv", 3, "a\"b"),
              "CREATE OR REPLACE TABLE main.\"a\"\"b\" AS SELECT * FROM read_csv_auto('o''b.csv', delim='\t', "
              "header=true, skip=3)");
    // The fifth value is the number of decimals. Type keys match in any letter case: IGNORE drops
    // its column. Numeric with 12 decimals becomes a decimal expression, but with -1 the column
    // stays text.
    const std::vector<CsvColumnImportSpec> columns = {{"Amount", "numeric", std::nullopt, std::nullopt, 12},
                                                      {"Skip", "IGNORE", std::nullopt, std::nullopt, 0},
                                                      {"Id", "Numeric", std::nullopt, std::nullopt, -1}};
    // A negative skip count is treated like zero. The reader loads all columns as VARCHAR, so
    // conversion happens in the SELECT list and not by type detection.
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(columns, ",", "a.csv", -2, "T"),
              "CREATE OR REPLACE TABLE main.\"T\" AS\nSELECT\n"
              "  " + duckDbStringColumnToDecimalExpr("\"Amount\"", 12) + " AS \"Amount\",\n"
              "  CAST(\"Id\" AS VARCHAR) AS \"Id\"\nFROM read_csv('a.csv', delim=',', header=true, all_varchar=true, "
              "quote='\"', escape='\"')");
    // Glob characters name the one file; a Latin-1 file is read as Latin-1.
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", "/d/x[1]*?.csv", 0, "T", "latin-1"),
              "CREATE OR REPLACE TABLE main.\"T\" AS SELECT * FROM read_csv_auto('/d/x[[]1][*][?].csv', delim=',', "
              "header=true, encoding='latin-1')");
    // UTF-8 needs no encoding option, so naming it must give the same statement as leaving the
    // argument out.
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", "a.csv", 0, "T", "utf-8"),
              buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", "a.csv", 0, "T"));
    // Ignoring every column would leave an empty SELECT list, so the builder throws instead of
    // writing a broken statement.
    EXPECT_THROW(buildCreateOrReplaceTableFromCsvSql(std::vector<CsvColumnImportSpec>{{"A", "ignore"}}, ",", "a", 0, "T"),
                 std::invalid_argument);
}

TEST(CsvImportSql, ColumnNamesAreMadeUniqueWithoutTakingALaterName) {
    using Names = std::vector<std::string>;
    // The second a would become a_2, but a later column already has that name. The suffix moves on
    // to a_3, and the later column keeps the name it has in the file.
    EXPECT_EQ(uniqueCsvColumnNames({"a", "a", "a_2"}), (Names{"a", "a_3", "a_2"}));
    // Names are compared without regard to case, as DuckDB does with identifiers, so ID clashes
    // with Id. The empty name is third in the list and becomes Column 3, counting from one.
    EXPECT_EQ(uniqueCsvColumnNames({"Id", "ID", "", "x"}), (Names{"Id", "ID_2", "Column 3", "x"}));
    // Names go to the reader by file position; a position no column claims gets a filler name.
    const std::vector<CsvColumnImportSpec> columns = {{"a", "string", std::nullopt, std::nullopt, 2, 1},
                                                      {"A", "string", std::nullopt, std::nullopt, 2, 3}};
    const std::string sql = buildCreateOrReplaceTableFromCsvSql(columns, ",", "a.csv", 0, "T");
    // The new name has to appear both in the SELECT list and in the reader's column map. If just
    // one of them changed, the cast would name a column the reader does not supply.
    EXPECT_NE(sql.find("CAST(\"A_2\" AS VARCHAR) AS \"A_2\""), std::string::npos) << sql;
    EXPECT_NE(sql.find("auto_detect=false, columns={'a': 'VARCHAR', 'unnamed_2': 'VARCHAR', 'A_2': 'VARCHAR'})"),
              std::string::npos)
        << sql;
    std::vector<CsvColumnImportSpec> clash = columns;
    // Two columns that claim position 1 cannot both be mapped. The builder then leaves out the
    // columns map altogether.
    clash[1].position = 1;
    EXPECT_EQ(buildCreateOrReplaceTableFromCsvSql(clash, ",", "a.csv", 0, "T").find("columns="), std::string::npos);
}

TEST(CsvImportSql, TaskEncodingRoundTripsAndDecodesOldForms) {
    struct Case {
        std::string text;
        std::optional<CsvImportTaskSettings> expected;
    };
    // Options are recognised at the end of the string, so a delimiter may itself hold pipes:
    // ~|~|ignoreRows=4 splits into ~|~ and 4. An option that does not parse stays in the
    // delimiter, as ignoreRows=-2 shows. A missing or empty delimiter becomes a comma. A blank
    // path or a lower-case prefix gives no result, yet blanks around a real path are kept.
    const std::vector<Case> cases = {
        {"CSV|C:\\a.csv", CsvImportTaskSettings{"C:\\a.csv", ",", 0, true}},
        {"CSV|  ", std::nullopt},
        {"CSV||;", std::nullopt},
        {"CSV|a.csv|", CsvImportTaskSettings{"a.csv", ",", 0, true}},
        {"CSV|a.csv|~|~|ignoreRows=4", CsvImportTaskSettings{"a.csv", "~|~", 4, true}},
        {"CSV|a.csv|||ignoreRows=1", CsvImportTaskSettings{"a.csv", "|", 1, true}},
        {"CSV|a.csv|;|ignoreRows=-2", CsvImportTaskSettings{"a.csv", ";|ignoreRows=-2", 0, true}},
        {"CSV| a.csv |\\t", CsvImportTaskSettings{" a.csv ", "\t", 0, true}},
        {"CSV|a.csv|;|ignoreRows=3|header=false", CsvImportTaskSettings{"a.csv", ";", 3, false}},
        {"CSV|a.csv|\\t|header=false", CsvImportTaskSettings{"a.csv", "\t", 0, false}},
        {"csv|a.csv|;", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeCsvImportTaskInputData(c.text);
        // ASSERT leaves the test when just one side has a value. Past the next line both hold one,
        // so the dereferences below are valid.
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.text;
        if (!decoded) continue;
        EXPECT_EQ(decoded->path, c.expected->path) << c.text;
        EXPECT_EQ(decoded->delimiter, c.expected->delimiter) << c.text;
        EXPECT_EQ(decoded->ignoreRows, c.expected->ignoreRows) << c.text;
        EXPECT_EQ(decoded->header, c.expected->header) << c.text;
    }
    // The pipe and the tab are the hard cases: a pipe is also the separator, and a tab is stored
    // as a backslash and a t. Both must come back unchanged with either header setting.
    for (const std::string delimiter : {",", "|", "\t", "~|~", " "}) {
        for (const bool header : {true, false}) {
            const auto back =
                decodeCsvImportTaskInputData(encodeCsvImportTaskInputData("C:\\a.csv", delimiter, 2, header));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->delimiter, delimiter);
            EXPECT_EQ(back->ignoreRows, 2);
            EXPECT_EQ(back->header, header);
        }
    }
    // Default values are not written: a negative row count counts as none, and a header row is
    // assumed. This keeps the string in the short form.
    EXPECT_EQ(encodeCsvImportTaskInputData("C:\\a.csv", "\t", -5), "CSV|C:\\a.csv|\\t");
}

TEST(ImportDataInput, SourceKinds) {
    // A word or prefix of another source kind gives no CSV path, and neither does empty input. A
    // plain path without a prefix is taken as a CSV file.
    EXPECT_FALSE(parseImportDataInput("EXCEL").csvPath);
    EXPECT_FALSE(parseImportDataInput("PARQUET|x.parquet").csvPath);
    EXPECT_FALSE(parseImportDataInput("").csvPath);
    EXPECT_EQ(parseImportDataInput("/d/plain.csv").csvPath, "/d/plain.csv");
    EXPECT_EQ(parseImportDataInput("CSV|/d/a.csv|;|ignoreRows=1").linesToSkip, 1);
}

TEST(ParquetImportSql, StatementShapes) {
    // Shared by two checks: no column list, and a list in which every column is kept as it is.
    // Both must shorten to SELECT *.
    const std::string simple =
        "CREATE OR REPLACE TABLE main.\"Sales\" AS SELECT * FROM read_parquet('C:/data/sales.parquet')";
    EXPECT_EQ(buildCreateOrReplaceTableFromParquetSql(std::nullopt, "C:\\data\\sales.parquet", "Sales"), simple);
    EXPECT_EQ(buildCreateOrReplaceTableFromParquetSql(std::vector<ParquetColumnImportSpec>{{"A", "KEEP"}},
                                                      "C:\\data\\sales.parquet", "Sales"),
              simple);
    // C asks for 25 decimals and is held at 18, which gives DECIMAL(38, 18). D names no count and
    // gets DECIMAL(18, 2). B must vanish from the SELECT list.
    const std::vector<ParquetColumnImportSpec> specs = {
        {"A", "keep"}, {"B", "ignore"}, {"C", "Numeric", std::nullopt, std::nullopt, 25}, {"D", "numeric"},
        {"E", "string"}};
    // A number: a text column's exponent written out, any other column cast as it is, else through a double.
    const auto number = [](const std::string& c, const std::string& type) {
        // TRY_CAST gives NULL where a cast fails, so COALESCE can move on to the second attempt
        // through DOUBLE instead of stopping the import.
        return "COALESCE((CASE WHEN typeof(" + c + ") = 'VARCHAR' THEN TRY_CAST(" +
               duckDbExponentWrittenOutExpr("CAST(" + c + " AS VARCHAR)") + " AS " + type + ") ELSE TRY_CAST(" + c +
               " AS " + type + ") END), TRY_CAST(TRY_CAST(" + c + " AS DOUBLE) AS " + type + "))";
    };
    EXPECT_EQ(buildCreateOrReplaceTableFromParquetSql(specs, "C:\\o'brien.parquet", "T"),
              "CREATE OR REPLACE TABLE main.\"T\" AS\nSELECT\n  \"A\" AS \"A\",\n  " +
                  number("\"C\"", "DECIMAL(38, 18)") + " AS \"C\",\n  " + number("\"D\"", "DECIMAL(18, 2)") +
                  " AS \"D\",\n  CAST(\"E\" AS VARCHAR) AS \"E\"\nFROM read_parquet('C:/o''brien.parquet')");
    EXPECT_THROW(buildCreateOrReplaceTableFromParquetSql(std::vector<ParquetColumnImportSpec>{{"A", "Ignore"}}, "p", "T"),
                 std::invalid_argument);
}

TEST(ParquetImportSql, TypeMappingsAndEncoding) {
    // Types with no matching key, such as TIME, INTERVAL, structs and lists, are kept as they are.
    // So are VARCHAR and an empty type name.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"TIMESTAMP WITH TIME ZONE", "datetime"}, {"date", "date"}, {"TIME", "keep"}, {"INTERVAL", "keep"}, {"STRUCT(a INTEGER)", "keep"},
        {"INTEGER[]", "keep"}, {"UBIGINT", "numeric"}, {"HUGEINT", "numeric"},
        {"VARCHAR", "keep"}, {"DECIMAL(18,4)", "numeric"}, {"", "keep"}};
    for (const auto& [type, key] : keys) EXPECT_EQ(parquetTypeKeyFromDuckDbType(type), key) << type;
    EXPECT_EQ(parquetDecimalsFromDuckDbType("DECIMAL(18,4)"), 4);
    EXPECT_EQ(parquetDecimalsFromDuckDbType("DECIMAL(38, 12)"), 12);
    // A scale of 20 is cut to 18, the same limit the statement builder applies to its decimals.
    EXPECT_EQ(parquetDecimalsFromDuckDbType("DECIMAL(38, 20)"), 18);
    EXPECT_EQ(parquetDecimalsFromDuckDbType("BIGINT"), 0);
    EXPECT_EQ(parquetDecimalsFromDuckDbType("DOUBLE"), 2);
    // No value means that the type has no decimals at all, which differs from the 0 of a whole
    // number type.
    EXPECT_EQ(parquetDecimalsFromDuckDbType("INTERVAL"), std::nullopt);
    EXPECT_EQ(parquetTypeKeyFromAclType("Logical"), "keep");
    EXPECT_EQ(parquetTypeKeyFromAclType("ASCII"), "string");
    EXPECT_EQ(aclTypeFromParquetTypeKey("NUMERIC"), "Numeric");
    // Parquet paths are trimmed both when written and when read, unlike CSV paths, which keep
    // their outer blanks.
    EXPECT_EQ(encodeParquetImportTaskInputData("  /d/a.parquet "), "PARQUET|/d/a.parquet");
    EXPECT_EQ(decodeParquetImportTaskInputData(std::string("PARQUET|  ")), std::nullopt);
    EXPECT_EQ(decodeParquetImportTaskInputData(std::string("parquet|/a")), std::nullopt);
    EXPECT_EQ(decodeParquetImportTaskInputData(std::string("PARQUET| /a ")), "/a");
}

TEST(PrintReportJsonPayload, PayloadAndTableNames) {
    // The top-level formatVersion and sourceType are dropped, and so are toTable and toFil inside
    // import. The rest is written again with an indent of two.
    EXPECT_EQ(printReportJsonForSqlCommand(
                  R"({"formatVersion":1,"sourceType":"x","import":{"fromFile":"r.txt","toTable":"T","toFil":"f"},"recordTypes":[]})"),
              "{\n  \"import\": {\n    \"fromFile\": \"r.txt\"\n  },\n  \"recordTypes\": []\n}");
    // Text that is not a JSON object comes back exactly as it went in.
    EXPECT_EQ(printReportJsonForSqlCommand("[1,2]"), "[1,2]");
    EXPECT_EQ(printReportJsonForSqlCommand("plain"), "plain");
    const std::string withTable = R"({"import":{"toTable":" Sales "}})";
    // A name equal to the task's own name counts as not chosen, so the trimmed toTable wins. A
    // different name, such as Q3, beats the JSON.
    EXPECT_EQ(resolvePrintReportOutputTableName("Task001", withTable, "Task001"), "Sales");
    EXPECT_EQ(resolvePrintReportOutputTableName("Q3", withTable, "Task001"), "Q3");
    // With neither a name nor a toTable, the task name is used, with each blank and parenthesis
    // turned into an underscore.
    EXPECT_EQ(resolvePrintReportOutputTableName("", R"({"import":{}})", "Task 1 (copy)"), "Task_1__copy_");
    EXPECT_EQ(resolvePrintReportOutputTableName(" Out ", "not json", "Task1"), "Out");
}

}  // namespace
}  // namespace fernhollow
