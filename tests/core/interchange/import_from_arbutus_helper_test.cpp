/*
 * Exercises importing Arbutus tables, each a .FMT layout beside a .FIL of fixed-width records,
 * into a QXJ project. The helpers write both files from SaleRow values and work out the expected
 * text from the same values, so layout, record format and expected rows have to change together.
 * An import test writes its files, hands the descriptors to run(), then queries the project
 * through the connection the import leaves open. The list of used names and the cancel token
 * belong to the fixture and are shared with the importer during that call.
 */
#include "core/interchange/import_from_arbutus_helper.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/import_from_acl_helper.h"
#include "core/utils/fernhollow_exception.h"
#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// One record of the fixture as the data file holds it: Latin-1 name, amount with two decimals,
// booking date "YYYY-MM-DD".
struct SaleRow {
    int64_t id;
    std::string latin1Name;
    double amount;
    std::string booked;
};

// \xFC is one Latin-1 byte. The escape ends at r, which is no hex digit; a letter from a to f in
// that place would be read as part of it.
const std::vector<SaleRow> kSales = {
    {1, "O'Brien", 1234.5, "2024-01-15"},
    {42, "Z\xFCrich AG", -0.01, "1999-12-31"},
    {7, "Smith", 0, "2026-02-28"},
};

// ID N 1 5, NAME ASCII 6 12, AMOUNT PRINT 18 10 2, BOOKED DATETIME 28 10: 37 bytes a record.
std::string salesLayout(const std::string& fileName) {
    // TOTAL is a computed field spread over two lines and gives no column in the imported table.
    // The word Customer after NAME does not change that column's name.
    return "[Arbutus layout]\r\nFILE_NAME '" + fileName +
           "'\r\nRECORD_LENGTH 37\r\nID N 1 5\r\nNAME ASCII 6 12 Customer\r\nAMOUNT PRINT 18 10 2\r\n"
           "TOTAL COMPUTED\r\n  AMOUNT * 2\r\n\r\nBOOKED DATETIME 28 10\r\n";
}

std::string fixedRecord(const SaleRow& row) {
    char buffer[64];
    // The widths 5, 12, 10 and 10 add up to RECORD_LENGTH 37 and must match the layout. They are
    // minimums, so a longer value, such as a 13-byte name, would shift all that follows it. The
    // amount 1234.5 is written as 1234.50 after three spaces.
    std::snprintf(buffer, sizeof buffer, "%5lld%-12s%10.2f%-10s", static_cast<long long>(row.id),
                  row.latin1Name.c_str(), row.amount, row.booked.c_str());
    return buffer;
}

std::string salesData(const std::vector<SaleRow>& rows) {
    std::string data;
    // No line break separates the records, so the reader has only the record length to split them
    // by.
    for (const auto& row : rows) data += fixedRecord(row);
    return data;
}

// What the table must hold, worked out from the fixture rows themselves.
std::string expectedRows(const std::vector<SaleRow>& rows) {
    std::string out;
    for (const auto& row : rows) {
        // The imported name is UTF-8. Just this one name is mapped, so another fixture name
        // outside ASCII needs its own case here.
        std::string name = row.latin1Name == "Z\xFCrich AG" ? "Zürich AG" : row.latin1Name;
        char amount[32];
        // %g drops trailing zeros, giving 1234.5, -0.01 and 0. It keeps six significant digits, so
        // an amount like 1234567.5 would come out as 1.23457e+06.
        std::snprintf(amount, sizeof amount, "%g", row.amount);
        out += std::to_string(row.id) + "|" + name + "|" + amount + "|" + row.booked + " 00:00:00\n";
    }
    return out;
}

class ArbutusImport : public ::testing::Test {
protected:
    // db is not opened here: the import receives it closed, with the project's path, and leaves it
    // open for the checks. The two tables match the initial content of taken.
    void SetUp() override {
        std::filesystem::create_directory(folder);
        makeProject(project, {"CREATE TABLE Sales (own TEXT)", "CREATE TABLE SALES_1 (own TEXT)"});
    }
    void TearDown() override {
        if (db.isOpen()) db.closeProject();
    }
    ArbutusTableDescriptor table(const std::string& name, const std::string& data) {
        writeFile(folder / (name + ".FMT"), salesLayout(name + ".FIL"));
        writeFile(folder / (name + ".FIL"), data);
        return {name, (folder / (name + ".FIL")).string(), (folder / (name + ".FMT")).string()};
    }
    ArbutusImportCounts run(const std::vector<ArbutusTableDescriptor>& tables, AclImportProgressCallback onProgress = {}) {
        return ImportFromArbutusHelper::importFromArbutusToQxj(db, folder.string(), project.string(), tables, taken,
                                                               &ImportFromArbutusHelper::resolveNameConflict,
                                                               std::move(onProgress), token);
    }
    std::string tableNames() {
        return rowsText(db, "SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' ORDER BY 1");
    }

    TempDir dir;
    std::filesystem::path folder = dir / "Arbutus Data";
    std::filesystem::path project = dir / "Audit.qxj";
    DuckDbManager db;
    AclImportCancelToken token;
    std::vector<std::string> taken{"Sales", "SALES_1"};
};

TEST_F(ArbutusImport, TableHoldsTheFixtureRowsWithTheColumnTypesAndIsLogged) {
    std::vector<AclToQxjTableImportProgress> reports;
    const auto counts =
        run({table("SALES", salesData(kSales))}, [&](const AclToQxjTableImportProgress& p) { reports.push_back(p); });

    EXPECT_EQ(counts.tables, 1);
    // Names are taken ignoring case, so the next free one is SALES_2.
    EXPECT_EQ(taken, (std::vector<std::string>{"Sales", "SALES_1", "SALES_2"}));
    EXPECT_EQ(tableNames(), "SALES_1\nSALES_2\nSales\n");
    EXPECT_EQ(rowsText(db, "SELECT column_name, data_type FROM duckdb_columns() WHERE table_name = 'SALES_2' "
                           "ORDER BY column_index"),
              "ID|BIGINT\nNAME|VARCHAR\nAMOUNT|DOUBLE\nBOOKED|VARCHAR\n");
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM SALES_2"), std::to_string(kSales.size()) + "\n");
    EXPECT_EQ(rowsText(db, "SELECT ID, NAME, AMOUNT, BOOKED FROM SALES_2 ORDER BY rowid"), expectedRows(kSales));

    const std::string command =
        rowsText(db, "SELECT command_text || '|' || source || '|' || rows_affected FROM qxj_meta.command_log");
    EXPECT_NE(command.find("IMPORT ACL"), std::string::npos) << command;
    EXPECT_NE(command.find(DuckDbManager::normalizePath(folder.string())), std::string::npos) << command;
    EXPECT_NE(command.find("|arbutus_import|3"), std::string::npos) << command;
    // The folder is no project file: replaying the logged command says so and leaves the table.
    try {
        ImportFromAclHelper::importSingleAclTableToQxj(db, "replay", "SALES_2", folder.string(), "SALES",
                                                       project.string());
        ADD_FAILURE() << "the replay did not fail";
    } catch (const FernhollowException& error) {
        EXPECT_EQ(std::string(error.what()), "ACL project file not found: " + DuckDbManager::normalizePath(folder.string()));
    }
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM SALES_2"), "3\n");

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (AclToQxjTableImportProgress{AclToQxjImportPhase::preparing, "", 0, 0, 0}));
    // With no scripts or flows to follow, the last report is the one for the final insert.
    EXPECT_EQ(reports.back(), (AclToQxjTableImportProgress{AclToQxjImportPhase::insertingRows, "SALES_2", 3, 3, 0}));
    const bool parsedAll = std::any_of(reports.begin(), reports.end(), [](const auto& p) {
        return p == AclToQxjTableImportProgress{AclToQxjImportPhase::parsingFil, "SALES_2", 3, 0, 3};
    });
    EXPECT_TRUE(parsedAll);
}

TEST_F(ArbutusImport, TablesThatCannotBeReadAreLeftOutAndTheOthersCome) {
    const auto first = table("North", salesData({kSales[0]}));
    const auto empty = table("Empty", "");
    auto unreadable = table("Broken", salesData(kSales));
    // Overwrites the good layout that table() wrote with one that has no RECORD_LENGTH line.
    writeFile(unreadable.fmtPath, "FILE_NAME 'Other.FIL'\nA ASCII 1 4\n");
    auto vanished = table("Gone", salesData(kSales));
    // The descriptor already exists, so the import is given a path whose file is gone.
    std::filesystem::remove(vanished.filPath);
    const auto last = table("South", salesData(kSales));

    // South comes after the three bad tables, so its arrival shows that the import goes on past
    // each of them.
    const auto counts = run({first, empty, unreadable, vanished, last});
    EXPECT_EQ(counts.tables, 2);
    EXPECT_EQ(tableNames(), "North\nSALES_1\nSales\nSouth\n");
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM South"), "3\n");
}

TEST_F(ArbutusImport, CancelDuringInsertsKeepsFinishedTablesAndRollsBackTheCurrentOne) {
    const auto first = table("North", salesData(kSales));
    std::vector<SaleRow> many;
    // 1200 rows make the table outlast the report at 1000, where the cancel is requested. Ids up
    // to 1199 fit the 5-byte field.
    for (int64_t i = 0; i < 1200; ++i) many.push_back({i, "Row", 1.25, "2024-03-01"});
    const auto second = table("Bulk", salesData(many));
    const auto third = table("South", salesData(kSales));

    EXPECT_THROW(run({first, second, third},
                     [&](const AclToQxjTableImportProgress& p) {
                         if (p.phase == AclToQxjImportPhase::insertingRows && p.tableName == "Bulk" &&
                             p.insertedRecords == 1000) {
                             token.requestCancel();
                         }
                     }),
                 AclImportCanceledException);
    EXPECT_EQ(tableNames(), "North\nSALES_1\nSales\n");
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM North"), "3\n");
    // The connection is usable afterwards: nothing of the rolled back transaction is left open.
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM qxj_meta.command_log WHERE source = 'arbutus_import'"), "1\n");
}

TEST(ArbutusNameConflict, FirstFreeSuffixFromOneIgnoringCase) {
    const std::vector<std::string> taken{"Sales", "sales_1", "Orders"};
    // SALES_1 is refused because sales_1 is taken in another case, and the result keeps the case
    // that was asked for. Numbering starts at _1 here, while the ACL and QXJ imports start at _2.
    EXPECT_EQ(ImportFromArbutusHelper::resolveNameConflict("SALES", taken), "SALES_2");
    EXPECT_EQ(ImportFromArbutusHelper::resolveNameConflict("Orders", {"Orders"}), "Orders_1");
    EXPECT_EQ(ImportFromArbutusHelper::resolveNameConflict("Items", taken), "Items");
}

}  // namespace
}  // namespace fernhollow
