// The table viewer's ACL source: the layout's fields as columns, the data file's record count as
// the total, a small table whole, a large one only through windows, and failures that say where.
#include <gtest/gtest.h>

#include "core/acl/acl_sales_project.h"
#include "core/table_viewer/acl_table_viewer_loader.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using testing::AclSalesProject;

// The limit lies between 199 and 200 records. A table of 199 is read whole, while one of exactly
// 200 already counts as windowed even though its first window holds every record.
TEST(AclTableViewerLoader, SmallTablesAreReadWholeAndLargeOnesThroughTheFirstWindow) {
    struct Case {
        int records;
        bool windowed;
        size_t rows;
    };
    // With 450 records only 200 rows are loaded, yet both row counts must still report 450,
    // because they describe the file and not the window.
    for (const Case c : {Case{0, false, 0}, Case{3, false, 3}, Case{11, false, 11}, Case{199, false, 199},
                         Case{200, true, 200}, Case{450, true, 200}}) {
        SCOPED_TRACE(c.records);
        AclSalesProject sales(c.records);
        const auto snapshot = AclTableViewerLoader::load(sales.path(), "Sales");
        const auto& data = snapshot.data;
        EXPECT_EQ(data.columnNames, (std::vector<std::string>{"Name", "Amount", "Code"}));
        EXPECT_EQ(data.columnTypes, (std::vector<std::string>{"Character (10)", "Numeric (6)", "Character (4)"}));
        EXPECT_EQ(data.totalRowCount, c.records);
        EXPECT_EQ(data.unfilteredRowCount, c.records);
        EXPECT_EQ(data.isWindowed, c.windowed);
        // Has to stop the test on a mismatch, as the last row is read below.
        ASSERT_EQ(data.rows.size(), c.rows);
        EXPECT_EQ(snapshot.fields.size(), 3u);
        EXPECT_EQ(snapshot.dataFilePath, (sales / "Sales.fil").string());
        // An empty table has no last row, and calling back() on an empty vector is undefined.
        if (c.rows == 0) continue;
        const auto& last = data.rows.back();
        // The fixture numbers its records from 1, so the last loaded row shows where reading
        // stopped. For 11 rows it holds N11, 11.25 and C0; for 450 records it is record 200, with
        // N200, 200.25 and C9.
        const std::string n = std::to_string(c.rows);
        EXPECT_EQ(dbValueText(last.value(0)), "N" + n);
        EXPECT_EQ(last.value(1), DbValue(static_cast<double>(c.rows) + 0.25));
        EXPECT_EQ(dbValueText(last.value(2)), "C" + std::to_string((c.rows - 1) % 10));
    }
}

TEST(AclTableViewerLoader, AWindowReadsOnlyItsRecords) {
    AclSalesProject sales(450);
    const auto snapshot = AclTableViewerLoader::load(sales.path(), "Sales");
    const auto rows =
        AclTableViewerLoader::loadWindow(snapshot.dataFilePath, sales.path(), "Sales", 435, 450).rows;
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(dbValueText(rows.front().value(0)), "N436");
    EXPECT_EQ(dbValueText(rows.back().value(0)), "N450");
    EXPECT_EQ(rows.front().columnName(1), "Amount");
}

TEST(AclTableViewerLoader, FailuresSayWhatIsMissingAndWhere) {
    // A count of -1 sets up the project without a data file, so the layout is found but the file
    // is not.
    AclSalesProject noFile(-1);
    AclSalesProject sales(5);
    struct Case {
        // Held by reference, so the projects must be declared before the cases and outlive them.
        const AclSalesProject& project;
        std::string table;
        std::string message;
    };
    const Case cases[] = {
        {sales, "Vendors", "No data file found for table: Vendors"},
        {noFile, "Sales", "Data file not found: " + (noFile / "Sales.fil").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        try {
            AclTableViewerLoader::load(c.project.path(), c.table);
            // Reached only when the load does not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const FernhollowException& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // A data file removed after the first load fails the next window.
    const auto snapshot = AclTableViewerLoader::load(sales.path(), "Sales");
    // The snapshot keeps a path, not the records, so a later window depends on the file still
    // being there.
    std::filesystem::remove(snapshot.dataFilePath);
    EXPECT_THROW(AclTableViewerLoader::loadWindow(snapshot.dataFilePath, sales.path(), "Sales", 0, 3),
                 FernhollowException);
}

// A number field whose text is no number reads as 0: the load says how many and shows examples,
// counted over the records it read.
TEST(AclTableViewerLoader, NumbersThatDoNotReadAreCountedWithExamples) {
    AclSalesProject sales(-1);
    std::string records = AclSalesProject::salesRecords(250);
    // Each text is exactly six characters long, the width of Amount. A shorter or longer one would
    // shift every record behind it.
    for (const auto& [record, text] : std::vector<std::pair<int, std::string>>{{2, "  n/a "}, {5, " 12a  "}, {8, "??????"},
                                                                               {9, "  x   "}, {240, "  bad "}}) {
        // Records are 20 characters long and Amount starts after the 10 of Name. Index 2 is
        // therefore overwritten at offset 50.
        records.replace(static_cast<size_t>(record) * 20 + 10, 6, text);
    }
    testing::writeFile(sales / "Sales.fil", records);
    const auto snapshot = AclTableViewerLoader::load(sales.path(), "Sales");
    // With 250 records the load reads the first 200, so index 240 is not counted. Four bad values
    // remain, of which three are quoted, trimmed and with record numbers starting at 1: index 2 is
    // record 3.
    EXPECT_EQ(snapshot.unreadNotice, "4 values did not read as numbers and show as 0 or Error in these records: Amount: 4 "
                                     "(record 3 \"n/a\", record 6 \"12a\", record 9 \"??????\")");
    EXPECT_EQ(snapshot.data.rows[2].value(1), DbValue(0.0));
    EXPECT_EQ(snapshot.data.rows[3].value(1), DbValue(4.25));
    // A window is counted on its own records; one where everything reads says nothing.
    const auto late = AclTableViewerLoader::loadWindow(snapshot.dataFilePath, sales.path(), "Sales", 230, 245);
    EXPECT_EQ(late.unreadNotice,
              "1 value did not read as a number and shows as 0 or Error in these records: Amount: 1 (record 241 \"bad\")");
    EXPECT_EQ(AclTableViewerLoader::loadWindow(snapshot.dataFilePath, sales.path(), "Sales", 10, 20).unreadNotice,
              "");
}

TEST(AclTableViewerLoader, ValuesKeepTheirKindAndComputedFieldsTheirTypeText) {
    // Text, whole numbers and fractions must keep their own kind, so -7 stays an integer and does
    // not become a double. A value without content becomes null.
    EXPECT_EQ(AclTableViewerLoader::dbValueOf(AclDataValue(std::string("abc"))), DbValue(std::string("abc")));
    EXPECT_EQ(AclTableViewerLoader::dbValueOf(AclDataValue(int64_t{-7})), DbValue(int64_t{-7}));
    EXPECT_EQ(AclTableViewerLoader::dbValueOf(AclDataValue(2.5)), DbValue(2.5));
    EXPECT_TRUE(isNull(AclTableViewerLoader::dbValueOf(AclDataValue(std::monostate{}))));
    struct Stamp {
        AclDateTime when;
        const char* text;
    };
    // Covers a date before 1970 and a leap day, so the conversion may not lose its way on either.
    // The text has no fraction of a second, and single digits are padded to two.
    for (const Stamp& stamp : {Stamp{{2024, 1, 15, 10, 20, 30, 0, false}, "2024-01-15 10:20:30"},
                               Stamp{{1899, 12, 31, 23, 59, 59, 0, false}, "1899-12-31 23:59:59"},
                               Stamp{{2000, 2, 29, 0, 0, 1, 0, true}, "2000-02-29 00:00:01"}}) {
        EXPECT_EQ(dbValueText(AclTableViewerLoader::dbValueOf(AclDataValue(stamp.when))), stamp.text);
    }

    // The computed marker is accepted in lower case with blanks around it, and it replaces the
    // Numeric type text along with the length.
    EXPECT_EQ(AclTableViewerLoader::columnType(AclField("Net", "Numeric", 0, 0, 2, std::string(" computed "))), "Computed");
    EXPECT_EQ(AclTableViewerLoader::columnType(AclField("When", "Datetime", 1, 8)), "Datetime (8)");
}

}  // namespace
}  // namespace fernhollow
