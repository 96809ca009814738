/*
 * Checks how BackupUtility copies a project file into the "Fernhollow Backups" folder beside it
 * and then cleans up the project. The tests lay out files around a fixture project, run the backup
 * at the fixed moment of march14() so that the file name is known, and compare the disk and the
 * messages afterwards. The cleanup depends on the copy: when that fails, the project and its task
 * files stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "acl_project_fixture.h"
#include "core/acl/acl_backup_utility.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::AclProjectFixture;
using testing::readFile;
using testing::writeFile;

// 14 March 2025, 09:05:07 in UTC, the zone the tests run in.
BackupUtility::Clock::time_point march14() {
    // The names are built from local time, so the zone has to be set before a name is formatted;
    // tzset() makes the change take effect in this process.
    setenv("TZ", "UTC", 1);
    tzset();
    return BackupUtility::Clock::from_time_t(1741943107);
}

// With the default empty filter the cleanup takes all matching task files.
std::vector<AclBackupMessage> backUp(const AclProjectFixture& project, const std::vector<std::string>& filter = {}) {
    std::vector<AclBackupMessage> messages;
    BackupUtility::createSelectiveAclProjectBackup(
        project.path(), [&](const AclBackupMessage& message) { messages.push_back(message); }, filter, march14());
    return messages;
}

TEST(AclProjectBackups, BackupNamesCarryTheLocalMoment) {
    EXPECT_EQ(BackupUtility::backupFileName("/audit/Payroll.ACL", march14()), "Payroll on 20250314 at 090507.acl");
    EXPECT_EQ(BackupUtility::backupFileName("C:\\Audit\\Pay.roll.Acl", march14()), "Pay.roll on 20250314 at 090507.acl");
    // A name without an extension is kept whole.
    EXPECT_EQ(BackupUtility::backupFileName("/audit/Payroll", march14()), "Payroll on 20250314 at 090507.acl");
}

TEST(AclProjectBackups, ABackupCopiesTheProjectThenClearsIt) {
    // Two lines should go, the indented "^OPEN T" and the one with a tab after ^OPEN. The last
    // line has no caret and stays.
    const std::string text = "^LAYOUT T 1 D.T,\nx ASCII 1 1\n  ^OPEN T\n^OPEN\tOther\n^BATCH Tolvenwick\nOPEN T\n";
    AclProjectFixture project(text, "Payroll");
    // Only "Task", digits and an upper-case ".FIL" match. Task001.FIL and Task001.fil must be two
    // files, so the test needs a case-sensitive file system.
    for (const char* name : {"Task001.FIL", "Task12.FIL", "Task001.fil", "Sales.FIL", "TaskA.FIL", "QXJ_Status.log"}) {
        writeFile(project / name, "x");
    }
    fs::create_directory(project / "sub");
    writeFile(project / "sub" / "Task002.FIL", "x");

    const auto messages = backUp(project);
    const fs::path backup = project / "Fernhollow Backups" / "Payroll on 20250314 at 090507.acl";
    // The backup still holds both ^OPEN lines, so it was taken before the cleaning.
    EXPECT_EQ(readFile(backup), text);
    EXPECT_EQ(project.text(), "^LAYOUT T 1 D.T,\nx ASCII 1 1\n^BATCH Tolvenwick\nOPEN T\n");
    for (const char* gone : {"Task001.FIL", "Task12.FIL", "QXJ_Status.log"}) EXPECT_FALSE(fs::exists(project / gone)) << gone;
    for (const char* kept : {"Task001.fil", "Sales.FIL", "TaskA.FIL", "sub/Task002.FIL"}) {
        EXPECT_TRUE(fs::exists(project / kept)) << kept;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, AclBackupMessage::Kind::information);
    EXPECT_EQ(messages[0].text, "Backup created: Payroll on 20250314 at 090507.acl");
    EXPECT_EQ(messages[0].duration, std::chrono::seconds(2));
}

TEST(AclProjectBackups, AFilterLimitsTheTaskFilesButNotTheStatusLog) {
    AclProjectFixture project("^BATCH x\n");
    for (const char* name : {"Task001.FIL", "Task003.FIL", "QXJ_Status.log"}) writeFile(project / name, "x");
    backUp(project, {"Task003"});
    EXPECT_TRUE(fs::exists(project / "Task001.FIL"));
    EXPECT_FALSE(fs::exists(project / "Task003.FIL"));
    EXPECT_FALSE(fs::exists(project / "QXJ_Status.log"));
}

TEST(AclProjectBackups, AFileWithoutOpenLinesStaysByteForByte) {
    // CR LF and a lone 0xE9 byte, which is not valid UTF-8, would expose any conversion on the way
    // through.
    const std::string text = "^BATCH x\r\nOPEN Caf\xE9\r\n";
    AclProjectFixture project(text);
    const auto before = fs::last_write_time(project.path());
    backUp(project);
    EXPECT_EQ(project.text(), text);
    // Equal bytes alone would not reveal a needless rewrite; the unchanged write time does.
    EXPECT_EQ(fs::last_write_time(project.path()), before);
}

TEST(AclProjectBackups, MissingProjectsAreLeftAloneAndFailuresWarn) {
    testing::TempDir dir;
    std::vector<AclBackupMessage> messages;
    const auto sink = [&](const AclBackupMessage& message) { messages.push_back(message); };
    BackupUtility::createAclProjectBackup((dir / "None.ACL").string(), sink, march14());
    BackupUtility::createAclProjectBackup("", sink, march14());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(dir / "Fernhollow Backups"));

    // A file where the backup folder should be: the backup fails with a warning, the project stays.
    AclProjectFixture project("^OPEN T\n");
    writeFile(project / "Fernhollow Backups", "not a folder");
    writeFile(project / "Task001.FIL", "x");
    BackupUtility::createAclProjectBackup(project.path(), sink, march14());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, AclBackupMessage::Kind::warning);
    // rfind from position 0 tests the start of the text only, as the rest is the error's own
    // wording.
    EXPECT_EQ(messages[0].text.rfind("Warning: Could not create backup: ", 0), 0u);
    EXPECT_EQ(messages[0].duration, std::chrono::seconds(3));
    EXPECT_EQ(project.text(), "^OPEN T\n");
    EXPECT_TRUE(fs::exists(project / "Task001.FIL"));
}

}  // namespace
}  // namespace fernhollow
