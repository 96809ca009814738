/*
 * Follows the references from a project to files outside it: data files named on ^FORMAT lines and
 * logs named on ^LOGFILE lines. Reading takes paths from the ^FORMAT lines and searches the
 * project folder when they yield none. Repointing a table rewrites its ^FORMAT line through
 * acl_format_line::build, and the tests read the path back to show that both directions agree.
 * Table names are matched exactly when a table is repointed, but without regard to case when a
 * data file is searched for.
 */
#include <gtest/gtest.h>

#include "acl_project_fixture.h"
#include "core/acl/acl_format_line.h"
#include "core/acl/acl_project_parser.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using testing::readFile;
using testing::writeFile;
using Paths = std::map<std::string, std::string>;

TEST(AclDataFileReferences, FormatLinesGiveEachTablesDataFile) {
    AclProjectFixture project(
        "^FORMAT T T \"C:\\Data\" \"T.fil\" 0 ASCII\n"
        "^FORMAT U U \"\" \"U.FIL\" 0 ASCII\n"
        "^FORMAT V V \"/srv/data/\" \"V.fil\"\n"
        "^FORMAT W W \"C:\\Data\" \"D:\\Other\\W.fil\"\n"
        "^FORMAT X X Data X.FIL\n"  // unquoted upper-case: not read
        "^FORMAT Y Y Y.fil 0 ASCII\n"
        "^FORMAT Z Z something \"first.fil\" \"second.fil\"\n"
        "^FORMAT U U \"\" \"U2.fil\"\n"  // a later line for a table wins
        "^FORMAT Nothing here\n");
    // The directory and the file are joined with "/", even after a Windows path, giving
    // "C:\Data/T.fil". V's directory already ends in a slash and gets no second one, an empty
    // directory leaves the bare name, and W's file carries its own drive, so its directory is
    // ignored.
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()),
              (Paths{{"T", "C:\\Data/T.fil"},
                     {"U", "U2.fil"},
                     {"V", "/srv/data/V.fil"},
                     {"W", "D:\\Other\\W.fil"},
                     {"Y", "Y.fil"},
                     {"Z", "first.fil"}}));
}

TEST(AclDataFileReferences, WithoutUsableFormatLinesTheFolderIsSearched) {
    AclProjectFixture project("^LAYOUT Sales 10 D.T,\nA ASCII 1 10\n^LAYOUT Other 1 D.T,\nB ASCII 1 1\n");
    writeFile(project / "SALES.FIL", "");
    writeFile(project / "Unrelated.fil", "");
    std::filesystem::create_directory(project / "sub");
    writeFile(project / "sub" / "Other.fil", "");
    // SALES.FIL matches Sales without regard to case, and the path keeps the spelling on disk.
    // Other.fil lies in a subfolder, which is not searched, and Unrelated.fil has no layout.
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()),
              (Paths{{"Sales", (project / "SALES.FIL").string()}}));

    // A file that is not UTF-8 gives nothing, without the folder search.
    AclProjectFixture latin1("^LAYOUT Sales 10 D.T,\nA\xE9 ASCII 1 10\n");
    writeFile(latin1 / "Sales.fil", "");
    EXPECT_TRUE(AclProjectParser::getDataFilePaths(latin1.path()).empty());
}

TEST(AclLogFileEntries, LogFileLinesGiveBaseNamesOnce) {
    AclProjectFixture project(
        "^LOGFILE \"C:\\My Audit Logs\\Audit.LOG\"\n"
        "^^OGFILE=Archive.log 2024\n"
        "^LOGFILE\t/var/acl/Audit.LOG\n"
        "^LOGFILE Nothing.LOGS\n"
        "^LOGFILE Second.Log_old then Real.log\n"
        "  ^LOGFILE Indented.LOG\n"
        "^FORMAT not.LOG\n");
    // The names come in file order. The third line repeats Audit.LOG from another directory and
    // adds nothing. The extension must end the word, so "Nothing.LOGS" and "Second.Log_old" are
    // passed over and Real.log is found later on the same line.
    EXPECT_EQ(AclProjectParser::getLogFileNames(project.path()),
              (std::vector<std::string>{"Audit.LOG", "Archive.log", "Real.log", "Indented.LOG"}));
    testing::TempDir empty;
    EXPECT_TRUE(AclProjectParser::getLogFileNames((empty / "None.ACL").string()).empty());
}

TEST(AclDataFileReferences, RepointingATableRewritesOnlyItsFormatLine) {
    const std::string layout = acl_format_line::build("Sales", "SalesLayout", "", "Sales.fil", "0 ASCII 12");
    AclProjectFixture project("^LAYOUT Sales 10 D.T,\r\n" + layout + "\r\n^FORMAT   Other Other \"\" \"Other.fil\"\n");
    // Neither the archive folder nor the file is created, so repointing does not depend on the
    // data file being there.
    const std::string elsewhere = (project / "archive" / "Sales2024.fil").string();
    ASSERT_TRUE(AclProjectParser::updateTableDataFile(project.path(), "Sales", elsewhere));
    // The layout name and the trailing "0 ASCII 12" survive the rewrite. Line ends do not: CR LF
    // becomes LF, and the final line end is dropped.
    EXPECT_EQ(project.text(), "^LAYOUT Sales 10 D.T,\n" +
                                  acl_format_line::build("Sales", "SalesLayout", (project / "archive").string(),
                                                         "Sales2024.fil", "0 ASCII 12") +
                                  "\n^FORMAT   Other Other \"\" \"Other.fil\"");
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()).at("Sales"), elsewhere);

    // A file in the project's own folder is referenced relative to it.
    ASSERT_TRUE(AclProjectParser::updateTableDataFile(project.path(), "Sales", (project / "Sales.fil").string()));
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()).at("Sales"), "Sales.fil");

    const std::string before = project.text();
    // The name differs from Sales in case alone, so no line matches and the file is left as it
    // was.
    EXPECT_FALSE(AclProjectParser::updateTableDataFile(project.path(), "sales", elsewhere));
    EXPECT_EQ(project.text(), before);
}

TEST(AclDataFileReferences, FormatLineIsWrittenInColumns) {
    const std::string line = acl_format_line::build("T", "T", "", "T.fil");
    // Readers of this line count columns from 1 and the code from 0: index 10 is column 11. The
    // name and the layout each fill 61 columns, as 10 + 61 = 71 and 71 + 61 = 132.
    EXPECT_EQ(line.substr(0, 11), "^FORMAT   T");    // the name in column 11
    EXPECT_EQ(line.find(" T ", 11) + 1, 71u);         // the layout in column 72
    EXPECT_EQ(line.find('"'), 132u);                  // the directory in column 133
    // Leaving out the last argument of build gives the tail "0 ASCII".
    EXPECT_EQ(line.substr(132), "\"\" \"T.fil\" 0 ASCII");
}

TEST(AclDataFileReferences, RepointingKeepsOtherLinesOfASingleByteFile) {
    const std::string text = "^LAYOUT Ventes 10 D.T,\nD\xE9signation ASCII 1 10\n^FORMAT Ventes Ventes \"\" \"V.fil\"\n";
    AclProjectFixture project(text);
    ASSERT_TRUE(AclProjectParser::updateTableDataFile(project.path(), "Ventes", (project / "W.fil").string()));
    // The E9 byte passes through unchanged. The old line had nothing after the file name, so the
    // expected line is built with an empty tail and not with the default one.
    EXPECT_EQ(project.text(), "^LAYOUT Ventes 10 D.T,\nD\xE9signation ASCII 1 10\n" +
                                  acl_format_line::build("Ventes", "Ventes", "", "W.fil", ""));
}

}  // namespace
}  // namespace fernhollow
