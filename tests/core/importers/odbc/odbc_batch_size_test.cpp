#include <gtest/gtest.h>

#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_command_replay.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::PostgresPeer;

class OdbcBatchSize : public OdbcProject {
protected:
    void SetUp() override {
        OdbcProject::SetUp();
        ASSERT_TRUE(PostgresPeer::shared().running()) << PostgresPeer::shared().failure();
        addSecret("Ledger login", PostgresPeer::kPassword);
        // 23 rows: no block size below divides them, so every size ends on a part-filled block;
        // row 11 is longer than its bound buffer, so it is read again inside its block.
        PostgresPeer::shared().run(
            "DROP TABLE IF EXISTS batch_lines;"
            "CREATE TABLE batch_lines (id int4, rate numeric(12,6), memo text);"
            "INSERT INTO batch_lines SELECT g, g / 7.0, CASE WHEN g % 5 = 0 THEN NULL WHEN g = 11 THEN "
            "repeat('long ', 700) ELSE repeat('Zoë ', g) END FROM generate_series(1, 23) g;");
    }
    static OdbcImportConfig linesConfig(const std::string& table, std::optional<long long> batchSize) {
        OdbcImportConfig config = postgresConfig(table, "SELECT id, rate, memo FROM batch_lines ORDER BY id");
        config.destinationColumns = {"id", "rate", "memo"};
        config.columnTypes = {"INTEGER", "DECIMAL(12, 6)", "VARCHAR"};
        config.batchSize = batchSize;
        return config;
    }
    std::string imported(const std::string& table) {
        return rows("SELECT id, rate, md5(memo) FROM " + table + " ORDER BY id");
    }
    static std::string sourceRows() {
        return PostgresPeer::shared().psql("SELECT id, rate, md5(memo) FROM batch_lines ORDER BY id");
    }
};

// The batch size travels in the saved config, and the replay of it reads every row in blocks of
// that size, whatever the size: each one gives the source's own values.
TEST_F(OdbcBatchSize, EveryBatchSizeReadsTheSourceValueForValue) {
    for (const std::optional<long long> size : {std::optional<long long>(1), std::optional<long long>(7),
                                                std::optional<long long>(23), std::optional<long long>(100000),
                                                std::optional<long long>()}) {
        SCOPED_TRACE(size ? std::to_string(*size) : std::string("none"));
        const OdbcImportConfig saved = OdbcImportConfig::fromJsonString(linesConfig("lines", size).toJsonString());
        EXPECT_EQ(saved.batchSize, size);
        EXPECT_EQ(importOdbcConfigToDuckDb(manager, saved, "SQL Script"), 23);
        EXPECT_EQ(imported("lines"), sourceRows());
    }
    // Run again over a changed source: rows added and some gone.
    PostgresPeer::shared().run("DELETE FROM batch_lines WHERE id % 3 = 0;"
                               "INSERT INTO batch_lines SELECT g, -g / 3.0, 'new ' || g FROM generate_series(30, 40) g;");
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, linesConfig("lines", 7), "SQL Script"), 27);
    EXPECT_EQ(imported("lines"), sourceRows());
}

// An import of many fetch blocks and many more of the import's own chunks than it holds at once,
// in blocks of a size that divides neither the rows nor the chunks: NULLs and values that need
// DuckDB's cast (grouped digits, kept aside as text) sit on both sides of block and chunk edges.
// Every value equals psql's reading, and again after the source changed.
TEST_F(OdbcBatchSize, ALargeImportOfManyBlocksEqualsTheSource) {
    PostgresPeer& peer = PostgresPeer::shared();
    // Edges: a fetch block every 1000 rows, a chunk every 2048.
    const std::string edge = "(g % 1000 IN (0, 1) OR g % 2048 IN (0, 1))";
    peer.run("DROP TABLE IF EXISTS big_lines;"
             "CREATE TABLE big_lines (id int4, amount numeric(12,6), posted date, stamped timestamptz, code varchar(12), "
             "memo text);"
             "INSERT INTO big_lines SELECT g, CASE WHEN " + edge + " AND g % 3 = 0 THEN NULL ELSE (g % 100003) / 7.0 END, "
             "CASE WHEN " + edge + " AND g % 3 = 1 THEN NULL ELSE date '2020-01-01' + g % 2000 END, "
             "timestamptz '2024-03-10 01:00:00-05' + g * interval '1.5 second', "
             "CASE WHEN " + edge + " THEN to_char(g * 1000 + 7, 'FM999,999,999') ELSE (g % 977)::text END, "
             "CASE WHEN " + edge + " AND g % 3 = 2 THEN NULL ELSE 'memo ' || repeat('é', g % 9) END "
             "FROM generate_series(1, 150001) g;");
    const auto config = [](std::optional<long long> batchSize) {
        OdbcImportConfig c = postgresConfig("big", "SELECT id, amount, posted, stamped, code, memo FROM big_lines ORDER BY id");
        c.destinationColumns = {"id", "amount", "posted", "stamped", "code", "memo"};
        c.columnTypes = {"INTEGER", "DECIMAL(12, 6)", "DATE", "TIMESTAMPTZ", "INTEGER", "VARCHAR"};
        c.batchSize = batchSize;
        return c;
    };
    const auto imported = [&] {
        return rows("SELECT id, amount, posted - DATE '1970-01-01', epoch_us(stamped), code, memo FROM big ORDER BY id");
    };
    const auto source = [&] {
        return peer.psql("SELECT id, amount, posted - DATE '1970-01-01', (extract(epoch FROM stamped) * 1000000)::bigint, "
                         "replace(code, ',', '')::int, memo FROM big_lines ORDER BY id");
    };
    EXPECT_EQ(importOdbcConfigToDuckDb(manager, config(1000), "SQL Script"), 150001);
    EXPECT_EQ(imported(), source());

    peer.run("DELETE FROM big_lines WHERE id % 7 = 0;"
             "UPDATE big_lines SET code = '12,345', memo = NULL WHERE id % 4096 IN (2047, 2048);"
             "INSERT INTO big_lines SELECT g, -g / 3.0, NULL, NULL, NULL, 'added' FROM generate_series(200000, 203000) g;");
    const std::string count = peer.psql("SELECT count(*) FROM big_lines");
    EXPECT_EQ(std::to_string(importOdbcConfigToDuckDb(manager, config(777), "SQL Script")) + "\n", count);
    EXPECT_EQ(imported(), source());
}

// A fetch asks the rows given, at least one, and never more than a block of bounded memory holds.
TEST_F(OdbcBatchSize, ABlockHoldsTheRowsAskedWithinItsMemory) {
    const OdbcImportConfig config = linesConfig("", std::nullopt);
    OdbcConnection connection;
    connection.connect(buildOdbcConnectionStringFromConfig(config, config.database, config.host,
                                                           std::string(PostgresPeer::kPassword), config.port,
                                                           config.uid));
    const std::string narrow = "SELECT id FROM batch_lines";
    const std::string wide = "SELECT id, memo FROM batch_lines";  // the text bound wide, in 1024 characters
    EXPECT_EQ(connection.openCursor(narrow)->rowsPerFetch(), static_cast<std::size_t>(OdbcConnection::kDefaultBlockRows));
    EXPECT_EQ(connection.openCursor(narrow, {}, 7)->rowsPerFetch(), 7u);
    EXPECT_EQ(connection.openCursor(narrow, {}, 0)->rowsPerFetch(), 1u);
    const std::size_t capped = connection.openCursor(wide, {}, 100000)->rowsPerFetch();
    EXPECT_GT(capped, 1000u);
    EXPECT_LT(capped, 100000u);
    EXPECT_LE(capped * 1024 * 2 * 2, OdbcConnection::kMaxBlockBytes);
}

}  // namespace
}  // namespace fernhollow
