/*
 * Sends one wide query of 3000 rows through several reading paths and requires them to agree. The
 * first test compares the block view with plain rows, value by value, after the source table is
 * gone. The second compares the hash taken from plain rows with the one a logged command reports,
 * with its rows kept and with them dropped.
 */
#include <gtest/gtest.h>

#include "core/duckdb/result_hasher.h"
#include "core/duckdb/sql_logger.h"
#include "project_fixture.h"

namespace fernhollow::testing {
namespace {

class RowBlocksTest : public ProjectFixture {};

// Kind and canonical text of every value (NaN is not equal to itself).
std::string rowText(const DbRow& row) {
    std::string text;
    for (const DbValue& value : row.values()) {
        // The variant index goes in front, so two values of different kinds that print the same
        // text still compare as different.
        text += std::to_string(value.index()) + ":";
        ResultHasher::appendJsonValue(text, value);
        text += ' ';
    }
    return text;
}

// Every column type the hasher writes from the vectors itself, and some it leaves to DbValue, with NULLs,
// escapes, non-ASCII text and special reals, across more than one chunk.
constexpr const char* kMixedRows =
    "SELECT range AS id, (range % 3 = 0) AS flag, (range % 100 - 50)::TINYINT AS i8, (range * 7)::SMALLINT AS i16, "
    "(range * -11)::INTEGER AS i32, (range % 200)::UTINYINT AS u8, range::USMALLINT AS u16, range::UINTEGER AS u32, "
    "(range / 7.0)::FLOAT AS f, CASE range % 5 WHEN 0 THEN NULL WHEN 1 THEN 'nan'::DOUBLE WHEN 2 THEN "
    "'-inf'::DOUBLE ELSE range * 1e-7 END AS d, "
    "CASE WHEN range % 4 = 0 THEN NULL ELSE 'label \"' || range || E'\\n\u00e9 long enough to leave the inline form' "
    "END AS label, (range * 1.25 - 7)::DECIMAL(12,2) AS m, (range * -1.5)::DECIMAL(38,3) AS wide, DATE '2026-01-01' + range::INTEGER AS day, "
    "[range, NULL] AS list, 18446744073709551615::UBIGINT - range AS big FROM range(3000) ORDER BY id";

TEST_F(RowBlocksTest, TheRowViewReadsWhatTheRowsReadAndTheChunksOutliveTheirTable) {
    manager.execute(std::string("CREATE TABLE mixed AS ") + kMixedRows);
    const DbBlockRows blocks = manager.queryBlocks("SELECT * FROM mixed ORDER BY id");
    const DbRows rows = manager.query("SELECT * FROM mixed ORDER BY id");
    // The table is dropped and the file checkpointed before any block is read, so the reads below
    // cannot lean on the table's storage.
    manager.execute("DROP TABLE mixed");
    manager.execute("CHECKPOINT");
    ASSERT_EQ(blocks.size(), 3000u);
    // DuckDB fills vectors of 2048 rows by default, so 3000 rows need at least two chunks and the
    // walk has to cross a boundary.
    ASSERT_GT(blocks.blocks().size(), 1u);
    size_t index = 0;
    for (const DbRow& row : blocks) {
        ASSERT_EQ(rowText(row), rowText(rows[index])) << "row " << index;
        ++index;
    }
    EXPECT_EQ(index, 3000u);
    EXPECT_EQ(rowText(blocks.at(2999)), rowText(rows[2999]));
    // Row 2049 lies past the first 2048. The column lists are dereferenced to compare the names,
    // not the addresses.
    EXPECT_EQ(*blocks.at(2049).columns(), *rows[2049].columns());
    EXPECT_THROW(blocks.at(3000), std::out_of_range);
    EXPECT_EQ(blocks.toRows().size(), 3000u);
    EXPECT_TRUE(manager.queryBlocks("SELECT 1 AS x FROM range(0)").empty());
}

TEST_F(RowBlocksTest, AChunkHashesAsItsRowsDoKeptOrNot) {
    const DbRows rows = manager.query(kMixedRows);
    const auto byRows = SqlLogger::hashResults(&rows);
    ASSERT_TRUE(byRows);
    LoggedCommandOptions keep;
    const QueryResult kept = manager.runLoggedCommand("manual_entry", kMixedRows, keep);
    EXPECT_EQ(kept.resultHash, byRows);
    EXPECT_EQ(kept.rows.size(), 3000u);
    LoggedCommandOptions none;
    // Without kept rows the hash must come from the chunks as they pass, and the row count from
    // rowsAffected, since rows stays empty.
    none.keepRows = false;
    const QueryResult counted = manager.runLoggedCommand("manual_entry", kMixedRows, none);
    EXPECT_EQ(counted.resultHash, byRows);
    EXPECT_TRUE(counted.rows.empty());
    EXPECT_EQ(counted.rowsAffected, 3000);
    const auto log = manager.query(
        "SELECT result_summary, rows_affected, hash_of_result FROM qxj_meta.command_log ORDER BY log_id DESC LIMIT 2");
    ASSERT_EQ(log.size(), 2u);
    // The two newest log rows belong to the two runs above. Summary, count and hash must match, so
    // the log doesn't show whether the rows were kept.
    EXPECT_EQ(log[0].values(), log[1].values());
    EXPECT_EQ(dbValueText(log[0].value(0)), "3000 rows affected");
}

}  // namespace
}  // namespace fernhollow::testing
