#include <gtest/gtest.h>

#include <filesystem>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/csv/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/direct_import.h"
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

class CsvTableImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    std::string tableText(const std::string& table) {
        return rowsOf("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = '" + table +
                      "' ORDER BY ordinal_position") +
               rowsOf("SELECT * FROM main.\"" + table + "\"");
    }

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
                ignoreRows, "fast", detectCsvFileEncoding(path)};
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
                ignoreRows, "fast", detectCsvFileEncoding(path)};
    }

    // The table of the import beside the one the text-cast statement alone gives; returns the
    // text of the statement the import's successful log row keeps.
    std::string expectSameTableAsTextPath(CsvTableImport import) {
        runCsvTableImport(manager_, import);
        manager_.execute(buildCreateOrReplaceTableFromCsvSql(import.columns, import.delimiter, import.path,
                                                             import.ignoreRows, "text", import.encoding));
        EXPECT_EQ(tableText("fast"), tableText("text"));
        return rowsOf("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
                      "ORDER BY log_id DESC LIMIT 1");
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
        {"a Latin-1 ledger under a title line: pound amounts chosen Numeric",
         "Payments over \xA3" "500, Q3\nDoc,Amount,Payee\n3000340416,\"\xA3""23,705\",Acme\n3000340417,12.50,B\xE9ta\n"
         "3000340418,\"\xA3""1,000\",Cole\n3000340419,,Dunn\n3000340420,\xA3""7,Eke\n",
         1,
         {{0, T::stringType}, {1, T::numeric}},
         "3 values did not convert:\nAmount: 3 became empty (row 1 \"\u00a3" "23,705\", row 3 \"\u00a3" "1,000\", "
         "row 5 \"\u00a3" "7\")",
         "3000340416|NULL|Acme\n3000340417|12.5|B\u00e9ta\n3000340418|NULL|Cole\n3000340419|NULL|Dunn\n"
         "3000340420|NULL|Eke\n"},
        {"text in a numeric column past the preview, and a rounded amount",
         "Id,Amount,Memo\n" + ledgerRows(200, 150, "n/a") + "201,7.505,x\n", 0, {{1, T::numeric}},
         "2 values did not convert:\nAmount: 1 became empty, 1 was rounded (row 150 \"n/a\", row 201 \"7.505\")", ""},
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

// Numbers keep the digits of their text: through a double, 17 digits lose some.
TEST_F(CsvTableImportTest, NumbersKeepTheDigitsOfTheirText) {
    const std::string content = "Id,Amount\n1,1234567890123456.7\n2,\"9,876,543,210,123,456.7\"\n3,0.5\n4,1e3\n";
    const std::string sql = expectSameTableAsTextPath(wizardImport("long.csv", content, CsvSeparator::comma));
    EXPECT_NE(sql.find("types={"), std::string::npos) << sql;
    EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.fast ORDER BY Id"),
              rowsOf("SELECT * FROM (VALUES ('1234567890123456.7'), ('9876543210123456.7'), ('0.5'), ('1000.0'))"));
    EXPECT_EQ(rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.text ORDER BY Id"),
              rowsOf("SELECT CAST(Amount AS VARCHAR) FROM main.fast ORDER BY Id"));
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
        {"a decimal comma with the semicolon: every comma dropped, as the text cast does",
         "Konto;Betrag\nA;1,5\nB;1.234,56\nC;-0,01\n", CsvSeparator::semicolon, 0, {}},
        {"lines ignored before the header, tabs, repeated and blank headers, ignored columns",
         "export of 2024\nsecond line\nId\tId\t\tText\tTail\n1\t2.5\t3\tx\t9\n4\t\t6\ty\t8\n", CsvSeparator::tab, 2,
         {2, 4}},
        {"Latin-1 text beside the numbers", "Name,Amount\nJos\xE9,\"1,000\"\nM\xFCller,2.5\n", CsvSeparator::comma, 0, {}},
        {"dates and date-times of the stored formats beside a number",
         "n,iso,slash,dmy,mdy,compact,stamp,stampT\n1,2024-01-31,2024/01/31,31/01/2024,01/31/2024,20240131,"
         "2024-01-31 10:11:12.345,2024-01-31T10:11:12\n2,2024-2-1,,01/02/2024,02/01/2024,20240201,2024-02-01 00:00:00,\n",
         CsvSeparator::comma, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = expectSameTableAsTextPath(wizardImport("a.csv", c.content, c.separator, c.ignoreRows, c.ignoredColumns));
        EXPECT_NE(sql.find("types={"), std::string::npos) << "the reader should type the numbers: " << sql;
    }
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
        {"negative in parentheses and text late in the file",
         "Id,Amount,Memo\n" + ledgerRows(300, 250, "(12)") + "301,n/a,x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = expectSameTableAsTextPath(wizardImport("b.csv", c.content, CsvSeparator::comma));
        // Only Id is left to the reader (or nothing at all when it fell back).
        EXPECT_EQ(sql.find("'Amount': 'DECIMAL"), std::string::npos) << sql;
    }
    // The last file's bad cell reads as NULL, the rows around it keep their amounts.
    EXPECT_EQ(rowsOf("SELECT Amount FROM fast WHERE Id IN (249, 250, 251) ORDER BY Id"), "249.9\nNULL\n251.1\n");
}

TEST_F(CsvTableImportTest, AStopDuringTheFirstStatementNeverStartsTheSecond) {
    const CsvTableImport import = wizardImport("c.csv", "Id,Amount,Memo\n" + ledgerRows(100), CsvSeparator::comma);
    int asked = 0;
    manager_.setRunStopTest([&asked] { return ++asked == 1; });
    EXPECT_THROW(runCsvTableImport(manager_, import), DuckDbCancelledException);
    manager_.setRunStopTest({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'fast'"), "0\n");
}

// The wizards ask before they replace a table: names compare as DuckDB compares them, and a
// name is data in the question, never SQL.
TEST_F(CsvTableImportTest, AnExistingTableIsFoundByItsNameInAnyCase) {
    manager_.execute("CREATE TABLE main.\"Ledger 2024\" AS SELECT 1 AS x");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Ledger 2024", true}, {"LEDGER 2024", true}, {"Ledger", false}, {"Ledger 2024' OR '1'='1", false}};
    for (const auto& [name, exists] : cases) EXPECT_EQ(directImportTableExists(manager_, "", name), exists) << name;
}

}  // namespace
}  // namespace fernhollow
