/*
 * Checks how edits to column names and types are applied by rebuilding a table. The current schema
 * is read into a list of edits, a test changes some of them, and the applier turns the list into
 * three statements: copy into a temporary table, drop the original, rename the copy. Results are
 * read back from the database, including after failures halfway through.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/project_items/column_samples.h"
#include "core/project_items/table_schema_applier.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {
namespace {

using testing::ProjectFixture;
using T = EditableColumnType;

class TableSchemaApplierTest : public ProjectFixture {
protected:
    // Gives one edit per column, with old and new values equal until a test changes them. The
    // table name is quoted but its own double quotes are not doubled, so it must contain none.
    std::vector<TableSchemaColumnEdit> columnsOf(const std::string& table) {
        return TableSchemaApplier::columnsFromSchema(manager.query("DESCRIBE \"" + table + "\""));
    }
};

TEST_F(TableSchemaApplierTest, RetypesAVarcharDateColumnWithItsInferredFormat) {
    manager.execute("CREATE TABLE ledger (Posted VARCHAR, Amount DECIMAL(12,2));"
                    "INSERT INTO ledger VALUES ('03/15/2024', 10.50), ('12/01/2023', 2.25), (NULL, 1)");
    auto columns = columnsOf("ledger");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].oldType, T::string);
    EXPECT_EQ(columns[1].oldType, T::numeric);
    const auto samples = ColumnSamples::forTableColumn(manager, "Posted", "ledger");
    // The table has three rows but gives two samples, because the NULL is left out.
    EXPECT_EQ(samples.size(), 2u);
    columns[0].newType = T::date;
    columns[0].newName = "Posted On";
    // 03/15/2024 settles the format, since 15 cannot be a month; 12/01/2023 alone could be read
    // either way. Hence 1 December, not 12 January, as the minimum below.
    columns[0].dateFormat = inferTextDateFormat(samples);
    EXPECT_TRUE(TableSchemaApplier::isDirty(columns[0]));
    EXPECT_FALSE(TableSchemaApplier::isDirty(columns[1]));
    TableSchemaApplier::apply(columns, manager, "ledger");
    EXPECT_EQ(scalar("SELECT data_type FROM information_schema.columns WHERE table_name = 'ledger' AND "
                     "column_name = 'Posted On'"),
              "DATE");
    EXPECT_EQ(scalar("SELECT CAST(min(\"Posted On\") AS VARCHAR) FROM ledger"), "2023-12-01");
    // 10.50 + 2.25 + 1 = 13.75, so the row with the NULL date also came through the rebuild.
    EXPECT_EQ(scalar("SELECT CAST(sum(Amount) AS VARCHAR) FROM ledger"), "13.75");
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name LIKE '%__qxj_schema_tmp'"), "0");
}

TEST_F(TableSchemaApplierTest, StatementsQuoteNamesAndKeepUnchangedColumnsBare) {
    auto columns = std::vector<TableSchemaColumnEdit>{
        {"a", "a", T::string, T::string, std::nullopt, std::nullopt},
        {"b", " new b ", T::numeric, T::numeric, std::nullopt, std::nullopt},
    };
    // The double quote in x"y is dropped from the temporary name but doubled wherever the real
    // table is named. The new name " new b " is trimmed before it becomes an alias.
    const auto statements = TableSchemaApplier::buildStatements(columns, "x\"y");
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "CREATE TABLE main.\"xy__qxj_schema_tmp\" AS SELECT\n  \"a\",\n  \"b\" AS \"new b\"\n"
                             "FROM main.\"x\"\"y\"");
    EXPECT_EQ(statements[1], "DROP TABLE main.\"x\"\"y\"");
    // The order matters: the original name is free for the copy only after the DROP.
    EXPECT_EQ(statements[2], "ALTER TABLE main.\"xy__qxj_schema_tmp\" RENAME TO \"x\"\"y\"");
    EXPECT_ANY_THROW(TableSchemaApplier::buildStatements({}, "x"));
}

// The rebuild is one transaction: a failing step leaves the table whole and no temporary table behind.
TEST_F(TableSchemaApplierTest, AFailingRebuildLeavesTheTableAsItWas) {
    manager.execute("CREATE TABLE t (a VARCHAR PRIMARY KEY, b VARCHAR); INSERT INTO t VALUES ('1', 'x');"
                    "CREATE TABLE child (a VARCHAR REFERENCES t(a))");
    auto columns = columnsOf("t");
    columns[1].newName = "a";  // two columns named a: the CREATE fails
    EXPECT_ANY_THROW(TableSchemaApplier::apply(columns, manager, "t"));
    // Reading the schema again discards the duplicate name set above, so the next failure has a
    // different cause.
    columns = columnsOf("t");
    columns[0].newName = "c";
    // DuckDB refuses to drop a table another table references: the failure comes after the CREATE.
    EXPECT_ANY_THROW(TableSchemaApplier::apply(columns, manager, "t"));
    // '1' and 'x' join to 1x, which shows that the row survived and that both columns kept their
    // old names.
    EXPECT_EQ(scalar("SELECT a || b FROM t"), "1x");
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 't__qxj_schema_tmp'"), "0");
    // A later save still works.
    manager.execute("DROP TABLE child");
    TableSchemaApplier::apply(columns, manager, "t");
    EXPECT_EQ(scalar("SELECT c FROM t"), "1");
}

}  // namespace
}  // namespace fernhollow
