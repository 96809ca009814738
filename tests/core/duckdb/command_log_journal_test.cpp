#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/duckdb/command_log_journal.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

using CommandLogJournalTest = ProjectFixture;

CommandLogJournalEntry entry(int64_t logId, const std::string& text, std::optional<std::string> flow = std::nullopt) {
    // 2026-03-01 10:00:00 UTC plus the id's seconds
    return {logId, 1772359200000000 + logId * 1000000, "Flow", text, std::move(flow), flow ? std::optional<std::string>("s1") : std::nullopt};
}

void writeJournal(const std::string& projectPath, const std::string& bytes) {
    std::ofstream(CommandLogJournal::pathFor(projectPath), std::ios::binary) << bytes;
}

TEST(CommandLogJournalFormat, EntriesReadBackWholeAndADamagedTailIsDropped) {
    TempDir dir;
    const std::string path = (dir / "j.cmdlog").string();
    const CommandLogJournalEntry first = entry(1, "SELECT 'it''s'\n-- two lines, \u00e9", std::string("flow-1"));
    const CommandLogJournalEntry second = entry(2, "");
    const std::string good = CommandLogJournal::encode(first) + CommandLogJournal::encode(second);
    std::string flipped = CommandLogJournal::encode(entry(3, "CREATE TABLE x AS SELECT 3"));
    flipped.back() ^= 0x01;
    const std::string torn = CommandLogJournal::encode(entry(4, "CREATE TABLE y AS SELECT 4"));
    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;
    };
    const Case cases[] = {
        {"whole", good, 2},
        {"torn tail", good + torn.substr(0, torn.size() - 5), 2},
        {"torn header", good + torn.substr(0, 7), 2},
        {"checksum mismatch", good + flipped, 2},
        {"garbage", good + std::string("not an entry at all"), 2},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto entries = CommandLogJournal::read(path);
        ASSERT_EQ(entries.size(), c.kept);
        if (c.kept == 2) {
            EXPECT_EQ(entries[0], first);
            EXPECT_EQ(entries[1], second);
        }
    }
}

TEST_F(CommandLogJournalTest, EntriesWithoutARowBecomePendingRowsOnceOnOpen) {
    manager.runLoggedCommand("Flow", "SELECT 1");
    const std::string existing = scalar("SELECT max(log_id) FROM qxj_meta.command_log");
    manager.closeProject();
    // What a killed process leaves: an entry whose row committed, one whose row did not, a torn tail.
    const std::string tail = CommandLogJournal::encode(entry(9, "SELECT 'torn'"));
    writeJournal(path, CommandLogJournal::encode(entry(std::stoll(existing), "SELECT 1")) +
                           CommandLogJournal::encode(entry(7, "SELECT 'killed'", std::string("flow-7"))) +
                           tail.substr(0, tail.size() / 2));
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        manager.openProject(path);
        EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log"), "2");
        EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log WHERE log_id = " + existing), "success");
        EXPECT_EQ(scalar("SELECT status || '|' || command_text || '|' || source || '|' || flow_id || '|' || step_id || "
                         "'|' || strftime(ts_utc, '%Y-%m-%d %H:%M:%S') FROM qxj_meta.command_log WHERE log_id = 7"),
                  "pending|SELECT 'killed'|Flow|flow-7|s1|2026-03-01 10:00:07");
        manager.closeProject();
        EXPECT_FALSE(std::filesystem::exists(CommandLogJournal::pathFor(path)));
    }
    manager.openProject(path);
}

TEST_F(CommandLogJournalTest, LoggedStatementsLeaveNoEntryBehindWhetherTheySucceedOrFail) {
    manager.execute("CREATE TABLE t (x INTEGER)");
    const std::string journal = CommandLogJournal::pathFor(path);
    manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES (1)");
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    EXPECT_THROW(manager.runLoggedCommand("manual_entry", "INSERT INTO t VALUES ('not a number')"), DuckDbException);
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    EXPECT_EQ(scalar("SELECT string_agg(status, ',' ORDER BY log_id) FROM qxj_meta.command_log"), "success,error");
    EXPECT_EQ(scalar("SELECT string_agg(x::TEXT, ',') FROM t"), "1");
    // The command log's own table gone: a failure row cannot be written, so the entry stays for the next open.
    manager.execute("CREATE TABLE words AS SELECT 'x' AS v");
    manager.execute("DROP TABLE qxj_meta.command_log");
    EXPECT_THROW(manager.runLoggedCommand("manual_entry", "SELECT CAST(v AS INTEGER) FROM words"), DuckDbException);
    FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    EXPECT_GT(std::filesystem::file_size(journal), 0u);
    manager.closeProject();
    manager.openProject(path);
    EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log WHERE command_text LIKE 'SELECT CAST(v%'"),
              "pending");
}

}  // namespace
}  // namespace fernhollow::testing
