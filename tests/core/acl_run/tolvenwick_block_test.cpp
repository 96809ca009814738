/*
 * Checks where a generated script block lands in the text of an ACL project file.
 * TolvenwickBlock::place works on lines and reports which of three placements it chose;
 * placeInProjectFile does the same on disk and returns that kind. An older block is replaced,
 * otherwise the block goes before the first user script, otherwise to the end. When reading or
 * writing fails, the file must keep its former content.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"
#include "core/acl_run/tolvenwick_block.h"
#include "core/utils/fernhollow_exception.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using acl_run::TolvenwickBlock;
using Kind = acl_run::TolvenwickPlacementKind;

const std::string kBlock = "^BATCH    Tolvenwick\nOPEN Sales\nSET SAFETY ON\n";

// Splits, places and joins again, so that cases can be written as whole file texts. The kind is
// handed back only when the caller passes a pointer for it.
std::string placed(const std::string& file, Kind* kind = nullptr) {
    const auto placement = TolvenwickBlock::place(acl_project_lines::splitAtLineFeeds(file), kBlock);
    if (kind) *kind = placement.kind;
    return acl_project_lines::joinLines(placement.lines);
}

TEST(TolvenwickBlock, PlacesTheBlockByWhatTheFileHolds) {
    struct Case {
        const char* label;
        std::string file;
        Kind kind;
        std::string result;
    };
    // In the case with two old blocks the result ends in "X" without a line break: the last block
    // reaches to the end of the file, and the empty piece after the final line feed goes with it.
    const std::vector<Case> cases = {
        {"no script: at the end", "@ACL1800\n^LAYOUT  Sales  10\n", Kind::appended,
         "@ACL1800\n^LAYOUT  Sales  10\n\n" + kBlock},
        {"user scripts: before the first", "@ACL1800\n^BATCH  Mine\nOPEN A\n^BATCH  Other\n", Kind::inserted,
         "@ACL1800\n" + kBlock + "\n^BATCH  Mine\nOPEN A\n^BATCH  Other\n"},
        {"old block before a flow: up to the flow line",
         "@ACL1800\n^BATCH    Tolvenwick\nOPEN Old\n^FLOW  Vendors\n{\"a\":1}\n", Kind::replaced,
         "@ACL1800\n" + kBlock + "\n^FLOW  Vendors\n{\"a\":1}\n"},
        {"old block at the end: through to the end", "@ACL1800\n^BATCH    Tolvenwick\nOPEN Old\nQUIT", Kind::replaced,
         "@ACL1800\n" + kBlock},
        {"indented header, longer name", "@ACL1800\n   ^BATCH  MyTolvenwick2\nOPEN Old\n^BATCH  Mine\n",
         Kind::replaced, "@ACL1800\n" + kBlock + "\n^BATCH  Mine\n"},
        {"two old blocks: both go, the new one at the first",
         "^BATCH    Tolvenwick\nOPEN A\n^BATCH  Mine\nX\n^BATCH    Tolvenwick\nOPEN B\n", Kind::replaced,
         kBlock + "\n^BATCH  Mine\nX"},
        {"carriage returns of the old lines stay", "@ACL1800\r\n^BATCH  Mine\r\n", Kind::inserted,
         "@ACL1800\r\n" + kBlock + "\n^BATCH  Mine\r\n"},
    };
    for (const auto& c : cases) {
        Kind kind{};
        EXPECT_EQ(placed(c.file, &kind), c.result) << c.label;
        EXPECT_EQ(kind, c.kind) << c.label;
    }
}

TEST(TolvenwickBlock, MessagesSayWhereTheBlockWent) {
    EXPECT_STREQ(TolvenwickBlock::message(Kind::replaced), "Replaced existing Tolvenwick section in the project file");
    EXPECT_STREQ(TolvenwickBlock::message(Kind::inserted), "Inserted ACL code before existing ^BATCH line");
    EXPECT_STREQ(TolvenwickBlock::message(Kind::appended), "Added ACL code to the end of the project file");
}

TEST(TolvenwickBlock, WritesTheProjectFileAndLeavesTheWorkingCopy) {
    testing::TempDir dir;
    const auto project = dir / "Audit.ACL";
    const auto workingCopy = dir / "Audit.AC";
    testing::writeFile(project, "@ACL1800\n^BATCH  Mine\nOPEN A\n");
    testing::writeFile(workingCopy, "@ACL1800\n");
    // Audit.AC lies beside Audit.ACL and differs only in its extension, so the last check shows
    // that just the named file is touched.
    EXPECT_EQ(TolvenwickBlock::placeInProjectFile(project.string(), kBlock), Kind::inserted);
    EXPECT_EQ(testing::readFile(project), "@ACL1800\n" + kBlock + "\n^BATCH  Mine\nOPEN A\n");
    EXPECT_EQ(testing::readFile(workingCopy), "@ACL1800\n");
}

TEST(TolvenwickBlock, AFileThatCannotBeReadOrWrittenStaysAsItWas) {
    testing::TempDir dir;
    EXPECT_THROW(TolvenwickBlock::placeInProjectFile((dir / "Missing.ACL").string(), kBlock), FernhollowException);

    const auto notUtf8 = dir / "Latin.ACL";
    // A lone E9 byte before a line feed is not valid UTF-8. The file is refused and its bytes stay
    // unchanged, not re-encoded.
    testing::writeFile(notUtf8, "@ACL1800\n^BATCH  Caf\xE9\n");
    EXPECT_THROW(TolvenwickBlock::placeInProjectFile(notUtf8.string(), kBlock), FernhollowException);
    EXPECT_EQ(testing::readFile(notUtf8), "@ACL1800\n^BATCH  Caf\xE9\n");

    const auto project = dir / "Audit.ACL";
    testing::writeFile(project, "@ACL1800\n");
    // The write hook throws in place of writing. The object lives to the end of the test, and the
    // error must reach the caller as a FernhollowException.
    AclProjectFileWriter::ScopedHooks failing({[](const std::filesystem::path&, std::string_view) {
                                                   throw AclProjectWriteError("disk full", {});
                                               },
                                               {}});
    EXPECT_THROW(TolvenwickBlock::placeInProjectFile(project.string(), kBlock), FernhollowException);
    EXPECT_EQ(testing::readFile(project), "@ACL1800\n");
}

}  // namespace
}  // namespace fernhollow
