/*
 * Checks how DuckDB column types become field descriptions with a category, a length and a number
 * of decimals, and how the fields of a table are read. The first test compares the type map with
 * the other readers of type text, so that they cannot drift apart. The remaining tests create
 * tables in the fixture's project and load their fields by table name. The last one passes loaded
 * fields on to type inference, where a lost decimal scale would give a calculated field the wrong
 * type.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/table_fields_loader.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_type_map.h"
#include "core/variables/duckdb_type_inference.h"

namespace fernhollow {
namespace {

using testing::ProjectFixture;

TEST(DuckDbTypeMap, OneCategoryLengthAndScaleForEveryType) {
    struct Case {
        const char* type;
        const char* category;
        int length;
        std::optional<int> decimals;
    };
    // A precision and scale in the type text are used as given, and a bare DECIMAL counts as 18
    // and 2. Integer types have no decimals, while DOUBLE and FLOAT get 4. "INTEGER[]" and
    // "STRUCT(a INTEGER)" contain the word INTEGER yet must be Character, so a search for the type
    // name inside the text would be wrong.
    const std::vector<Case> cases = {
        {"DECIMAL(12,3)", "Numeric", 12, 3},        {"decimal(18, 2)", "Numeric", 18, 2},
        {"DECIMAL", "Numeric", 18, 2},              {"NUMERIC(38,10)", "Numeric", 38, 10},
        {"VARCHAR", "Character", 255, std::nullopt}, {"VARCHAR(40)", "Character", 40, std::nullopt},
        {"BIGINT", "Numeric", 18, std::nullopt},    {"INTEGER", "Numeric", 10, std::nullopt},
        {"SMALLINT", "Numeric", 10, std::nullopt},  {"TINYINT", "Numeric", 10, std::nullopt},
        {"HUGEINT", "Numeric", 18, std::nullopt},   {"UBIGINT", "Numeric", 18, std::nullopt},
        {"UINTEGER", "Numeric", 10, std::nullopt},  {"DOUBLE", "Numeric", 18, 4},
        {"FLOAT", "Numeric", 18, 4},                {"BOOLEAN", "Logical", 1, std::nullopt},
        {"DATE", "Date", 8, std::nullopt},          {"TIMESTAMP WITH TIME ZONE", "Datetime", 20, std::nullopt},
        {"TIMESTAMP_NS", "Datetime", 20, std::nullopt}, {"INTERVAL", "Character", 255, std::nullopt},
        {"INTEGER[]", "Character", 255, std::nullopt},  {"STRUCT(a INTEGER)", "Character", 255, std::nullopt},
        {"UUID", "Character", 255, std::nullopt},   {"BLOB", "Character", 255, std::nullopt},
    };
    for (const auto& c : cases) {
        const AclField field = DuckDbTypeMap::fieldFor("F", c.type);
        EXPECT_EQ(field.type, c.category) << c.type;
        EXPECT_EQ(field.length, c.length) << c.type;
        EXPECT_EQ(field.decimals, c.decimals) << c.type;
        EXPECT_EQ(field.startPosition, 1) << c.type;
        // The other readers of DuckDB types agree with the map.
        EXPECT_EQ(DuckDbTypeInference::duckTypeToAclCategory(c.type), c.category) << c.type;
    }
    // The column editor has its own type enum, so the two cases easiest to get wrong are checked
    // there as well: a small integer and a list of integers.
    EXPECT_EQ(editableTypeFromDuckDb("SMALLINT"), EditableColumnType::numeric);
    EXPECT_EQ(editableTypeFromDuckDb("INTEGER[]"), EditableColumnType::string);
}

class TableFieldsLoaderTest : public ProjectFixture {};

TEST_F(TableFieldsLoaderTest, ReadsColumnsInOrderKeepingDecimalScale) {
    // In SQL the quotes inside the name are doubled; the table is really called Ledger O'Brien
    // "x", and the loader below gets that plain name and must do its own quoting.
    manager.execute("CREATE TABLE \"Ledger O'Brien \"\"x\"\"\" (Account VARCHAR, Amount DECIMAL(12,2), Posted DATE, "
                    "Units SMALLINT)");
    const auto fields = TableFieldsLoader::loadTableFields(manager, "Ledger O'Brien \"x\"");
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "Account");
    EXPECT_EQ(fields[1].type, "Numeric");
    EXPECT_EQ(fields[1].length, 12);
    // The scale must come through as 2; without it the amounts would look like whole numbers.
    EXPECT_EQ(fields[1].decimals, 2);
    EXPECT_EQ(fields[2].type, "Date");
    EXPECT_EQ(fields[3].type, "Numeric");
}

TEST_F(TableFieldsLoaderTest, MissingTableGivesNoFieldsAndNameIsNeverSqlText) {
    manager.execute("CREATE TABLE victim (a INTEGER)");
    EXPECT_TRUE(TableFieldsLoader::loadTableFields(manager, "nothing").empty());
    // A name that would be SQL when put bare after DESCRIBE only names a (missing) table.
    EXPECT_TRUE(TableFieldsLoader::loadTableFields(manager, "victim; DROP TABLE victim").empty());
    // The table has no rows, so "0" is the expected count. Had the name been run as SQL, the table
    // would be gone and this query would fail.
    EXPECT_EQ(scalar("SELECT count(*) FROM victim"), "0");
}

TEST_F(TableFieldsLoaderTest, ReadsTheHeldProjectAndNeverOpensAClosedOne) {
    manager.execute("CREATE TABLE t (a DECIMAL(9,4))");
    // This variant also takes the path of the project the caller expects, and reads through the
    // manager that already holds it.
    const auto fields = TableFieldsLoader::loadTableFieldsFromDuckDb(manager, "t", path);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].decimals, 4);
    manager.closeProject();
    EXPECT_THROW(TableFieldsLoader::loadTableFieldsFromDuckDb(manager, "t", path), ProjectNotHeldException);
    EXPECT_FALSE(manager.isOpen());
    // With no project path there is nothing to read, so the result is an empty list and not the
    // exception thrown for a project that is no longer held.
    EXPECT_TRUE(TableFieldsLoader::loadTableFieldsFromDuckDb(manager, "t", std::nullopt).empty());
    manager.openProject(path);
}

// A calculated field over DECIMAL inputs loaded for a batch run must not be typed as an integer.
TEST_F(TableFieldsLoaderTest, BatchFieldsOfDecimalColumnsProbeAsNonIntegers) {
    manager.execute("CREATE TABLE sales (Amount DECIMAL(12,2), Tax DECIMAL(12,2), Qty INTEGER)");
    const auto fields = BatchWorkflowLoader::loadTableFields(manager, "sales");
    ASSERT_EQ(fields.size(), 3u);
    // The sum of two DECIMAL(12,2) columns is inferred as DOUBLE, which keeps the cents.
    EXPECT_EQ(DuckDbTypeInference::inferSqlDdlFromExpression(path, fields, "Amount + Tax", {}, manager),
              std::optional<std::string>("DOUBLE"));
    // The integer column is the counterpart: Qty + 1 gives BIGINT, so the DOUBLE above comes from
    // the column types and is not a general default.
    EXPECT_EQ(DuckDbTypeInference::inferSqlDdlFromExpression(path, fields, "Qty + 1", {}, manager),
              std::optional<std::string>("BIGINT"));
    // A field that still carries the raw DuckDB type text probes as a non-integer too.
    const std::vector<AclField> raw = {AclField("Amount", "DECIMAL(12,2)", 0, 0)};
    // Length and decimals are both 0 here, which on their own would suggest an integer, so the
    // type text has to decide.
    EXPECT_EQ(DuckDbTypeInference::aclFieldToSqlCastType(raw.front()), "DOUBLE");
}

}  // namespace
}  // namespace fernhollow
