/*
 * Runs the generated import SQL in a real DuckDB project and reads the tables back as text. Each
 * test writes a small CSV or Parquet file, builds a statement from column specs, or from none,
 * executes it and compares names, types and values. The Parquet tests also build a second query
 * from the same specs, which counts the values the conversion lost. The files, the project and the
 * tables live in the fixture, which is new for each test.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

class CsvParquetImport : public ::testing::Test {
protected:
    void SetUp() override { manager_.openProject((dir_ / "p.qxj").string()); }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    // Joins the column names in table order into one row, so a single string shows names, order
    // and missing columns. The table name is matched as text and has to be written exactly as it
    // was created.
    std::string columnsOf(const std::string& table) {
        return rowsOf("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                      "WHERE table_name = '" + table + "'");
    }

    // Declared before the manager so that it is destroyed after it: the project file lies in this
    // directory.
    TempDir dir_;
    DuckDbManager manager_;
};

TEST_F(CsvParquetImport, HeadersTheUserSawNameTheTableColumns) {
    // Repeated, blank and padded headers; a quoted delimiter; a thousands separator.
    writeFile(dir_ / "h.csv", "a;a;a_2; ;  b  \n1;\"x;y\";\"1,234.5\";z;2024-01-31\n");
    // The specs carry the names as the user saw them, with repeats and a blank, and the position
    // in the file. The position ties a spec to its column, because "a" stands there twice.
    const std::vector<CsvColumnImportSpec> columns = {{"a", "numeric", std::nullopt, std::nullopt, 0, 1},
                                                      {"a", "string", std::nullopt, std::nullopt, 2, 2},
                                                      {"a_2", "numeric", std::nullopt, std::nullopt, 2, 3},
                                                      {"", "ignore", std::nullopt, std::nullopt, 2, 4},
                                                      {"b", "date", "iso_ymd", std::nullopt, 2, 5}};
    manager_.execute(buildCreateOrReplaceTableFromCsvSql(columns, ";", (dir_ / "h.csv").string(), 0, "T"));
    // The second "a" cannot become "a_2", as the third column already has that name, so it gets
    // "a_3". The ignored fourth column is left out.
    EXPECT_EQ(columnsOf("T"), "a,a_3,a_2,b\n");
    EXPECT_EQ(rowsOf("SELECT * FROM T"), "1|x;y|1234.50|2024-01-31\n");
}

TEST_F(CsvParquetImport, Latin1FileImportsAsItPreviews) {
    writeFile(dir_ / "l.csv", "name,city\nJos\xE9,M\xFCnchen\n");
    const CsvReaderFile file = csvFileForReader((dir_ / "l.csv").string());
    ASSERT_EQ(file.encoding, TextEncoding::windows1252);
    ASSERT_TRUE(file.copied);
    // The import reads file.path, not the file written above: the Latin-1 bytes were converted
    // into a UTF-8 copy, and DuckDB is given that one.
    manager_.execute(buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", file.path, 0, "L"));
    EXPECT_EQ(rowsOf("SELECT * FROM L"), "Jos\xC3\xA9|M\xC3\xBCnchen\n");
    writeFile(dir_ / "u.csv", "name\nJos\xC3\xA9\n");
    const CsvReaderFile utf8 = csvFileForReader((dir_ / "u.csv").string());
    EXPECT_EQ(utf8.encoding, TextEncoding::utf8);
    EXPECT_FALSE(utf8.copied);
    // A file already in UTF-8 is read where it is, without a copy.
    EXPECT_EQ(utf8.path, (dir_ / "u.csv").string());
    // A missing file gives its own path back and no error at this point, so the failure comes from
    // the import that reads it.
    EXPECT_EQ(csvFileForReader((dir_ / "none.csv").string()).path, (dir_ / "none.csv").string());
}

// A Parquet column converted to a number or a date: what did not convert, or was rounded, is
// counted from the file itself beside the cast, by row.
TEST_F(CsvParquetImport, AParquetConversionSaysWhatItLost) {
    const std::string path = (dir_ / "p.parquet").string();
    // Row 1 converts except for its rounded rate, row 2 holds texts that cannot convert, and row 3
    // has a null and an empty text, which have nothing to lose.
    manager_.execute("COPY (SELECT * FROM (VALUES ('12.5', '2024-01-31', 1.25::DECIMAL(10,2)), ('n/a', 'soon', 2.00), "
                     "(NULL, '', 3.75)) t(Amount, Posted, Rate)) TO '" + path + "' (FORMAT parquet)");
    const std::vector<ParquetColumnImportSpec> specs = {{"Amount", "numeric", std::nullopt, std::nullopt, 2},
                                                        {"Posted", "date", "iso_ymd", std::nullopt, std::nullopt},
                                                        {"Rate", "numeric", std::nullopt, std::nullopt, 1}};
    manager_.execute(buildCreateOrReplaceTableFromParquetSql(specs, path, "P"));
    // A value that cannot convert becomes NULL and the import goes on. With one decimal 1.25
    // becomes 1.3 and 3.75 becomes 3.8.
    EXPECT_EQ(rowsOf("SELECT * FROM P"), "12.50|2024-01-31|1.3\nNULL|NULL|2.0\nNULL|NULL|3.8\n");
    const ParquetConversionCheckParts parts = buildParquetConversionCheck(specs, path);
    // The 4 are one amount, one date and two rates. The null and the empty text of row 3 are not
    // counted although they are NULL in the table, and 2.00 loses nothing at one decimal.
    EXPECT_EQ(conversionCheckSummary(runConversionCheck(manager_, parts.stage, parts.columns)),
              "4 values did not convert:\nAmount: 1 became empty (row 2 \"n/a\")\nPosted: 1 became empty (row 2 \"soon\")\n"
              "Rate: 2 were rounded (row 1 \"1.25\", row 3 \"3.75\")");
}

// Numbers of more digits than a double holds, and of up to 15 decimals: converted to numbers they
// keep every digit the file holds, compared with the file's own values, imported once and again
// after rows were added. A decimal cut past the 12th place is counted as rounded too.
TEST_F(CsvParquetImport, ParquetNumbersKeepTheirDigitsPastADouble) {
    const std::string path = (dir_ / "wide.parquet").string();
    const std::vector<ParquetColumnImportSpec> specs = {{"Big", "numeric", std::nullopt, std::nullopt, 0},
                                                        {"Rate", "numeric", std::nullopt, std::nullopt, 15},
                                                        {"Ratio", "numeric", std::nullopt, std::nullopt, 2}};
    // Writes over the same path each time, so the second import replaces the table from a file
    // that has grown by a row.
    const auto writeParquet = [&](const std::string& values) {
        manager_.execute("COPY (SELECT Big::BIGINT AS Big, Rate::DECIMAL(38, 16) AS Rate, Ratio::DOUBLE AS Ratio FROM "
                         "(VALUES " + values + ") t(Big, Rate, Ratio)) TO '" + path + "' (FORMAT parquet)");
    };
    // Reads the expected values from the file itself at the scale of each spec, so the comparison
    // does not depend on the import SQL.
    const std::string file = "SELECT CAST(Big AS VARCHAR), CAST(CAST(Rate AS DECIMAL(38, 15)) AS VARCHAR), "
                             "CAST(round(Ratio, 2) AS VARCHAR) FROM read_parquet('" + path + "')";
    // Ratio goes back through DOUBLE only to print alike: the table's 7.00 and the file's 7.0 are
    // the same number. Ordering by rowid keeps the rows in the order they were inserted.
    const std::string table = "SELECT CAST(Big AS VARCHAR), CAST(Rate AS VARCHAR), CAST(CAST(Ratio AS DOUBLE) AS "
                              "VARCHAR) FROM P ORDER BY rowid";
    // 9007199254740993 is 2 to the power 53 plus 1, the first whole number a double cannot hold; a
    // cast through one would end in 992. The second number has 18 digits and fills DECIMAL(18,0).
    writeParquet("(9007199254740993, '0.0037090036473300', 0.25), (-123456789012345678, '-12.5', 7)");
    manager_.execute(buildCreateOrReplaceTableFromParquetSql(specs, path, "P"));
    // The file's values are pinned as literal text first, so the next comparison cannot pass on
    // two equally wrong results.
    EXPECT_EQ(rowsOf(file), "9007199254740993|0.003709003647330|0.25\n-123456789012345678|-12.500000000000000|7.0\n");
    EXPECT_EQ(rowsOf(table), rowsOf(file));
    // At 15 decimals, 18 digits would leave room for only three before the point, so that column
    // is widened to 38 digits.
    EXPECT_EQ(rowsOf("SELECT typeof(Big), typeof(Rate), typeof(Ratio) FROM P LIMIT 1"),
              "DECIMAL(18,0)|DECIMAL(38,15)|DECIMAL(18,2)\n");
    ParquetConversionCheckParts parts = buildParquetConversionCheck(specs, path);
    // The first rate is stored with 16 decimals, but the last one is a zero, so cutting to 15
    // loses nothing and nothing is reported.
    EXPECT_TRUE(runConversionCheck(manager_, parts.stage, parts.columns).empty());

    // The added rate differs from 1 only in its 16th decimal, which 15 decimals cannot keep: it is
    // the one value that is rounded.
    writeParquet("(9007199254740993, '0.0037090036473300', 0.25), (-123456789012345678, '-12.5', 7), "
              "(1, '1.0000000000000001', 0.5)");
    manager_.execute(buildCreateOrReplaceTableFromParquetSql(specs, path, "P"));
    EXPECT_EQ(rowsOf(table), rowsOf(file));
    parts = buildParquetConversionCheck(specs, path);
    EXPECT_EQ(conversionCheckSummary(runConversionCheck(manager_, parts.stage, parts.columns)),
              "1 value did not convert:\nRate: 1 was rounded (row 3 \"1.0000000000000001\")");
}

TEST_F(CsvParquetImport, GlobCharactersNameOnlyTheOneFile) {
    // As a pattern "[1]" stands for the single character 1, so the directory and the file below
    // are found only if their names are taken literally.
    std::filesystem::create_directories(dir_ / "d[1]");
    // The decoy: read as a pattern, "x[1]*.csv" matches "x1.csv" and not the file of that very
    // name, so a wrong read would return "other".
    writeFile(dir_ / "d[1]" / "x1.csv", "v\nother\n");
    writeFile(dir_ / "d[1]" / "x[1]*.csv", "v\nmine\n");
    manager_.execute(
        buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", (dir_ / "d[1]" / "x[1]*.csv").string(), 0, "G"));
    EXPECT_EQ(rowsOf("SELECT * FROM G"), "mine\n");
    // A missing file is an error, never a read of the files its name would match as a pattern.
    EXPECT_ANY_THROW(
        manager_.execute(buildCreateOrReplaceTableFromCsvSql(std::nullopt, ",", (dir_ / "d[1]" / "x?.csv").string(), 0, "G2")));

    manager_.execute("COPY (SELECT 1 AS id, 12345678901234567 AS big) TO '" + (dir_ / "d[1]" / "p?.parquet").string() +
                     "' (FORMAT parquet)");
    // Without specs the columns keep the types of the file, so the 17-digit number comes back
    // whole.
    manager_.execute(buildCreateOrReplaceTableFromParquetSql(std::nullopt, (dir_ / "d[1]" / "p?.parquet").string(), "P"));
    EXPECT_EQ(rowsOf("SELECT * FROM P"), "1|12345678901234567\n");
}

}  // namespace
}  // namespace fernhollow
