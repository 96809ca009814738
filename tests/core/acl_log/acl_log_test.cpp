/*
 * Checks how an ACL log becomes command entries, how selected entries become a script, and how the
 * entries are arranged for display as dates, groups and commands. The reader assigns ids by
 * position, and the hierarchy, the collapsed keys and the selection refer back to those ids or to
 * row keys built from date and command. The hierarchy tests therefore start from a parsed or
 * hand-made entry list, build the rows, and pass them to the collapse and check box functions.
 */
#include <gtest/gtest.h>

#include "core/acl/acl_project_parser.h"
#include "core/acl_log/acl_log_entries.h"
#include "core/acl_log/acl_log_hierarchy.h"
#include "../acl/acl_project_fixture.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using Kind = AclLogHierarchyRow::Kind;

// Builds entries with the ids the reader would give. The size is read before the entry is added,
// so numbering starts at acl_log_0.
std::vector<AclLogEntry> entries(std::vector<std::pair<std::string, std::string>> commands) {
    std::vector<AclLogEntry> result;
    for (auto& [command, timestamp] : commands)
        result.push_back({command, timestamp, "acl_log_" + std::to_string(result.size())});
    return result;
}

TEST(AclLogReader, CommandLinesTakeTheNextLineAsTheirTimeStamp) {
    const auto read = AclLogReader::parseLogText(
        "\xEF\xBB\xBF@ OPEN Sales\r\n"
        "  10:00:01 - 4/18/2016\r\n"
        "result text that is ignored\n"
        "\n"
        "@ SUMMARIZE ON Region\n"
        "@ OPEN Stock\n"
        "@Not a command\n"
        "@  COUNT  ");
    // The line after a command is its time stamp unless it is itself a command. "@Not a command"
    // lacks the blank after @, so it counts as an ordinary line and becomes the time stamp of OPEN
    // Stock. SUMMARIZE is followed directly by another command and gets none.
    EXPECT_EQ(read, entries({{"OPEN Sales", "10:00:01 - 4/18/2016"},
                             {"SUMMARIZE ON Region", ""},
                             {"OPEN Stock", "@Not a command"},
                             {"COUNT", ""}}));
    EXPECT_TRUE(AclLogReader::parseLogText("").empty());
}

TEST(AclLogReader, TheFileLiesInTheProjectFolderAndMustBeUtf8) {
    AclProjectFixture project("@ACL1800\n");
    testing::writeFile((project / "Audit.LOG").string(), "@ OPEN Caf\xC3\xA9\n");
    testing::writeFile((project / "Bad.LOG").string(), "@ OPEN Caf\xE9\n");
    EXPECT_EQ(AclLogReader::readLogFile(project.path(), "Audit.LOG"), entries({{"OPEN Caf\xC3\xA9", ""}}));
    // A stored name from Windows: only its base name counts, so nothing outside the folder is read.
    EXPECT_EQ(AclLogReader::readLogFile(project.path(), "C:\\Old place\\Audit.LOG").size(), 1u);
    EXPECT_EQ(AclLogReader::readLogFile(project.path(), "../../Audit.LOG").size(), 1u);
    // A lone \xE9 byte is not valid UTF-8. The whole file then yields an empty list, just as a
    // missing file or an empty project path does.
    EXPECT_TRUE(AclLogReader::readLogFile(project.path(), "Bad.LOG").empty());
    EXPECT_TRUE(AclLogReader::readLogFile(project.path(), "Missing.LOG").empty());
    EXPECT_TRUE(AclLogReader::readLogFile("", "Audit.LOG").empty());
}

TEST(AclLogReader, SelectedCommandsBecomeAScriptTheParserReadsBack) {
    AclProjectFixture project("@ACL1800\n^BATCH Old\nCOUNT\n");
    const auto log = entries({{"OPEN Sales", ""}, {"  ", ""}, {"COUNT", ""}, {"TOTAL Amount", ""}});
    // The script follows the log's order, not the order of the ids, and drops the blank command
    // acl_log_1 even though it is selected.
    const std::string body = AclLogReader::scriptBody(log, {"acl_log_3", "acl_log_1", "acl_log_0"});
    EXPECT_EQ(body, "OPEN Sales\nTOTAL Amount\n");
    ASSERT_TRUE(AclProjectParser::saveScript(project.path(), "FromLog", body));
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "FromLog"), "OPEN Sales\nTOTAL Amount\n");
}

TEST(AclLogHierarchy, DatesComeAfterTheFirstDash) {
    struct Case {
        const char* timestamp;
        const char* key;
    };
    // Blanks around the date are trimmed and a two-digit year is accepted. A second dash, a time
    // behind the dash or a five-digit year gives an empty key.
    for (const Case& c : {Case{"10:42:17 - 4/18/2016", "4/18/2016"}, Case{" 1:02:03 -  12/1/16 ", "12/1/16"},
                          Case{"4/18/2016 - 10:00:01", ""}, Case{"10:00 - 4/18/2016 - x", ""},
                          Case{"10:00 - 4/18/20161", ""}, Case{"", ""}}) {
        EXPECT_EQ(AclLogHierarchy::_dateKeyFromTimestamp(c.timestamp), c.key) << c.timestamp;
        // The first character of an empty key is 0, so this expects a date exactly where a key is
        // expected.
        EXPECT_EQ(AclLogHierarchy::_isDateTimestamp(c.timestamp), *c.key != 0) << c.timestamp;
    }
}

TEST(AclLogHierarchy, OneDateWithTwoTableOpenings) {
    const auto log = AclLogReader::parseLogText("@ OPEN Sales\n10:00:01 - 4/18/2016\n@ SUMMARIZE ON Region\n@ OPEN Stock\n@ COUNT\n");
    const auto rows = AclLogHierarchy::_buildLogHierarchy(log);
    // One date row, two group rows and four command rows. Entries without a time stamp stay under
    // the date of the command before them.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].kind, Kind::date);
    EXPECT_EQ(rows[0].key, "4/18/2016");
    EXPECT_EQ(rows[0].entryIds.size(), 4u);
    EXPECT_EQ(rows[1].kind, Kind::group);
    EXPECT_EQ(rows[1].key, "4/18/2016|0:OPEN Sales");
    EXPECT_EQ(rows[1].entryIds, (std::vector<std::string>{"acl_log_0", "acl_log_1"}));
    EXPECT_EQ(rows[2].command, "OPEN Sales");
    EXPECT_EQ(rows[2].groupKey, "4/18/2016|0:OPEN Sales");
    // Only the first group of a date run carries "0:" in its key.
    EXPECT_EQ(rows[4].key, "4/18/2016|OPEN Stock");
    EXPECT_EQ(rows[6].command, "COUNT");
    const auto collapsed = AclLogHierarchy::_initialCollapsedKeysForHierarchy(rows);
    // The last date and its last group start open, so only the Sales group is collapsed. Its own
    // row stays visible while the commands in it are hidden.
    EXPECT_EQ(collapsed, (std::set<std::string>{"4/18/2016|0:OPEN Sales"}));
    EXPECT_TRUE(AclLogHierarchy::isRowVisible(rows[1], collapsed));
    EXPECT_FALSE(AclLogHierarchy::isRowVisible(rows[2], collapsed));
    EXPECT_TRUE(AclLogHierarchy::isRowVisible(rows[5], collapsed));
    EXPECT_TRUE(AclLogHierarchy::_buildLogHierarchy({}).empty());
}

TEST(AclLogHierarchy, RunsOfDatesAndWhatStartsAGroup) {
    const auto log = entries({{"COUNT", ""},
                              {"OPEN A", "1:00 - 1/2/2020"},
                              {"OPEN A SECONDARY", ""},
                              {"open b", "1:00 - 1/2/2020"},
                              {"OPEN A", "2:00 - 1/3/2020"},
                              {"OPEN A", "3:00 - 1/2/2020"}});
    const auto rows = AclLogHierarchy::_buildLogHierarchy(log);
    std::vector<std::string> dates, groups;
    for (const auto& row : rows) {
        if (row.kind == Kind::date) dates.push_back(row.key);
        if (row.kind == Kind::group) groups.push_back(row.key);
    }
    // Commands ahead of the first time stamp fall under "Unknown date". A date that returns after
    // another one begins a new run instead of joining the earlier one.
    EXPECT_EQ(dates, (std::vector<std::string>{"Unknown date", "1/2/2020", "1/3/2020", "1/2/2020"}));
    // OPEN starts a group in any letter case, but OPEN with SECONDARY does not. The first command
    // of a date run starts one whatever it is, as COUNT shows.
    EXPECT_EQ(groups, (std::vector<std::string>{"Unknown date|0:COUNT", "1/2/2020|0:OPEN A", "1/2/2020|open b",
                                                "1/3/2020|0:OPEN A", "1/2/2020|0:OPEN A"}));
    // The last date's key is shared with the second run: both start open, and the group they share.
    const auto collapsed = AclLogHierarchy::_initialCollapsedKeysForHierarchy(rows);
    EXPECT_EQ(collapsed, (std::set<std::string>{"Unknown date", "1/3/2020", "Unknown date|0:COUNT", "1/2/2020|open b",
                                                "1/3/2020|0:OPEN A"}));
}

TEST(AclLogHierarchy, ACheckBoxSelectsAllOrClearsAll) {
    const auto rows = AclLogHierarchy::_buildLogHierarchy(entries({{"OPEN A", ""}, {"COUNT", ""}, {"OPEN B", ""}}));
    const auto& date = rows[0];
    std::set<std::string> selected{"acl_log_1"};
    EXPECT_EQ(AclLogHierarchy::rowCheck(date, selected), AclLogRowCheck::partial);
    // Toggling a partly selected row clears it; only a row with nothing selected is filled.
    AclLogHierarchy::toggleRowSelection(date, selected);
    EXPECT_TRUE(selected.empty());
    AclLogHierarchy::toggleRowSelection(date, selected);
    EXPECT_EQ(selected.size(), 3u);
    EXPECT_EQ(AclLogHierarchy::rowCheck(date, selected), AclLogRowCheck::checked);
    // A command row covers just its own entry, so this removes one of three ids and the date falls
    // back to partial.
    AclLogHierarchy::toggleRowSelection(rows.back(), selected);  // the command OPEN B
    EXPECT_EQ(AclLogHierarchy::rowCheck(date, selected), AclLogRowCheck::partial);
    EXPECT_FALSE(AclLogHierarchy::anySelected(rows.back(), selected));
}

}  // namespace
}  // namespace fernhollow
