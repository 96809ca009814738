/*
 * Checks whole-file replacement of a project against a real temporary folder: the new bytes, the
 * permission bits, symbolic links and the failure path. Each file test builds its own folder,
 * calls writeWhole and then reads the disk back. The parser's save and delete calls go through the
 * same blocked target, which shows that they turn the writer's exception into a false result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_parser.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

TEST(AclProjectFileWriter, ReplacesTheWholeFileAndKeepsItsPermissions) {
    testing::TempDir dir;
    const fs::path target = dir / "Audit.ACL";
    writeFile(target, "old text that is longer than the new one");
    ::chmod(target.c_str(), 0640);
    AclProjectFileWriter::writeWhole(target, "new");
    // The old text is the longer one, so writing over it without truncation would leave its tail
    // behind and fail here.
    EXPECT_EQ(readFile(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // One entry in the folder means that no aside file is left behind after a successful write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AclProjectFileWriter, ALinkedProjectKeepsItsLink) {
    testing::TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "Audit.ACL", "old");
    fs::create_symlink(dir / "real" / "Audit.ACL", dir / "Audit.ACL");
    AclProjectFileWriter::writeWhole(dir / "Audit.ACL", "new");
    // Renaming a new file over the link itself would leave a regular file here and "old" in the
    // real folder, so the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(dir / "Audit.ACL"));
    EXPECT_EQ(readFile(dir / "real" / "Audit.ACL"), "new");
}

TEST(AclProjectFileWriter, AWriteThatCannotFinishLeavesTheOldFile) {
    testing::TempDir dir;
    const fs::path target = dir / "Audit.ACL";
    writeFile(target, "^BATCH S\nkept\n");
    // The aside file cannot be made: the write fails before the project is touched.
    fs::create_directory(dir / "Audit.ACL.fernhollow-saving");
    EXPECT_THROW(AclProjectFileWriter::writeWhole(target, "lost?"), AclProjectWriteError);
    EXPECT_EQ(readFile(target), "^BATCH S\nkept\n");
    EXPECT_FALSE(AclProjectParser::saveScript(target.string(), "S", "new"));
    EXPECT_FALSE(AclProjectParser::saveFlow(target.string(), "F", "{}"));
    // Script S exists in the file, so false here comes from the failed write and not from an
    // unknown name.
    EXPECT_FALSE(AclProjectParser::deleteScript(target.string(), "S"));
    EXPECT_EQ(readFile(target), "^BATCH S\nkept\n");
    // A target that is a folder is never replaced.
    fs::create_directory(dir / "Folder.ACL");
    EXPECT_THROW(AclProjectFileWriter::writeWhole(dir / "Folder.ACL", "x"), AclProjectWriteError);
    EXPECT_TRUE(fs::is_directory(dir / "Folder.ACL"));
}

TEST(AclProjectFileWriter, OnlyBusyFilesCountAsLocked) {
    using Error = AclProjectWriteError;
    EXPECT_TRUE(AclProjectFileWriter::isLocked(Error("x", std::make_error_code(std::errc::device_or_resource_busy))));
    EXPECT_TRUE(AclProjectFileWriter::isLocked(Error("x", std::make_error_code(std::errc::text_file_busy))));
    // The error code is empty here, so the message text alone has to mark the file as locked.
    EXPECT_TRUE(AclProjectFileWriter::isLocked(Error("it is being used by another process", {})));
    EXPECT_FALSE(AclProjectFileWriter::isLocked(Error("x", std::make_error_code(std::errc::permission_denied))));
    EXPECT_FALSE(AclProjectFileWriter::isLocked(Error("x", std::make_error_code(std::errc::no_space_on_device))));
}

}  // namespace
}  // namespace fernhollow
