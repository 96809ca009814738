/*
 * Checks the rebuild of a project file that gives back free blocks, and the reading and printing
 * of database sizes. The fixture fills a project, frees a large part of it and records a
 * fingerprint of what remains. The rebuild tests then compact the file, force a failure partway or
 * leave an old backup in the way, and compare the fingerprint again to show that no data changed.
 * The size test works on plain values and needs no project.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/project_items/database_size_stats.h"
#include "core/project_items/project_compactor.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::ProjectFixture;
using Stats = DatabaseSizeStatsReader;

// A project of 1,000,000 ledger rows that lost a table of the same size, so half its blocks are free.
class ProjectCompactorTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager.execute(
            "CREATE TABLE ledger AS SELECT range AS id, 'ACC-' || (range % 997) AS account, "
            "CAST(range % 100000 AS DECIMAL(12,2)) / 7 AS amount, DATE '2024-01-01' + CAST(range % 366 AS INTEGER) AS "
            "posted FROM range(1000000)");
        // md5 text compresses poorly, so this table takes up real space in the file that its
        // removal can free.
        manager.execute("CREATE TABLE scratch AS SELECT range AS id, md5(CAST(range AS VARCHAR)) AS h FROM range(1000000)");
        // The view and the script row make the rebuild prove that it carries over more than plain
        // tables, including the qxj_meta schema.
        manager.execute("CREATE VIEW big_amounts AS SELECT * FROM ledger WHERE amount > 1000");
        manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, "
                        "is_favorite) VALUES ('1', 'S', 'duckdb', 'SELECT 1', now(), now(), false)");
        // The first checkpoint writes both tables into the file. Without it the scratch table
        // might not occupy blocks there, and the drop with its own checkpoint would leave little
        // to reclaim.
        manager.execute("CHECKPOINT");
        manager.execute("DROP TABLE scratch");
        manager.execute("CHECKPOINT");
        fingerprint = tablesFingerprint();
    }

    // Summing the row hashes makes the result independent of row order, so a rebuild may store
    // rows differently and still match. Querying the view also shows that it still resolves
    // against its table.
    std::string tablesFingerprint() {
        return scalar("SELECT count(*) || '/' || sum(hash(id, account, amount, posted)) FROM ledger") + "|" +
               scalar("SELECT count(*) FROM big_amounts") + "|" + scalar("SELECT string_agg(name) FROM qxj_meta.sql_scripts");
    }

    std::string fingerprint;
};

TEST_F(ProjectCompactorTest, RebuildShrinksTheFileAndKeepsEveryTable) {
    const auto before = Stats::load(manager, path);
    // Without free space at the start, the shrinking checked below would prove nothing.
    ASSERT_GT(before.freeBytes, 0);
    const auto outcome = ProjectCompactor::compact(manager, path, before);
    EXPECT_TRUE(outcome.rebuilt);
    EXPECT_GT(outcome.reclaimed, 0);
    EXPECT_LT(Stats::fileSize(path), before.totalBytes);
    EXPECT_TRUE(manager.isOpen());  // it was open before
    EXPECT_EQ(tablesFingerprint(), fingerprint);
    EXPECT_FALSE(fs::exists(ProjectCompactor::backupFilePath(path)));
    EXPECT_FALSE(fs::exists(ProjectCompactor::freshFilePath(path)));
}

TEST_F(ProjectCompactorTest, AFailedRebuildPutsBackTheSameBytes) {
    // Closing first lets the file settle, so the bytes read here are the ones the rebuild starts
    // from.
    manager.closeProject();
    const std::string original = testing::readFile(path);
    for (const char* failingStep : {"copied", "swapped", "reopened"}) {
        // The rebuild reports each of these steps to the hook by name, and throwing there stands
        // in for a failure at that point. A step name that was not reported would let the rebuild
        // succeed and fail the EXPECT_THROW.
        const auto hook = [&](const std::string& step) {
            if (step == failingStep) throw FernhollowException(std::string("forced failure at ") + step);
        };
        EXPECT_THROW(ProjectCompactor::rebuildDatabaseFileForCompaction(manager, path, hook), FernhollowException)
            << failingStep;
        // Closed again before the comparison, so that the file is read at rest whichever state the
        // failed rebuild left the manager in.
        manager.closeProject();
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole database files.
        EXPECT_TRUE(testing::readFile(path) == original) << failingStep;
        EXPECT_FALSE(fs::exists(ProjectCompactor::backupFilePath(path))) << failingStep;
        // DuckDB would replay a leftover write-ahead log into the restored file at the next open.
        EXPECT_FALSE(fs::exists(path + ".wal")) << failingStep;
    }
    manager.openProject(path);
    EXPECT_EQ(tablesFingerprint(), fingerprint);
}

TEST_F(ProjectCompactorTest, AStaleBackupIsKeptAndStopsTheRebuild) {
    testing::writeFile(ProjectCompactor::backupFilePath(path), "an earlier copy");
    EXPECT_THROW(ProjectCompactor::rebuildDatabaseFileForCompaction(manager, path), FernhollowException);
    EXPECT_EQ(testing::readFile(ProjectCompactor::backupFilePath(path)), "an earlier copy");
    // ensureOpen serves whether or not the refused rebuild left the project open.
    manager.ensureOpen(path);
    EXPECT_EQ(tablesFingerprint(), fingerprint);
}

TEST(DatabaseSizeStats, SizeTextsAndFormatting) {
    // Both KB and KiB count in steps of 1024, so "12 MB" is 12 * 1024 * 1024 = 12582912, and the
    // space before the unit is optional. An unknown unit or a null gives no value instead of 0.
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(std::string("1.5 KiB")), 1536);
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(std::string("12 MB")), 12582912);
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(std::string("256KB")), 262144);
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(std::string("0 bytes")), 0);
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(std::string("12 parsecs")), std::nullopt);
    EXPECT_EQ(Stats::parseHumanReadableSizeToBytes(DbValue{}), std::nullopt);
    EXPECT_EQ(Stats::toInt(std::string("1,024 blocks")), 1024);
    EXPECT_EQ(Stats::toInt(std::string("1-2")), std::nullopt);
    EXPECT_EQ(Stats::toInt(std::string("-")), std::nullopt);
    // Fractions are cut towards zero, not rounded: -2.7 gives -2.
    EXPECT_EQ(Stats::toInt(-2.7), -2);
    EXPECT_EQ(Stats::formatBytes(0), "0.00 MB");
    // A negative size prints as zero, and the text changes from MB to GB at 1024 MB.
    EXPECT_EQ(Stats::formatBytes(-5), "0.00 MB");
    EXPECT_EQ(Stats::formatBytes(5242880), "5.00 MB");
    EXPECT_EQ(Stats::formatBytes(1073741824), "1.00 GB");
}

}  // namespace
}  // namespace fernhollow
