/*
 * Checks how types are worked out for fields, variables and expressions, from plain name mappings
 * up to asking DuckDB. Expressions are bound to a virtual schema, a SELECT with one typed column
 * per field and variable, and a DESCRIBE over it reports the type without reading table data. The
 * first tests need no database or compare only the SQL text. The later ones run the probes, first
 * with a manager that was never opened and then with a project it holds, and check that probing
 * neither changes the project nor opens or closes it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/variables/duckdb_type_inference.h"
#include "variables_project_fixture.h"

namespace fernhollow {
namespace {

using Inference = DuckDbTypeInference;

// Only the two names and the data type vary; the task fields stay "Task001" even when the
// qualified name says Task002, so these tests depend on the names alone.
TaskScalarVariable variable(const std::string& base, const std::string& qualified, const std::string& dataType) {
    return TaskScalarVariable{base, qualified, "Task001", "Task001", "record_count", dataType};
}

TEST(DuckDbTypeMappings, MapDuckDbTypeNames) {
    struct Case {
        std::string duckType;
        std::string aclCategory;
        std::string propagated;
        std::string ddl;
    };
    // Names are trimmed, matched in any case and stripped of arguments such as (18,2). Column
    // types are widened: UBIGINT becomes HUGEINT because its upper half does not fit a signed
    // 64-bit BIGINT. TIME counts as Datetime but keeps TIME as its column type, and types without
    // a mapping of their own, such as INTERVAL, end as text.
    const std::vector<Case> cases = {
        {"DECIMAL(18,2)", "Numeric", "Decimal", "DOUBLE"},
        {"UBIGINT", "Numeric", "Integer", "HUGEINT"},
        {"USMALLINT", "Numeric", "Integer", "BIGINT"},
        {" integer ", "Numeric", "Integer", "BIGINT"},
        {"HUGEINT", "Numeric", "Integer", "HUGEINT"},
        {"TIMESTAMP WITH TIME ZONE", "Datetime", "DateTime", "TIMESTAMP"},
        {"DATE", "Date", "Date", "DATE"},
        {"TIME", "Datetime", "DateTime", "TIME"},
        {"BOOLEAN", "Logical", "Logical", "BOOLEAN"},
        {"BLOB", "Character", "Text", "VARCHAR"},
        {"VARCHAR", "Character", "Text", "VARCHAR"},
        {"INTERVAL", "Character", "Text", "VARCHAR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inference::duckTypeToAclCategory(c.duckType), c.aclCategory) << c.duckType;
        EXPECT_EQ(Inference::duckTypeToPropagatedDataType(c.duckType), c.propagated) << c.duckType;
        EXPECT_EQ(Inference::duckTypeToSqlDdl(c.duckType), c.ddl) << c.duckType;
    }
}

TEST(DuckDbTypeMappings, CastTypesOfFieldsAndConstantsOfVariables) {
    struct Case {
        AclField field;
        std::string castType;
    };
    // A numeric field becomes DOUBLE only when it has decimals; 0 and none given both mean BIGINT.
    // A character field of length 0 gets VARCHAR without a length.
    const std::vector<Case> cases = {
        {AclField("a", "Numeric", 1, 12, 2), "DOUBLE"},
        {AclField("a", "Numeric", 1, 12, 0), "BIGINT"},
        {AclField("a", "Numeric", 1, 12), "BIGINT"},
        {AclField("a", "Logical", 1, 1), "BOOLEAN"},
        {AclField("a", "Date", 1, 10), "DATE"},
        {AclField("a", "Datetime", 1, 19), "TIMESTAMP"},
        {AclField("a", "Character", 1, 30), "VARCHAR(30)"},
        {AclField("a", "Character", 1, 0), "VARCHAR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inference::aclFieldToSqlCastType(c.field), c.castType) << c.field.toString();
    }
    EXPECT_EQ(Inference::variableTypedConstant("Integer"), "CAST(100 AS BIGINT)");
    EXPECT_EQ(Inference::variableTypedConstant("DateTime"), "CAST(TIMESTAMP '2020-01-01 12:00:00' AS TIMESTAMP)");
    // A type name it does not know is treated as text.
    EXPECT_EQ(Inference::variableTypedConstant("whatever"), "CAST('default' AS VARCHAR)");
}

TEST(DuckDbTypeMappings, QuickCategoryWithoutDatabase) {
    const std::vector<AclField> fields = {AclField("Amount", "Numeric", 1, 12, 2), AclField("Paid", "Logical", 1, 1),
                                          AclField("Booked", "Date", 1, 10), AclField("Unit Price", "Numeric", 1, 8)};
    struct Case {
        std::string expression;
        std::optional<std::string> category;
    };
    // No value means that the answer needs a database, as for "Amount * 2". Field names match in
    // any case, trimmed, and with or without double quotes. A Date field counts as Datetime here,
    // although the type mapping above keeps Date apart.
    const std::vector<Case> cases = {
        {"  ", "Character"},      {"42", "Numeric"},        {"-3.5", "Numeric"},         {"'abc'", "Character"},
        {"TRUE", "Logical"},      {" amount ", "Numeric"},  {"\"Unit Price\"", "Numeric"}, {"paid", "Logical"},
        {"Booked", "Datetime"},   {"Unknown", std::nullopt}, {"Amount * 2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inference::syncAclCategoryIfObvious(c.expression, fields), c.category) << c.expression;
    }
}

TEST(DuckDbTypeInferenceQuery, BuildsTheVirtualSchema) {
    const std::vector<AclField> fields = {AclField("Amount", "Numeric", 1, 12, 2), AclField("Unit Price", "Numeric", 1, 8)};
    // The second variable's base name equals the field Amount apart from case, so it may not get a
    // column of that name.
    const std::vector<TaskScalarVariable> variables = {variable("vCount", "vCount.Task001", "Integer"),
                                                       variable("amount", "amount.Task002", "Text")};
    // Fields become typed NULLs and variables typed constants. vCount gets a column for each of
    // its two names, but amount gets only "amount.Task002", as the field already holds the short
    // name. The flag adds rowid in front.
    EXPECT_EQ(Inference::buildVirtualSchemaSelect(fields, true, variables),
              "SELECT\n    CAST(0 AS BIGINT) AS \"rowid\",\n    CAST(NULL AS DOUBLE) AS \"Amount\",\n"
              "    CAST(NULL AS BIGINT) AS \"Unit Price\",\n    CAST(100 AS BIGINT) AS \"vCount.Task001\",\n"
              "    CAST(100 AS BIGINT) AS \"vCount\",\n    CAST('default' AS VARCHAR) AS \"amount.Task002\"");
    // A SELECT needs at least one column, so an empty schema gets a dummy one and no rows.
    EXPECT_EQ(Inference::buildVirtualSchemaSelect({}, false, {}),
              "SELECT CAST(NULL AS VARCHAR) AS __qxj_dummy WHERE false");
    // Bare field names with spaces are quoted in the field's own spelling. Both ways of naming a
    // variable become quoted columns, found in any case and with spaces before the bracket. The
    // doubled quote in 'it''s' is undone, and a name that matches no variable is still written as
    // a column.
    EXPECT_EQ(Inference::bindExpressionForVirtualSchema(
                  "unit price * {{vCount.Task001}} + GetVariable ( 'vcount.task001' ) + getvariable('VCOUNT')"
                  " + getvariable('it''s') + {{vCount}}",
                  fields, variables),
              "\"Unit Price\" * \"vCount.Task001\" + \"vCount.Task001\" + \"vCount\" + \"it's\" + \"vCount\"");
    // The expression stands in brackets and its context is a subquery, while DESCRIBE with LIMIT 0
    // asks only for the column's type.
    EXPECT_EQ(Inference::buildDescribeInferenceQuery({}, "'abc'", {}),
              "DESCRIBE SELECT ('abc') AS __qxj_expr FROM (SELECT CAST(NULL AS VARCHAR) AS __qxj_dummy WHERE false)"
              " AS __qxj_ctx LIMIT 0");
}

TEST(DuckDbTypeInferenceInMemory, DescribesExpressionsOverTheVirtualSchema) {
    DuckDbManager manager;  // never opened: every probe runs in a throw-away database
    // Two names are chosen to be awkward: "Unit Price" has a space, and Order is an SQL keyword
    // that must be quoted.
    const std::vector<AclField> fields = {AclField("Amount", "Numeric", 1, 12, 2), AclField("Unit Price", "Numeric", 1, 8),
                                          AclField("Name", "Character", 1, 20), AclField("Order", "Date", 1, 10)};
    const std::vector<TaskScalarVariable> variables = {variable("vCount", "vCount.Task001", "Integer"),
                                                       variable("name", "name.Task002", "Logical")};
    struct Case {
        std::string expression;
        std::optional<std::string> type;
    };
    // The types follow from the virtual columns: Amount has decimals and is DOUBLE, Unit Price has
    // none and is BIGINT. An expression that does not bind and a blank one both give no type
    // instead of an error.
    const std::vector<Case> cases = {
        {"Amount * 2", "DOUBLE"},
        {"Unit Price + 1", "BIGINT"},
        {"{{vCount.Task001}} + 1", "BIGINT"},
        {"getvariable('vcount.task001')", "BIGINT"},
        {"rowid + 1", "BIGINT"},
        {"name || 'x'", "VARCHAR"},  // the field wins over the variable of the same name
        {"\"Order\" + 1", "DATE"},
        {"'abc'", "VARCHAR"},
        {"CAST(Amount AS DECIMAL(18,2))", "DECIMAL(18,2)"},
        {"no_such_field + 1", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inference::inferTypeViaDescribe(std::nullopt, fields, c.expression, variables, manager), c.type)
            << c.expression;
    }
    EXPECT_EQ(Inference::inferSqlDdlFromExpression(std::nullopt, fields, "Amount > 1", {}, manager), "BOOLEAN");
    // A blank first argument still gets an answer, as a missing one does on the next line.
    EXPECT_EQ(Inference::inferPropagatedDataTypeForRhs(std::string("  "), "42", manager), "Integer");
    EXPECT_EQ(Inference::inferPropagatedDataTypeForRhs(std::nullopt, "'abc'", manager), "Text");
    EXPECT_FALSE(manager.isOpen());
}

// The fixture supplies the open project that these tests share with their helpers: path, manager,
// run and scalarText.
class DuckDbTypeInferenceProject : public testing::VariablesProjectFixture {};

TEST_F(DuckDbTypeInferenceProject, ProbesPrepareOneStatementAndRunNothing) {
    const std::string written = (dir / "written.csv").string();
    // Each text holds several statements split by semicolons. The first two close the bracket put
    // around the expression, and their last "(1" takes up the closing one, so the whole would
    // still read as complete SQL. A probe must answer none and carry out no part of it.
    const std::vector<std::string> attacks = {
        "1); CREATE TABLE pwned AS SELECT 1; SELECT (1",
        "1) AS x; COPY (SELECT 1) TO '" + written + "'; SELECT (1",
        "(SELECT 1); DROP TABLE kept; SELECT (1",
    };
    // Must exist before the probes, so that the DROP in the last text has something to remove.
    run("CREATE TABLE kept AS SELECT 1 AS a");
    for (const auto& attack : attacks) {
        // Tried both on the held project and in a throw-away database, which are reached by
        // different arguments.
        EXPECT_EQ(Inference::inferTypeViaDescribe(path, {}, attack, {}, manager), std::nullopt) << attack;
        EXPECT_EQ(Inference::inferTypeViaDescribe(std::nullopt, {}, attack, {}, manager), std::nullopt) << attack;
    }
    // One row is right when kept is still there and pwned was never made.
    EXPECT_EQ(scalarText("SELECT count(*) FROM duckdb_tables() WHERE table_name IN ('pwned', 'kept')"), "1");
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(manager.isOpen());  // it was open before the probes, so it stays open
}

TEST_F(DuckDbTypeInferenceProject, UsesTheHeldProjectAndNeverOpensAClosedOne) {
    // The macro exists only in this project, so whether "twice" gets a type shows which database
    // answered.
    run("CREATE MACRO twice(x) AS x * 2");
    // Writes the macro into the database file itself, so its later absence cannot come from
    // unsaved changes.
    run("CHECKPOINT");
    EXPECT_EQ(Inference::inferTypeViaDescribe(path, {}, "twice(21)", {}, manager), "INTEGER");
    EXPECT_EQ(Inference::inferTypeViaDescribe(std::nullopt, {}, "twice(21)", {}, manager), std::nullopt);

    // A session variable belongs to the open connection, so it can be read only while the project
    // is held.
    run("SET VARIABLE answer = 42");
    EXPECT_EQ(Inference::readSessionVariableDuckType(path, " answer ", manager), "INTEGER");
    // A variable never set has DuckDB's type for NULL, with the quotes as part of the text,
    // whereas a blank name is not looked up and gives none.
    EXPECT_EQ(Inference::readSessionVariableDuckType(path, "unset", manager), "\"NULL\"");
    EXPECT_EQ(Inference::readSessionVariableDuckType(path, "", manager), std::nullopt);

    manager.closeProject();
    // Typed without the project, which alone knows the macro.
    EXPECT_EQ(Inference::inferTypeViaDescribe(path, {}, "twice(1.5)", {}, manager), std::nullopt);
    // Needs nothing from the project, so the throw-away database can type it: 1.5 is DECIMAL(2,1),
    // the integer counts as DECIMAL(10,0), and multiplying adds the widths to 12 and the scales to
    // 1.
    EXPECT_EQ(Inference::inferTypeViaDescribe(path, {}, "1.5 * 2", {}, manager), "DECIMAL(12,1)");
    // Passing the path of a closed project must not open it.
    EXPECT_FALSE(manager.isOpen());
    manager.openProject(path);  // for TearDown
}

}  // namespace
}  // namespace fernhollow
