#include "core/sql_utils/sql_table_renames.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

// Each case: SQL naming the table "ledger" (renamed "ledger_2") and "Big Items" (renamed
// "big items 2"), and the text that should come back.
TEST(SqlTableRenames, OnlyNamesInATablesPlaceFollowTheRename) {
    const std::map<std::string, std::string> renames = {{"ledger", "ledger_2"}, {"big items", "big items 2"}};
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT * FROM ledger", "SELECT * FROM ledger_2"},
        {"select * from LEDGER l join \"Big Items\" b on l.id = b.id",
         "select * from ledger_2 l join \"big items 2\" b on l.id = b.id"},
        {"SELECT * FROM main.ledger, other, ledger WHERE ledger.amount > 0",
         "SELECT * FROM main.ledger_2, other, ledger_2 WHERE ledger_2.amount > 0"},
        {"INSERT INTO ledger SELECT * FROM staging", "INSERT INTO ledger_2 SELECT * FROM staging"},
        {"CREATE OR REPLACE TABLE ledger AS (SELECT 1 AS id)", "CREATE OR REPLACE TABLE ledger_2 AS (SELECT 1 AS id)"},
        {"DROP TABLE IF EXISTS ledger; UPDATE ledger SET amount = 0", "DROP TABLE IF EXISTS ledger_2; UPDATE ledger_2 SET amount = 0"},
        {"DELETE FROM ledger WHERE id IN (SELECT id FROM \"Big Items\")",
         "DELETE FROM ledger_2 WHERE id IN (SELECT id FROM \"big items 2\")"},
        {"amount > (SELECT avg(amount) FROM ledger)", "amount > (SELECT avg(amount) FROM ledger_2)"},
        {"SELECT * FROM Big_Items", "SELECT * FROM Big_Items"},
        // Strings, comments, longer names, columns, functions and other schemas keep their text.
        {"SELECT 'ledger', \"ledger\" FROM t -- from ledger", "SELECT 'ledger', \"ledger\" FROM t -- from ledger"},
        {"SELECT ledger, ledger_total FROM ledger_totals /* FROM ledger */",
         "SELECT ledger, ledger_total FROM ledger_totals /* FROM ledger */"},
        {"SELECT * FROM ledger(3)", "SELECT * FROM ledger(3)"},
        {"SELECT * FROM archive.ledger", "SELECT * FROM archive.ledger"},
        {"SELECT $$FROM ledger$$, E'x' FROM x", "SELECT $$FROM ledger$$, E'x' FROM x"},
        {"SELECT 'it''s FROM ledger' FROM x", "SELECT 'it''s FROM ledger' FROM x"},
        // A CTE or an alias of that name is the text's own.
        {"WITH ledger AS (SELECT 1 AS id) SELECT ledger.id FROM ledger",
         "WITH ledger AS (SELECT 1 AS id) SELECT ledger.id FROM ledger"},
        {"SELECT ledger.id FROM (SELECT * FROM ledger) AS ledger",
         "SELECT ledger.id FROM (SELECT * FROM ledger_2) AS ledger"},
        {"SELECT ledger.id FROM ledger AS ledger", "SELECT ledger.id FROM ledger_2 AS ledger"},
    };
    for (const Case& c : cases) EXPECT_EQ(renameSqlTables(c.sql, renames), c.expected) << c.sql;

    // A bare name that needs quotes under its new name gets them.
    EXPECT_EQ(renameSqlTables("SELECT * FROM \"Big Items\", big", {{"big", "Big-2"}}),
              "SELECT * FROM \"Big Items\", \"Big-2\"");
    EXPECT_EQ(renameSqlTables("SELECT * FROM ledger", {}), "SELECT * FROM ledger");
}

}  // namespace
}  // namespace fernhollow
