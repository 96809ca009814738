/*
 * Checks the steps that bring ACL records into a DuckDB table: choosing column types, inserting in
 * batches, reporting progress and stopping on request. The insert tests share a fixture that opens
 * a fresh project, creates one table from a field list and runs the bulk insert against it.
 * Cancellation is tested through the progress callback, which sets the same token that the insert
 * watches. The last tests turn progress values into the heading, counts and percentage a user
 * reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/interchange/acl_import_columns.h"
#include "core/interchange/acl_record_appender.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// The category is compared without regard to case, and zero decimals count the same as none, so
// both give BIGINT. Length matters for text columns alone, and dates and logicals are text columns
// too. In the definition list, a name with a space or a reserved word such as select is quoted,
// while Id stays bare.
TEST(AclImportColumns, TypeFollowsCategoryDecimalsAndLength) {
    struct Case {
        AclField field;
        const char* type;
    };
    const Case cases[] = {
        {AclField("A", "Numeric", 1, 8), "BIGINT"},
        {AclField("A", "NUMERIC", 1, 8, 0), "BIGINT"},
        {AclField("A", "Numeric", 1, 8, 2), "DOUBLE"},
        {AclField("A", "Character", 1, 12), "VARCHAR(12)"},
        {AclField("A", "Character", 1, 12, 2), "VARCHAR(12)"},
        {AclField("A", "Date", 1, 12), "VARCHAR(12)"},
        {AclField("A", "Datetime", 1, 12), "VARCHAR(12)"},
        {AclField("A", "Logical", 1, 12), "VARCHAR(12)"},
        {AclField("A", "ACL", 1, 12), "VARCHAR(12)"},
    };
    for (const Case& c : cases) EXPECT_EQ(aclImportColumnType(c.field), c.type) << c.field.toString();
    EXPECT_EQ(aclImportColumnDefinitions({AclField("Id", "Numeric", 1, 4), AclField("Amount Due", "Numeric", 5, 9, 2),
                                          AclField("select", "Character", 14, 3)}),
              "Id BIGINT, \"Amount Due\" DOUBLE, \"select\" VARCHAR(3)");
}

class AclBulkInsert : public ::testing::Test {
protected:
    void SetUp() override {
        makeProject(path, {});
        manager.openProject(path.string());
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
    }
    void createTable(const std::vector<AclField>& fields) {
        manager.execute("CREATE TABLE main.\"Ledger Rows\" (" + aclImportColumnDefinitions(fields) + ")");
    }
    // Values run from 0 to n - 1 without repeats, so a query can tell lost rows from doubled ones.
    static std::vector<AclDataRecord> numbered(int64_t n) {
        std::vector<AclDataRecord> records;
        for (int64_t i = 0; i < n; ++i) records.emplace_back(std::vector<AclDataRecord::Entry>{{"N", i}});
        return records;
    }
    // Inserts the records into a table of one BIGINT field, collecting the inserted counts reported.
    std::vector<int64_t> insertCounting(int64_t n, const AclImportCancelToken* token = nullptr,
                                        int64_t cancelAt = -1, AclImportCancelToken* cancel = nullptr) {
        // The table is created here, so a caller that runs this twice has to drop the table or
        // roll it back in between.
        const std::vector<AclField> fields{AclField("N", "Numeric", 1, 8)};
        createTable(fields);
        std::vector<int64_t> counts;
        ImportFromQxjHelper::bulkInsertAclRecords(token, manager, fields, numbered(n), "Ledger Rows",
                                                  [&](const AclToQxjTableImportProgress& p) {
                                                      EXPECT_EQ(p.phase, AclToQxjImportPhase::insertingRows);
                                                      EXPECT_EQ(p.tableName, "Ledger Rows");
                                                      EXPECT_EQ(p.totalRecords, n);
                                                      EXPECT_EQ(p.parsedRecords, 0);
                                                      counts.push_back(p.insertedRecords);
                                                      // The default of -1 matches no reported count, so
                                                      // the cancel pointer may stay null then; a caller
                                                      // that sets cancelAt must pass it as well.
                                                      if (p.insertedRecords == cancelAt) cancel->requestCancel();
                                                  });
        return counts;
    }

    // Declared first because path is built from it; members are destroyed in reverse, so the
    // manager goes before the directory object.
    TempDir dir;
    std::filesystem::path path = dir / "target.qxj";
    DuckDbManager manager;
};

TEST_F(AclBulkInsert, ReportsEveryThousandRowsAndTheEnd) {
    struct Case {
        int64_t records;
        std::vector<int64_t> reports;
    };
    // A report falls on each full thousand and on the end, but not twice when they coincide: 1000
    // records give one report, 2600 give three. No records give no report at all.
    const Case cases[] = {{2600, {1000, 2000, 2600}}, {1000, {1000}}, {999, {999}}, {250, {250}}, {0, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(insertCounting(c.records), c.reports) << c.records;
        // Gives rows, distinct values and highest value in one text: 2600/2600/2599 for 2600
        // records. For an empty table max is NULL, and the -1 put in its place fits the same
        // formula, 0 - 1.
        EXPECT_EQ(text(manager, "SELECT count(*) || '/' || count(DISTINCT N) || '/' || coalesce(max(N), -1) FROM "
                                "\"Ledger Rows\""),
                  std::to_string(c.records) + "/" + std::to_string(c.records) + "/" + std::to_string(c.records - 1));
        manager.execute("DROP TABLE \"Ledger Rows\"");
    }
}

TEST_F(AclBulkInsert, CancelStopsBeforeTheNextBatchAndTheTransactionTakesTheRowsBack) {
    AclImportCancelToken token;
    // The transaction starts before insertCounting creates the table, so the rollback removes the
    // table itself along with the first 1000 rows. That also frees the name for the second half of
    // the test.
    manager.execute("BEGIN TRANSACTION");
    EXPECT_THROW(insertCounting(2600, &token, 1000, &token), AclImportCanceledException);
    manager.execute("ROLLBACK");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM duckdb_tables() WHERE table_name = 'Ledger Rows'"), "0");

    // A token set from the start stops before anything is written.
    AclImportCancelToken set;
    set.requestCancel();
    const std::vector<AclField> fields{AclField("N", "Numeric", 1, 8)};
    // No transaction is open here, so a count of 0 shows that no row was written, not that rows
    // were undone.
    createTable(fields);
    EXPECT_THROW(ImportFromQxjHelper::bulkInsertAclRecords(&set, manager, fields, numbered(10), "Ledger Rows"),
                 AclImportCanceledException);
    EXPECT_EQ(text(manager, "SELECT count(*) FROM \"Ledger Rows\""), "0");
}

TEST_F(AclBulkInsert, ValuesAreStoredAsTheirColumnsReadThem) {
    // Posted becomes VARCHAR(12), yet its 22-character text comes back whole, because DuckDB does
    // not enforce a VARCHAR length.
    const std::vector<AclField> fields{AclField("Id", "Numeric", 1, 6), AclField("Amount", "Numeric", 7, 10, 2),
                                       AclField("Name", "Character", 17, 12), AclField("Posted", "Datetime", 29, 12),
                                       AclField("Flag", "Logical", 41, 1)};
    createTable(fields);
    // The fraction is in microseconds: 120000 is 0.12 s, shown as .12 without trailing zeros.
    const AclDateTime posted{2024, 1, 15, 10, 30, 5, 120000, false};
    const AclDateTime midnight{1999, 12, 31, 0, 0, 0, 0, false};
    using Entries = std::vector<AclDataRecord::Entry>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The explicit length 3 is needed to get the NUL character into the string, which is stored as
    // "ab". NaN and an empty text in a number column become NULL, a padded " 42 " is read as 42,
    // and numbers in the text column are stored as their text.
    const std::vector<AclDataRecord> records{
        AclDataRecord(Entries{{"Id", int64_t{1}}, {"Amount", 12.5}, {"Name", std::string("O'Brien")},
                              {"Posted", posted}, {"Flag", std::string("T")}}),
        // Reals in an integer column round half away from zero; a missing field is NULL.
        AclDataRecord(Entries{{"Id", 12.5}, {"Amount", int64_t{-3}}, {"Name", std::string("a\0b", 3)},
                              {"Posted", midnight}}),
        AclDataRecord(Entries{{"Id", -12.5}, {"Amount", nan}, {"Name", 0.1}, {"Posted", std::monostate{}},
                              {"Flag", std::string("F")}}),
        AclDataRecord(Entries{{"Id", std::string(" 42 ")}, {"Amount", std::string("")}, {"Name", int64_t{7}}}),
    };
    ImportFromQxjHelper::bulkInsertAclRecords(nullptr, manager, fields, records, "Ledger Rows");
    // Casting all columns to text and replacing NULL by a word keeps a NULL apart from an empty
    // text in the comparison.
    EXPECT_EQ(rowsText(manager, "SELECT coalesce(COLUMNS(*)::VARCHAR, 'NULL') FROM \"Ledger Rows\""),
              "1|12.5|O'Brien|2024-01-15 10:30:05.12|T\n"
              "13|-3.0|ab|1999-12-31 00:00:00|NULL\n"
              "-13|NULL|0.1|NULL|F\n"
              "42|NULL|7|NULL|NULL\n");
    // The date-time texts are those DuckDB gives a timestamp of that instant at millisecond precision.
    EXPECT_EQ(text(manager, "SELECT CAST(TIMESTAMP '2024-01-15T10:30:05.120' AS VARCHAR)"),
              AclRecordAppender::dateTimeText(posted));
    EXPECT_EQ(text(manager, "SELECT CAST(TIMESTAMP '1999-12-31T00:00:00.000' AS VARCHAR)"),
              AclRecordAppender::dateTimeText(midnight));
}

TEST_F(AclBulkInsert, AValueTheColumnCannotHoldNamesItsField) {
    const std::vector<AclField> fields{AclField("Id", "Numeric", 1, 6)};
    createTable(fields);
    // Gives back the error text, or "no error" when the insert goes through, so a wrongly accepted
    // value shows up as a plain mismatch. The calls share one table.
    const auto failure = [&](AclDataValue value) {
        try {
            ImportFromQxjHelper::bulkInsertAclRecords(
                nullptr, manager, fields, {AclDataRecord({{"Id", std::move(value)}})}, "Ledger Rows");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(std::string("abc")), "Could not store the value \"abc\" of field \"Id\" as BIGINT");
    // 1e30 is far above the BIGINT maximum of about 9.2e18. The number's text is taken from
    // aclDataValueText so that the test does not fix its format.
    EXPECT_EQ(failure(1e30), "Could not store the value \"" + aclDataValueText(1e30) + "\" of field \"Id\" as BIGINT");
    EXPECT_EQ(failure(AclDateTime{}).find("of field \"Id\" as BIGINT") != std::string::npos, true);
}

TEST(AclImportProgress, EmitChecksTheTokenBeforeAndAfterTheCallback) {
    AclImportCancelToken token;
    int calls = 0;
    const AclImportProgressCallback cancelInside = [&](const AclToQxjTableImportProgress&) {
        ++calls;
        token.requestCancel();
    };
    // The token is clear at first, so the callback runs once and sets it, and the check afterwards
    // throws. In the second call the token is already set, so the throw comes before the callback
    // and the count stays at 1.
    EXPECT_THROW(emitAclImportProgress(&token, cancelInside, {}), AclImportCanceledException);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(emitAclImportProgress(&token, cancelInside, {}), AclImportCanceledException);
    EXPECT_EQ(calls, 1);
    // Both the token and the callback may be left out.
    EXPECT_NO_THROW(emitAclImportProgress(nullptr, {}, {}));
    const AclToQxjTableImportProgress start;
    EXPECT_EQ(start, (AclToQxjTableImportProgress{AclToQxjImportPhase::preparing, "", 0, 0, 0}));
}

}  // namespace
}  // namespace fernhollow

#include "core/interchange/acl_import_progress_text.h"

namespace fernhollow {
namespace {

// GCC 12 at -O3 takes the unset optionals of these cases for uninitialised reads (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(AclImportProgressText, EachPhaseGivesItsHeadingCountsAndFraction) {
    using P = AclToQxjImportPhase;
    // An unset detail or percent means that the text must have none, which differs from "0%".
    struct Case {
        AclToQxjTableImportProgress progress;
        const char* heading;
        std::optional<std::string> detail;
        std::optional<std::string> percent;
    };
    // The numbers are total, inserted and parsed records, in that order. A total of 0 gives no
    // fraction, since there is nothing to divide by. 1 of 8 is 12.5 %, shown as 13 %, and 12 of 8
    // is held at 100 %.
    const Case cases[] = {
        {{P::preparing, "", 0, 0, 0}, "Preparing import\u2026", "Opening project\u2026", std::nullopt},
        {{P::parsingFil, "Vendors", 0, 0, 0}, "Reading Vendors.FIL\u2026", "Parsing data file\u2026", std::nullopt},
        {{P::parsingFil, "Vendors", 8, 0, 1}, "Reading Vendors.FIL\u2026", "Parsing: 1 of 8 records", "13%"},
        {{P::parsingFil, "Vendors", 8, 0, 12}, "Reading Vendors.FIL\u2026", "Parsing: 12 of 8 records", "100%"},
        {{P::insertingRows, "Vendors", 0, 0, 0}, "Importing table \"Vendors\"", std::nullopt, std::nullopt},
        {{P::insertingRows, "Vendors", 1000, 0, 0}, "Importing table \"Vendors\"", "0 of 1000 records", "0%"},
        {{P::insertingRows, "Vendors", 2600, 1300, 0}, "Importing table \"Vendors\"", "1300 of 2600 records", "50%"},
        {{P::insertingRows, "Vendors", 200, 1, 0}, "Importing table \"Vendors\"", "1 of 200 records", "1%"},
        {{P::importingScriptsFlows, "", 0, 0, 0}, "Importing scripts and flows\u2026", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto text = AclImportProgressText::of(c.progress);
        EXPECT_EQ(text.heading, c.heading);
        EXPECT_EQ(text.detail, c.detail) << c.heading;
        EXPECT_EQ(text.fraction.has_value(), c.percent.has_value()) << c.heading;
        if (text.fraction) { EXPECT_EQ(AclImportProgressText::percent(*text.fraction), *c.percent) << c.heading; }
    }
    // Halves round away from zero: 1 of 200 is 0.5 %, shown as 1 %; 0.125 as 13 %.
    EXPECT_EQ(AclImportProgressText::percent(0.005), "1%");
    // Together with the line above this fixes the boundary at half a percent: 0.4 % still rounds
    // down.
    EXPECT_EQ(AclImportProgressText::percent(0.004), "0%");
}
#pragma GCC diagnostic pop

}  // namespace
}  // namespace fernhollow
