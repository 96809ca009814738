/*
 * Checks the path from a table name to its first records: the loader looks up the data reference
 * in the project text, resolves it to a file, checks the layout against the record length and
 * reads the data. Each test writes a project and, where needed, a matching Sales.fil beside it.
 * Outcomes come back in a result object that holds either the data file or an error text, so ok()
 * has to be checked before the data file is used.
 */
#include "core/acl_data_viewer/acl_data_file_loader.h"

#include <gtest/gtest.h>

#include "core/acl/acl_project_fixture.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using testing::writeFile;

// Name (10), Amount (6, two decimals), Code (4): 20-byte records.
std::string salesProject(const std::string& dataReference, int recordLength = 20, const std::string& formatName = "Sales") {
    // Only the length in the ^LAYOUT line follows recordLength; the field positions stay fixed.
    // Passing 16 therefore makes a layout that runs past its record. The reference is inserted as
    // written, so callers supply the quotes around folder and file name.
    return "@ACL1800\n^LAYOUT   Sales " + std::to_string(recordLength) + " D.T,\n"
           "Name     ASCII  1 10\n"
           "Amount   PRINT 11  6 2\n"
           "Code     ASCII 17  4\n"
           "^FORMAT   " + formatName + " " + formatName + " " + dataReference + " 0 ASCII\n";
}

// Texts must not be longer than their field, because width - text.size() is unsigned and would
// wrap to a huge length. Amounts are padded on the left: "12.50" fills its 6 bytes as " 12.50".
std::string record(const std::string& name, const std::string& amount, const std::string& code) {
    auto pad = [](std::string text, size_t width, bool right) {
        return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
    };
    return pad(name, 10, false) + pad(amount, 6, true) + pad(code, 4, false);
}

// Record numbers start at 1, while the code uses the index from 0: the first record is N1, 1.25,
// C0. With ".25" added, the amount fits its 6 bytes up to record 999.
std::string records(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1);
        out += record("N" + number, number + ".25", std::string("C").append(std::to_string(i % 10)));
    }
    return out;
}

std::string text(const AclDataRecord& r, const std::string& name) {
    const auto* value = r.find(name);
    // The marker keeps an absent field apart from one whose value is empty.
    return value ? aclDataValueText(*value) : "<missing>";
}

TEST(AclDataFileLoader, ReadsTheFirstRecordsOfTheTablesDataFile) {
    AclProjectFixture project(salesProject("\"\" \"Sales.fil\""));
    writeFile(project / "Sales.fil", record("Anna", "12.50", "A01") + record("Bert", "-3.25", "B02"));
    const auto result = AclDataFileLoader::loadDataFileDirectly("Sales", project.path());
    // The ASSERT prevents reading dataFile when loading failed, and the error text is printed with
    // the failure.
    ASSERT_TRUE(result.ok()) << result.error.value_or("");
    EXPECT_EQ(result.dataFilePath, (project / "Sales.fil").string());
    EXPECT_EQ(result.dataFile->totalRecords(), 2);
    ASSERT_EQ(result.dataFile->recordCount(), 2u);
    EXPECT_EQ(text(result.dataFile->records()[0], "Name"), "Anna");
    EXPECT_EQ(text(result.dataFile->records()[1], "Code"), "B02");
}

TEST(AclDataFileLoader, LoadsAtMostTenRecordsAndCountsTheWholeFile) {
    AclProjectFixture project(salesProject("\"\" \"Sales.fil\""));
    // 25 records of 20 bytes make 500 bytes. The total must come out as 25 although only 10
    // records are kept in memory.
    writeFile(project / "Sales.fil", records(25));
    const auto result = AclDataFileLoader::loadDataFileDirectly("Sales", project.path());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.dataFile->recordCount(), 10u);
    EXPECT_EQ(result.dataFile->totalRecords(), 25);
}

TEST(AclDataFileLoader, FindsTheTableIgnoringCaseAndTheFileByItsNameInTheProjectFolder) {
    // The reference is written for "SALES" and names a sub-folder; the file lies beside the
    // project file.
    AclProjectFixture project(salesProject("\"data\" \"Sales.fil\"", 20, "SALES"));
    // Nothing is written to the "data" folder, so the resolved path fails and the loader has to
    // fall back to the bare file name beside the project.
    writeFile(project / "Sales.fil", records(3));
    const auto result = AclDataFileLoader::loadDataFileDirectly("Sales", project.path());
    ASSERT_TRUE(result.ok()) << result.error.value_or("");
    EXPECT_EQ(result.dataFilePath, (project / "Sales.fil").string());
}

TEST(AclDataFileLoader, FailuresSayWhatAndWhere) {
    struct Case {
        const char* label;
        std::string projectText;
        bool writeData;
        std::string table;
        bool withProject;
        std::string expectedStart;
    };
    // In the last case the 80 bytes of data divide evenly into five 16-byte records, so the file
    // size gives no reason to fail and the error comes from the layout itself. Vendors fails
    // earlier, as no ^FORMAT line names it.
    const std::vector<Case> cases = {
        {"no project", salesProject("\"\" \"Sales.fil\""), true, "Sales", false, "No ACL project loaded"},
        {"no reference", salesProject("\"\" \"Sales.fil\""), true, "Vendors", true, "No data file found for table: Vendors"},
        {"missing relative file", salesProject("\"\" \"Sales.fil\""), false, "Sales", true, "Data file not found: "},
        {"missing absolute file", salesProject("\"/nowhere/at/all\" \"Sales.fil\""), false, "Sales", true,
         "Data file not found: /nowhere/at/all/Sales.fil"},
        {"layout past the record", salesProject("\"\" \"Sales.fil\"", 16), true, "Sales", true,
         "The layout of table Sales in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AclProjectFixture project(c.projectText);
        if (c.writeData) writeFile(project / "Sales.fil", records(4));
        const auto result =
            AclDataFileLoader::loadDataFileDirectly(c.table, c.withProject ? std::optional(project.path()) : std::nullopt);
        EXPECT_FALSE(result.ok());
        ASSERT_TRUE(result.error.has_value());
        // rfind with position 0 tests for a prefix. Several messages go on with the path of the
        // temporary project, which differs between runs.
        EXPECT_EQ(result.error->rfind(c.expectedStart, 0), 0u) << *result.error;
    }
}

TEST(AclDataFileLoader, ALayoutLongerThanTheRecordNamesTheFieldAndTheProjectFile) {
    AclProjectFixture project(salesProject("\"\" \"Sales.fil\"", 16));
    writeFile(project / "Sales.fil", records(4));
    const auto result = AclDataFileLoader::loadDataFileDirectly("Sales", project.path());
    ASSERT_TRUE(result.error.has_value());
    // Positions count from 1, so Code at 17 with length 4 ends at 17 + 4 - 1 = 20. Amount ends
    // exactly at byte 16 and still fits, which is why Code is the field named.
    EXPECT_EQ(*result.error, "The layout of table Sales in " + project.path() +
                                 " is longer than its record: field Code ends at byte 20 of a 16-byte record");
}

TEST(AclDataFileLoader, RelativeFilesMissingEverywhereReportTheResolvedPath) {
    AclProjectFixture project(salesProject("\"data\" \"Sales.fil\""));
    const auto result = AclDataFileLoader::loadDataFileDirectly("Sales", project.path());
    // The error names the path given by the reference, with its "data" folder, and not the
    // fallback beside the project that was tried as well.
    EXPECT_EQ(result.error, "Data file not found: " + (project.folder() / "data" / "Sales.fil").string());
}

TEST(AclDataFileLoader, AbsolutePathsIncludeDriveLetters) {
    EXPECT_TRUE(AclDataFileLoader::isAbsoluteDataFilePath("/srv/data/a.fil"));
    // std::filesystem on Linux and macOS would call a drive-letter path relative, so the loader
    // needs its own rule. It takes either kind of slash and either letter case.
    EXPECT_TRUE(AclDataFileLoader::isAbsoluteDataFilePath("C:\\Data\\a.fil"));
    EXPECT_TRUE(AclDataFileLoader::isAbsoluteDataFilePath("d:/a.fil"));
    EXPECT_FALSE(AclDataFileLoader::isAbsoluteDataFilePath("data/a.fil"));
    EXPECT_FALSE(AclDataFileLoader::isAbsoluteDataFilePath("a.fil"));
}

}  // namespace
}  // namespace fernhollow
