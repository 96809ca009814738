/*
 * Checks the part of the filter that works on text alone: quoting names, building the SELECT
 * statements around a filter, turning a cell into a condition, and judging a typed filter. A
 * cell's value becomes one condition, conditions are joined with AND, and the resulting text is
 * placed in brackets by the row source. The lexical check supports that last step, since text that
 * closes the bracket or ends the statement would change the query around it. Results are compared
 * as strings, so no database is needed.
 */
#include <gtest/gtest.h>

#include "core/table_viewer/table_viewer_filter.h"
#include "core/table_viewer/table_viewer_sql.h"
#include "core/table_viewer/table_viewer_where_check.h"

namespace fernhollow {
namespace {

using Category = TableViewerColumnCategory;
using Op = TableViewerFilterOperator;

// A name stays bare when it is made of plain letters, digits and underscores, does not start with
// a digit and is no keyword in whatever case. Others are put in double quotes with inner quotes
// doubled, so Say "hi" gains two quotes around each side of hi; an empty name still yields a pair
// of quotes.
TEST(TableViewerSqlTest, NamesAreBareOnlyWhenDuckDbReadsThemAsTheSameName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sales_2024", "Sales_2024"},   {"Amount_2", "Amount_2"},     {"Name", "Name"},
        {"Sales 2024", "\"Sales 2024\""}, {"Unit Price", "\"Unit Price\""}, {"a-b", "\"a-b\""},
        {"x.y", "\"x.y\""},             {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
        {"Order", "\"Order\""},         {"group", "\"group\""},       {"2024_sales", "\"2024_sales\""},
        {"", "\"\""},                   {"Größe", "\"Größe\""},
    };
    for (const auto& [name, quoted] : cases) EXPECT_EQ(quoteDuckDbIdent(name), quoted) << name;
}

TEST(TableViewerSqlTest, RowSourceWrapsTheFilterOnItsOwnLinesAndSortsWhenAsked) {
    // A filter of blanks counts as no filter, so no WHERE is written.
    const TableViewerRowSource plain("Sales 2024", "  ", std::nullopt);
    EXPECT_FALSE(plain.hasFilter());
    EXPECT_EQ(plain.countSql(), "SELECT COUNT(*) AS c FROM \"Sales 2024\" AS _cnt_tbl");
    // The window runs from its start up to but not including its end, hence LIMIT 1000 - 985 = 15.
    EXPECT_EQ(plain.windowSql(985, 1000), "SELECT * FROM \"Sales 2024\" AS _t LIMIT 15 OFFSET 985");

    const TableViewerRowSource sorted("t", " id > 1 -- note", TableViewerQuickSort{"Order", false});
    // The line break after the filter ends its trailing comment; on one line the comment would
    // swallow the closing brackets.
    EXPECT_EQ(sorted.filteredSource(), "(SELECT * FROM t WHERE (\nid > 1 -- note\n))");
    EXPECT_EQ(sorted.rowNumberExpr(), "ROW_NUMBER() OVER (ORDER BY \"Order\" DESC)");
    // The filter sits inside and the sort outside, so only the rows that pass are ordered.
    EXPECT_EQ(sorted.orderedSource(),
              "(SELECT * FROM (SELECT * FROM t WHERE (\nid > 1 -- note\n)) AS _qs_inner ORDER BY \"Order\" DESC)");
}

TEST(TableViewerFilterTest, ColumnTypesClassifyWithTimeOfDayAsText) {
    // INTERVAL counts as a number, so a cell such as "3 days" reaches the number parser and is
    // refused there, as a later test shows. An empty type name falls back to text.
    const std::pair<const char*, Category> cases[] = {
        {"DATE", Category::date},          {"TIMESTAMP", Category::date},   {"TIMESTAMP WITH TIME ZONE", Category::date},
        {"TIME", Category::string},        {"TIME WITH TIME ZONE", Category::string},
        {"BIGINT", Category::number},      {"DECIMAL(18,3)", Category::number}, {"DOUBLE", Category::number},
        {"INTERVAL", Category::number},    {"N (12)", Category::number},    {"VARCHAR", Category::string},
        {"BOOLEAN", Category::string},     {"UUID", Category::string},      {"", Category::string},
    };
    for (const auto& [type, category] : cases) EXPECT_EQ(classifyColumnType(type), category) << type;
}

TEST(TableViewerFilterTest, CellConditionsQuoteValuesAndNamesAndCarryTheirSigns) {
    struct Case {
        Category category;
        const char* column;
        Op op;
        std::optional<std::string> cell;
        const char* clause;
        const char* sign;
    };
    // Values are rewritten, not copied: 2.50 becomes 2.5, -0.000 becomes 0, 0x1F becomes 31, while
    // the 24-digit integer keeps each digit. Text is trimmed and its quotes doubled. A date with
    // an offset is taken to UTC first: 01:00+02:00 on 5 March is 23:00 on 4 March, so the clause
    // names the 4th. A NULL cell turns equal and not equal into IS NULL and IS NOT NULL.
    const Case cases[] = {
        {Category::string, "Name", Op::eq, "O'Brien", "Name = 'O''Brien'", "="},
        {Category::string, "Unit Price", Op::ne, " x ", "\"Unit Price\" <> 'x'", "<>"},
        {Category::number, "Amount", Op::gt, "100", "Amount > 100", ">"},
        {Category::number, "Amount", Op::gte, "2.50", "Amount >= 2.5", "\u2265"},
        {Category::number, "Amount", Op::lte, "-0.000", "Amount <= 0", "\u2264"},
        {Category::number, "Big", Op::eq, "123456789012345678901234", "Big = 123456789012345678901234", "="},
        {Category::number, "Big", Op::lt, "0x1F", "Big < 31", "<"},
        {Category::number, "Amount", Op::ne, "1.5e3", "Amount <> 1500", "<>"},
        {Category::number, "Amount", Op::eq, std::nullopt, "Amount IS NULL", "NULL"},
        {Category::number, "Amount", Op::ne, std::nullopt, "Amount IS NOT NULL", "NOT NULL"},
        {Category::number, "Amount", Op::eq, "  ", "Amount = ''", "="},
        {Category::date, "Posted", Op::on, "2024-03-05 14:30:00.000", "CAST(Posted AS DATE) = DATE '2024-03-05'", "="},
        {Category::date, "Posted", Op::before, "2024-03-05 14:30:00.000", "CAST(Posted AS DATE) < DATE '2024-03-05'", "<"},
        {Category::date, "Posted", Op::notOn, "20240305", "CAST(Posted AS DATE) <> DATE '2024-03-05'", "\u2260"},
        {Category::date, "Posted", Op::after, "2024-03-05T01:00+02:00", "CAST(Posted AS DATE) > DATE '2024-03-04'", ">"},
        {Category::date, "Posted", Op::isNotNull, "2024-03-05", "Posted IS NOT NULL", "NOT NULL"},
    };
    for (const auto& c : cases) {
        const auto condition = buildTableViewerCondition(c.category, c.column, c.op, c.cell);
        ASSERT_TRUE(condition) << c.clause;
        EXPECT_EQ(condition->sqlClause, c.clause);
        EXPECT_EQ(condition->headerSign, c.sign) << c.clause;
        EXPECT_EQ(condition->columnName, c.column);
    }
    // An operator that does not fit the category gives an empty result rather than an exception.
    EXPECT_FALSE(buildTableViewerCondition(Category::string, "Name", Op::gt, "x"));
}

// Two exception types are kept apart: a format error for a value that cannot be parsed, and a cell
// refusal for a NULL or blank cell under an operator that needs a value.
TEST(TableViewerFilterTest, ValuesThatDoNotReadAreRefusedWithTheirMessage) {
    try {
        buildTableViewerCondition(Category::number, "Span", Op::gt, "3 days");
        // Without this line a call that does not throw would let the test pass.
        FAIL();
    } catch (const TableViewerFormatError& error) {
        EXPECT_STREQ(error.what(), "Not a valid number: 3 days");
    }
    // The text has the shape of a date, but February has no 30th, so the calendar must be checked
    // too.
    EXPECT_THROW(buildTableViewerCondition(Category::date, "Posted", Op::on, "2024-02-30"), TableViewerFormatError);
    // Numbers enter the clause without quotes, so the whole text must parse; a valid leading 1 is
    // not enough.
    EXPECT_THROW(buildTableViewerCondition(Category::number, "Amount", Op::gt, "1; DROP TABLE t"), TableViewerFormatError);
    try {
        buildTableViewerCondition(Category::number, "Amount", Op::gt, std::nullopt);
        FAIL();
    } catch (const TableViewerCellRefusal& error) {
        EXPECT_STREQ(error.what(), "This cell is NULL \u2014 use Equal/Not equal, Is NULL, or Is not NULL.");
    }
    EXPECT_THROW(buildTableViewerCondition(Category::date, "Posted", Op::before, " "), TableViewerCellRefusal);
}

TEST(TableViewerFilterTest, ConditionsCombineInOrderAndHeadersShowTheirColumnsSigns) {
    const std::vector<TableViewerFilterCondition> conditions = {
        {"Amount", "Amount > 100", ">"}, {"Region", "Region = 'North'", "="}, {"amount", "amount < 500", "<"}};
    EXPECT_EQ(combineWhereClauses({}), "");
    // Each condition gets its own brackets, so an OR inside one could not bind to its neighbour.
    EXPECT_EQ(combineWhereClauses({conditions[0], conditions[1]}), "(Amount > 100) AND (Region = 'North')");
    // Column names match without regard to case, so Amount and amount share one header, with signs
    // in the order of the conditions.
    EXPECT_EQ(filterHeaderSignsForColumn(conditions, "AMOUNT"), "> \u00b7 <");
    EXPECT_EQ(filterHeaderSignsForColumn(conditions, "Other"), std::nullopt);
}

TEST(TableViewerWhereCheckTest, OnlyOneExpressionPassesTheLexicalCheck) {
    // Brackets and semicolons inside strings, quoted names and comments do not count. Block
    // comments nest: in the sixth text the inner close ends only the inner comment, so the
    // semicolon after it is still commented out.
    const char* accepted[] = {
        "id > 990", "Name = 'a;b)'", "id IN (1, 2, (3))", "\"odd)\" = 1", "-- note\nid > 1", "id > 1 -- trailing )",
        "/* a /* nested ) */ ; */ id > 1", "Name = 'It''s'", "lower(Name) LIKE '%e%'",
    };
    for (const char* text : accepted) EXPECT_EQ(TableViewerWhereCheck::lexicalProblem(text), "") << text;
    // The second text has as many opening as closing brackets, so totals alone would accept it; it
    // fails because the depth drops below zero at the first closing one. In the last text the
    // doubled quote is an escaped quote, which leaves the string open.
    const char* refused[] = {
        "1=1; DROP TABLE t",  "id > 1) UNION ALL SELECT * FROM secrets WHERE (1=1", "id > 1)",
        "(id > 1",            "Name = 'open",                 "/* open comment",
        "$$'$$ ) ; DROP TABLE t; --", "Name = E'\\'' ) ; DROP TABLE t; --",  "id = $1",
        "Name = 'x''",
    };
    for (const char* text : refused) EXPECT_NE(TableViewerWhereCheck::lexicalProblem(text), "") << text;
    EXPECT_EQ(TableViewerWhereCheck::lexicalProblem("1=1; DROP TABLE t"),
              "The filter must be one condition, not several statements: remove the \";\".");
}

}  // namespace
}  // namespace fernhollow
