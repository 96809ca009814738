/*
 * Checks the form behind the ACL settings: the verdict on the program path, and the way values
 * travel from AppSettings into the form and back. Loading copies the stored values in, edits
 * change the form alone, and applyToSettings writes them out.
 */
#include "core/acl_settings/acl_settings_form.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/models/app_settings.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

std::string program(const TempDir& dir, const std::string& name, bool executable) {
    const auto path = dir / name;
    writeFile(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path.string();
}

TEST(AclSettingsForm, ThePathCheckNamesWhatIsWrong) {
    TempDir dir;
    struct Case {
        std::string path;
        bool valid;
        std::optional<std::string> error;
    };
    // ACLWIN.EXE and aclwin.exe share one folder, so this table needs a case-sensitive file
    // system; elsewhere the second would overwrite the first and take away its execute permission.
    const std::vector<Case> cases = {
        {"", false, std::nullopt},
        {(dir / "missing" / "aclwin.exe").string(), false, std::string("File does not exist")},
        {program(dir, "other.exe", true), false, std::string("Selected file is not aclwin.exe")},
        {program(dir, "ACLWIN.EXE", true), true, std::nullopt},
        {program(dir, "aclwin.exe", false), false, std::string(AclSettingsForm::kNotExecutable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new form for each case keeps the error of one path from leaking into the next.
        AclSettingsForm form;
        form.setAclPath(c.path);
        EXPECT_EQ(form.isPathValid(), c.valid);
        EXPECT_EQ(form.pathError(), c.error);
    }
}

TEST(AclSettingsForm, LoadsAndAppliesTheFiveKeys) {
    AppSettings settings;
    settings.commentDetailLevel = "medium";
    settings.customHeader = std::nullopt;
    AclSettingsForm form;
    form.loadFromSettings(settings);
    EXPECT_FALSE(form.detailedComments());  // a stored "medium" shows as off ...
    form.applyToSettings(settings);
    EXPECT_EQ(settings.commentDetailLevel, "medium");  // ... and stays until touched
    EXPECT_EQ(settings.customHeader, std::string());   // an empty box stores "", not none
    EXPECT_EQ(settings.aclExecutablePath, std::string());

    // The switch ends where it began, yet touching it is enough for the next save to replace
    // "medium" with "low".
    form.setDetailedComments(true);
    form.setDetailedComments(false);
    form.quitAclAfterScript = true;
    form.useCustomHeader = true;
    form.customHeader = "Line 1\nLine 2";
    // The path check does not block saving, so a path to a missing program is stored as typed.
    form.setAclPath("/opt/acl/aclwin.exe");
    form.applyToSettings(settings);
    EXPECT_EQ(settings.commentDetailLevel, "low");
    EXPECT_TRUE(settings.quitAclAfterScript);
    EXPECT_TRUE(settings.useCustomHeader);
    EXPECT_EQ(settings.customHeader, "Line 1\nLine 2");
    EXPECT_EQ(settings.aclExecutablePath, "/opt/acl/aclwin.exe");  // saved even when not valid
}

}  // namespace
}  // namespace fernhollow
