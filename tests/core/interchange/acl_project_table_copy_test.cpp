/*
 * Tests copying tables from one ACL project to another: finding a table's data file, wording the
 * result and protecting files already in the target folder. The tests work on real files in
 * temporary folders, so path lookup and renaming run against the file system.
 */
#include "core/interchange/acl_project_table_copy.h"

#include <gtest/gtest.h>

#include "support/acl_import_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

TEST(AclProjectTableCopy, ADataFileMissingWhereTheFormatLineSaysIsFoundInTheFolderByName) {
    AclImportFixture acl;
    std::filesystem::create_directories(acl / "data" / "old");
    writeFile(acl / "data" / "old" / "LOOSE.FIL", "abc");
    const std::map<std::string, std::string> paths{{"loose", "C:\\Audit\\gone\\Loose.fil"},
                                                   {"Vendors", "Vendors.fil"}};
    // The entry is matched ignoring case; its file is not there, so the folder walk finds it.
    EXPECT_EQ(AclProjectTableCopy::resolveSourceFilPath(acl.path(), "Loose", paths),
              (acl / "data" / "old" / "LOOSE.FIL").string());
    EXPECT_EQ(AclProjectTableCopy::resolveSourceFilPath(acl.path(), "Vendors", paths), (acl / "Vendors.fil").string());
    // With neither an entry nor a file of that name, the result is empty and not an error.
    EXPECT_EQ(AclProjectTableCopy::resolveSourceFilPath(acl.path(), "Nowhere", paths), std::nullopt);
}

TEST(AclProjectTableCopy, TheOutcomeMessageSaysHowMuchFailed) {
    struct Case {
        AclTableCopyOutcome outcome;
        std::optional<std::string> message;
        bool partly;
    };
    // An outcome is the number of imported tables and the list of errors. With one import and one
    // error the message gives the error count; with no import it quotes the first error and counts
    // the rest, so three errors read "and 2 more".
    const Case cases[] = {
        {{2, {}}, std::nullopt, false},
        {{1, {"Failed to import table \"A\""}}, "Some items failed to import: 1 error(s). Check console for details.",
         true},
        {{0, {"Failed to import table \"A\""}}, "Import failed: Failed to import table \"A\". Check console for details.",
         false},
        {{0, {"Failed to import table \"A\"", "Failed to import table \"B\"", "Failed to import table \"C\""}},
         "Import failed: Failed to import table \"A\" (and 2 more). Check console for details.", false},
    };
    for (const Case& c : cases) {
        // Reset in each round so that a true from an earlier case cannot carry over.
        bool partly = false;
        EXPECT_EQ(c.outcome.errorMessage(&partly), c.message);
        EXPECT_EQ(partly, c.partly);
    }
}

TEST(AclProjectTableCopy, AMissingTargetEndsTheCopyAndADataFileOfTheNewNameIsNeverOverwritten) {
    AclImportFixture acl;
    TempDir target;
    const std::string missing = (target / "None.ACL").string();
    try {
        AclProjectTableCopy::copyTables(acl.path(), missing, {"Vendors"});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Target file does not exist: " + missing);
    }
    // A working copy's path counts when its project file is there.
    const std::string project = (target / "Target.ACL").string();
    writeFile(project, "@ACL1800\n");
    // Takes the name the copy would use, so the copied records have to go to Vendors_2.fil.
    // Comparing both contents shows that neither file received the other's data.
    writeFile(target / "Vendors.fil", "someone else's file");
    const auto outcome = AclProjectTableCopy::copyTables(acl.path(), (target / "Target.ac").string(), {"Vendors"});
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(readFile(target / "Vendors.fil"), "someone else's file");
    EXPECT_EQ(readFile(target / "Vendors_2.fil"), AclImportFixture::vendorRecords());
}

}  // namespace
}  // namespace fernhollow
