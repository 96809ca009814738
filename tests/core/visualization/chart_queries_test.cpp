/*
 * Runs the chart query builders against a real DuckDB project and checks both the SQL text and the
 * rows it returns. A VisualizationConfig goes into a builder, the SQL runs on the fixture's
 * manager, and the rows are read back by ChartResultRow or ScatterQueryBuilder::parseRows. Other
 * tests cover refused configurations, hand-made scatter rows, the listing of table columns and the
 * sorting of SQL types into numeric and other.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/duckdb/duckdb_manager.h"
#include "core/visualization/pie_aggregation_query_builder.h"
#include "core/visualization/scatter_query_builder.h"
#include "core/visualization/visualization_field_types.h"
#include "core/visualization/visualization_table_schema.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;

// A small project whose table and field names carry blanks and double quotes.
class ChartQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_ / "charts.qxj").string();
        manager_.openProject(path_);
        manager_.execute(
            "CREATE TABLE \"Sales \"\"2024\"\"\" (\"Re\"\"gion\" VARCHAR, \"Net Amount\" DECIMAL(12,2), qty INTEGER, "
            "\"Year\" INTEGER, cost DOUBLE, label VARCHAR, note VARCHAR)");
        // The rows cover the awkward cases: two North rows to add up, a NULL and a blank region, a
        // blank label, a NULL note, and a NaN and a NULL cost. The tests expect exact totals and
        // row positions, so changing or reordering rows here alters their results.
        manager_.execute(
            "INSERT INTO \"Sales \"\"2024\"\"\" VALUES "
            "('North', 10.50, 1, 2023, 1.0, 'a', 'n1'), ('North', 4.50, 2, 2024, 2.0, '  ', NULL), "
            "('South', 30.00, 3, 2023, 3.0, 'c', 'n3'), ('East', 1.00, 4, 2024, 'NaN', 'd', 'n4'), "
            "(NULL, 99.00, 5, 2023, 5.0, 'e', 'n5'), ('   ', 50.00, 6, 2024, NULL, 'f', 'n6')");
    }
    // Runs before the members are destroyed, so the project is closed before dir_ goes away.
    void TearDown() override { manager_.closeProject(); }

    // Leaves aggregation, blank filter and sorting at their defaults, which the pie test shows to
    // be SUM, blanks left out and largest value first.
    VisualizationConfig chart(VisualizationChartType type) const {
        return VisualizationConfig("Sales \"2024\"")
            .copyWith({.chartType = type, .categoryField = "Re\"gion", .valueField = "Net Amount"});
    }

    // Passes the built SQL through the database and the row reader, so builder and reader are
    // tested together.
    std::vector<ChartResultRow> rowsOf(const VisualizationConfig& config) {
        std::vector<ChartResultRow> rows;
        for (const DbRow& row : manager_.query(PieAggregationQueryBuilder::build(config))) {
            rows.push_back(ChartResultRow::fromQueryRow(row));
        }
        return rows;
    }

    TempDir dir_;
    std::string path_;
    DuckDbManager manager_;
};

TEST_F(ChartQueriesTest, PieQueryTextLeavesOutBlankCategoriesAndSortsByValue) {
    const std::string expected =
        "SELECT\n"
        "    \"Re\"\"gion\" AS category,\n"
        "    SUM(\"Net Amount\") AS value\n"
        "FROM \"Sales \"\"2024\"\"\"\n"
        "WHERE \"Re\"\"gion\" IS NOT NULL AND TRIM(CAST(\"Re\"\"gion\" AS VARCHAR)) <> ''\n"
        "GROUP BY \"Re\"\"gion\"\n"
        "ORDER BY value DESC;";
    EXPECT_EQ(PieAggregationQueryBuilder::build(chart(VisualizationChartType::pie)), expected);

    // North adds up to 10.50 + 4.50 = 15. The NULL and blank regions hold the largest amounts, 99
    // and 50, and would lead the list if the filter let them through.
    const auto rows = rowsOf(chart(VisualizationChartType::pie));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].category, "South");
    EXPECT_DOUBLE_EQ(rows[0].value, 30.0);
    EXPECT_EQ(rows[1].category, "North");
    EXPECT_DOUBLE_EQ(rows[1].value, 15.0);
    EXPECT_EQ(rows[2].category, "East");
    EXPECT_FALSE(rows[0].series);
    EXPECT_FALSE(rows[0].secondaryValue);
}

TEST_F(ChartQueriesTest, KeepingBlankCategoriesLeavesAnEmptyFilterLineAndCountsThem) {
    const auto config = chart(VisualizationChartType::bar)
                            .copyWith({.aggregation = VisualizationAggregation::count,
                                       .excludeBlankCategories = false,
                                       .sortDescending = false});
    const std::string sql = PieAggregationQueryBuilder::build(config);
    EXPECT_NE(sql.find("FROM \"Sales \"\"2024\"\"\"\n\nGROUP BY"), std::string::npos) << sql;
    EXPECT_NE(sql.find("COUNT(\"Net Amount\")"), std::string::npos);
    const auto rows = rowsOf(config);
    ASSERT_EQ(rows.size(), 5u);  // North, South, East, NULL, blanks
    // Sorted ascending by count, North comes last as the one region with two rows; the other
    // groups, NULL included, count 1 each.
    EXPECT_DOUBLE_EQ(rows.front().value, 1.0);
    EXPECT_DOUBLE_EQ(rows.back().value, 2.0);
    EXPECT_EQ(rows.back().category, "North");
}

TEST_F(ChartQueriesTest, LineChartsGroupBySeriesWithACompareFieldAndIgnoreTheSortFlag) {
    // The blanks around qty and Year must be trimmed, or the quoted names would not match the
    // columns.
    const auto line = chart(VisualizationChartType::line)
                          .copyWith({.secondaryValueField = " qty ",
                                     .aggregation = VisualizationAggregation::maximum,
                                     .sortDescending = true,
                                     .groupField = " Year "});
    const std::string sql = PieAggregationQueryBuilder::build(line);
    // Year is cast to text for output only; grouping and sorting use the column itself, so years
    // sort as numbers.
    EXPECT_NE(sql.find("CAST(\"Year\" AS VARCHAR) AS series,"), std::string::npos) << sql;
    EXPECT_NE(sql.find("MAX(\"qty\") AS secondary_value"), std::string::npos);
    EXPECT_NE(sql.find("GROUP BY \"Re\"\"gion\", \"Year\""), std::string::npos);
    EXPECT_NE(sql.find("ORDER BY \"Re\"\"gion\" ASC, \"Year\" ASC;"), std::string::npos);
    const auto rows = rowsOf(line);
    // East 2024, North 2023, North 2024 and South 2023 remain. Each pair has one source row, so
    // the maximum for North 2024 is simply 4.50, with qty 2.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].category, "East");
    EXPECT_EQ(rows[1].category, "North");
    EXPECT_EQ(rows[1].series, "2023");
    EXPECT_EQ(rows[2].series, "2024");
    EXPECT_DOUBLE_EQ(rows[2].value, 4.5);
    EXPECT_EQ(rows[2].secondaryValue, 2.0);

    // A bar chart never has a series or compare column, whatever its fields hold.
    const auto bar = line.copyWith({.chartType = VisualizationChartType::bar});
    const std::string barSql = PieAggregationQueryBuilder::build(bar);
    EXPECT_EQ(barSql.find("series"), std::string::npos);
    EXPECT_EQ(barSql.find("secondary_value"), std::string::npos);
}

TEST_F(ChartQueriesTest, BuildersRefuseIncompleteConfigurations) {
    // Turns the refusal into text that can be compared. A build that does not throw returns a
    // marker and shows up as a mismatch, and an exception of another type escapes and fails the
    // test.
    const auto message = [](auto&& build) {
        try {
            build();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("<no error>");
    };
    VisualizationConfig empty("T");
    EXPECT_EQ(message([&] { PieAggregationQueryBuilder::build(empty); }), "Category and value fields are required.");
    const auto scatter = empty.copyWith({.chartType = VisualizationChartType::scatter, .xAxisField = "x"});
    EXPECT_EQ(message([&] { ScatterQueryBuilder::build(scatter); }),
              "X-axis and Y-axis fields are required for scatter.");
    const auto bubble = scatter.copyWith({.yAxisField = "y", .pointStyle = ScatterPointStyle::sizeByField});
    EXPECT_EQ(message([&] { ScatterQueryBuilder::build(bubble); }),
              "X-axis, Y-axis, and Bubble Size fields are required.");
    // The pie chart has a category and a value but no axis fields, so the scatter builder refuses
    // it too.
    EXPECT_EQ(message([&] { ScatterQueryBuilder::build(chart(VisualizationChartType::pie)); }),
              "X-axis and Y-axis fields are required for scatter.");
}

TEST_F(ChartQueriesTest, ScatterQueryReadsPointsWithGroupsLabelsTooltipsAndBubbleSizes) {
    const auto config = VisualizationConfig("Sales \"2024\"")
                            .copyWith({.chartType = VisualizationChartType::scatter,
                                       .xAxisField = "cost",
                                       .yAxisField = "Net Amount",
                                       .groupField = "Re\"gion",
                                       .pointLabelField = "label",
                                       .tooltipFields = std::vector<std::string>{" note ", "qty"},
                                       .pointStyle = ScatterPointStyle::sizeByField,
                                       .bubbleSizeField = "qty"});
    // A limit of zero or below means no limit; a literal LIMIT 0 would return no points at all.
    EXPECT_EQ(ScatterQueryBuilder::build(config, 0).find("LIMIT"), std::string::npos);
    EXPECT_EQ(ScatterQueryBuilder::build(config, -3).find("LIMIT"), std::string::npos);
    const std::string limited = ScatterQueryBuilder::build(config, 5000);
    EXPECT_TRUE(limited.ends_with("\n  AND TRY_CAST(\"Net Amount\" AS DOUBLE) IS NOT NULL\nLIMIT 5000")) << limited;
    // Tooltip columns are numbered by their place in tooltipFields, so parseRows needs the same
    // config to turn them back into field names.
    EXPECT_NE(limited.find("CAST(\"note\" AS VARCHAR) AS tip_0,\n    CAST(\"qty\" AS VARCHAR) AS tip_1\n"),
              std::string::npos)
        << limited;

    // With no ORDER BY in the query, the indexes below rely on rows coming back in insertion
    // order. points[3] is therefore the fifth inserted row, the one with cost 5.
    const auto points = ScatterQueryBuilder::parseRows(manager_.query(ScatterQueryBuilder::build(config)), config);
    // The NaN cost and the NULL cost rows are dropped.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].x, 1.0);
    EXPECT_EQ(points[0].y, 10.5);
    EXPECT_EQ(points[0].groupValue, "North");
    EXPECT_EQ(points[0].pointLabel, "a");
    EXPECT_EQ(points[0].sizeValue, 1.0);
    using Tips = std::vector<std::pair<std::string, std::string>>;
    // qty is both a tooltip and the size field: it keeps the queried text, once.
    EXPECT_EQ(points[0].tooltipValues, (Tips{{"note", "n1"}, {"qty", "1"}}));
    EXPECT_FALSE(points[1].pointLabel);  // blanks only
    EXPECT_EQ(points[1].tooltipValues, (Tips{{"qty", "2"}}));  // null note left out
    EXPECT_FALSE(points[3].groupValue);  // NULL region
}

TEST_F(ChartQueriesTest, ScatterRowsAreReadLeniently) {
    const auto config = VisualizationConfig("T").copyWith({.chartType = VisualizationChartType::scatter,
                                                           .xAxisField = "a",
                                                           .yAxisField = "b",
                                                           .groupField = "g",
                                                           .pointStyle = ScatterPointStyle::sizeByField,
                                                           .bubbleSizeField = "Size"});
    // The first two rows are dropped, for text that is no number and for an infinite y. The third
    // shows that column names match in any case, numeric text is trimmed and a blank group turns
    // into a label, unlike a NULL region, which gives no group. The fourth keeps its point and
    // loses only the NaN size.
    const std::vector<DbRow> rows = {
        makeDbRow({{"x", std::string("no number")}, {"y", 1.0}}),
        makeDbRow({{"x", 1.0}, {"y", std::numeric_limits<double>::infinity()}}),
        makeDbRow({{"X", std::string(" 2.5 ")}, {"Y", int64_t(3)}, {"group_value", std::string("   ")},
                   {"size_value", 20.0}}),
        makeDbRow({{"x", 4.0}, {"y", DbDecimal{"1.25"}}, {"size_value", std::numeric_limits<double>::quiet_NaN()}}),
    };
    const auto points = ScatterQueryBuilder::parseRows(rows, config);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 2.5);
    EXPECT_EQ(points[0].groupValue, "(blank)");
    using Tips = std::vector<std::pair<std::string, std::string>>;
    // Size is not among the tooltip fields, yet sizing by it adds it under its configured name.
    EXPECT_EQ(points[0].tooltipValues, (Tips{{"Size", "20.0"}}));
    EXPECT_EQ(points[1].y, 1.25);
    EXPECT_FALSE(points[1].sizeValue);
    EXPECT_TRUE(points[1].tooltipValues.empty());
    // Without bubble sizing no size is read.
    const auto fixed = config.copyWith({.pointStyle = ScatterPointStyle::fixedSize});
    EXPECT_FALSE(ScatterQueryBuilder::parseRows(rows, fixed)[0].sizeValue);
}

TEST_F(ChartQueriesTest, DescribeFieldsListsTheColumnsWithCategoriesAndPositions) {
    manager_.execute("CREATE TABLE kinds (id INTEGER, name VARCHAR, amount DECIMAL(18,2), small SMALLINT, "
                     "big HUGEINT, d DATE, ts TIMESTAMP, flag BOOLEAN, \"odd \"\"one\"\"\" DOUBLE)");
    const auto fields = VisualizationTableSchema::describeFields(manager_, path_, "kinds");
    ASSERT_EQ(fields.size(), 9u);
    std::vector<std::string> categories;
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].startPosition, static_cast<int>(i) + 1);
        categories.push_back(fields[i].type);
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"Numeric", "Character", "Numeric", "Numeric", "Numeric", "Date",
                                                    "Datetime", "Logical", "Numeric"}));
    // The name comes back as stored, without the doubled quotes that SQL needs.
    EXPECT_EQ(fields[8].name, "odd \"one\"");
    // An unknown table gives an empty list instead of an exception, and the manager stays open
    // after the lookups.
    EXPECT_TRUE(VisualizationTableSchema::describeFields(manager_, path_, "missing").empty());
    EXPECT_TRUE(manager_.isOpen());
}

TEST(VisualizationFieldTypes, NumericTypesAndCategories) {
    // The parenthesised arguments go together with the blank before them, so DECIMAL (18,2) and
    // decimal compare equal.
    EXPECT_EQ(VisualizationFieldTypes::normalize("  DECIMAL (18,2) "), "decimal");
    // The list mixes SQL types with Numeric, a category that describeFields returns, so either
    // form can be passed in.
    for (const char* type : {"DECIMAL(18,2)", "Numeric", "SMALLINT", "HUGEINT", "ubigint", "DOUBLE", "float",
                             "INTEGER", " bigint "}) {
        EXPECT_TRUE(VisualizationFieldTypes::isNumeric(type)) << type;
    }
    // INTERVAL starts like INT and INTEGER[] like INTEGER, so matching by prefix would wrongly
    // accept them.
    for (const char* type : {"VARCHAR", "Character", "Date", "Datetime", "Logical", "INTERVAL", "", "INTEGER[]"}) {
        EXPECT_FALSE(VisualizationFieldTypes::isNumeric(type)) << type;
    }
}

}  // namespace
}  // namespace fernhollow
