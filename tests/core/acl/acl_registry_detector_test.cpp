/*
 * Checks how the ACL program is found and how a path typed by the user is judged. The fixture
 * builds small fake programs in a temporary folder, and the tests pass those paths, or a search
 * path made of their folders, to the detector. Because both inputs are passed in, the expected
 * results do not depend on an installation on the machine. Paths are compared with the spelling
 * used on disk.
 */
#include "core/acl/acl_registry_detector.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

class AclRegistryDetectorTest : public ::testing::Test {
protected:
    // Creates the parent folders first, as the file cannot be written without them, and sets the
    // permissions last. It returns the full path, which the tests use as the expected result.
    std::string program(const std::string& relative, bool executable = true) {
        const auto file = dir / relative;
        fs::create_directories(file.parent_path());
        writeFile(file, "#!/bin/sh\n");
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return file.string();
    }
    // GoogleTest builds a new fixture object for each test, so programs made in one test are not
    // seen by another.
    TempDir dir;
};

TEST_F(AclRegistryDetectorTest, ConfiguredValueFindsTheProgramInsideIt) {
    const auto inBin = program("ACL Analytics/bin/ACLWin.exe");
    const auto direct = program("Direct/aclwin.exe");
    const std::string root = (dir / "ACL Analytics").string();
    // The uninstaller is never created, so its folder is taken from the text of the value. The
    // missing aclwin.exe.bak gets no such treatment and finds nothing, although its folder holds
    // aclwin.exe.
    const struct {
        std::string value;
        std::optional<std::string> found;
    } cases[] = {
        {root, inBin},                                   // a subfolder of the installation folder
        {"\"" + root + "\"", inBin},                     // quotes dropped
        {"  " + root + "/  ", inBin},                    // a trailing separator is not doubled
        {root + "/unins000.exe", inBin},                 // an uninstaller names its folder
        {direct, direct},                                // the program itself
        {(dir / "Direct").string(), direct},
        {(dir / "Nowhere").string(), std::nullopt},
        {(dir / "Direct/aclwin.exe.bak").string(), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AclRegistryDetector::extractAclPath(c.value), c.found) << c.value;
    }
}

TEST_F(AclRegistryDetectorTest, DetectionTriesTheConfiguredPathThenPath) {
    const auto onPath = program("tools/ACLWin.exe");
    program("plain/aclwin.exe", false);  // not executable: not a program on PATH
    // The search has to get past a folder that does not exist, an empty entry between the two
    // colons and a file without execute permission before it reaches tools.
    const std::string searchPath = (dir / "empty").string() + "::" + (dir / "plain").string() + ":" + (dir / "tools").string();

    EXPECT_EQ(AclRegistryDetector::detectAclInstallation({std::nullopt, searchPath}), onPath);
    const auto configured = program("Configured/aclwin.exe");
    // Both places hold a program here, so this shows that the configured value wins over PATH.
    EXPECT_EQ(AclRegistryDetector::detectAclInstallation({(dir / "Configured").string(), searchPath}), configured);
    // a configured value that names nothing falls back to PATH
    EXPECT_EQ(AclRegistryDetector::detectAclInstallation({(dir / "gone").string(), searchPath}), onPath);
    EXPECT_EQ(AclRegistryDetector::detectAclInstallation({std::nullopt, ""}), std::nullopt);
}

TEST_F(AclRegistryDetectorTest, PathFieldCheckNamesWhatIsWrong) {
    const auto upper = program("a/ACLWIN.EXE");
    const auto other = program("a/notacl.exe");
    const auto windowsStyle = program("C:\\ACL\\aclwin.exe");  // one file whose name holds backslashes
    // The name is compared without regard to case, but the file must exist as spelled:
    // a/aclwin.exe is missing beside a/ACLWIN.EXE, which holds on a case-sensitive file system. An
    // empty path is invalid without an error text.
    const struct {
        std::string path;
        bool valid;
        std::optional<std::string> error;
    } cases[] = {
        {upper, true, std::nullopt},
        {windowsStyle, true, std::nullopt},
        {other, false, "Selected file is not aclwin.exe"},
        {(dir / "a/aclwin.exe").string(), false, "File does not exist"},
        {(dir / "a").string(), false, "File does not exist"},  // a folder is no file
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto check = validateAclExecutablePath(c.path);
        EXPECT_EQ(check.valid, c.valid) << c.path;
        EXPECT_EQ(check.error, c.error) << c.path;
    }
}

}  // namespace
}  // namespace fernhollow
