// The visualization editor's state without a window: titles that follow the fields, the field
// compatibility warnings, the axis limit fields, change tracking and the record a save builds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/visualization/visualization_record.h"
#include "ui/visualization/visualization_editor_state.h"

namespace fernhollow::ui {
namespace {

using Type = VisualizationChartType;

// Only Sales and Cost are numeric. Region and Posted exist but can't serve as values, which the
// warning tests use to tell "not numeric" from "not available".
FieldList ledgerFields() {
    return {AclField("Region", "Character", 1, 50), AclField("Sales", "Numeric", 2, 50), AclField("Cost", "Numeric", 3, 50),
            AclField("Posted", "Date", 4, 50)};
}

// The embedded editor that saves to the repository. An empty table name gives a state that still
// needs a source table.
VisualizationEditorParams inlineParams(const std::string& table = "Ledger") {
    VisualizationEditorParams p;
    p.initialSourceTable = table;
    p.initialSourceTableId = table;
    p.dbPath = "/tmp/project.qxj";
    p.persistToRepository = true;
    p.embedded = true;
    return p;
}

// Differs from the inline editor in more than its flags: a save here requires a typed name, and a
// blank title is filled from that name and not from the fields.
VisualizationEditorParams flowParams() {
    VisualizationEditorParams p = inlineParams("Ledger");
    p.persistToRepository = false;
    p.embedded = false;
    p.flowTaskMode = true;
    p.lockSourceTable = true;
    return p;
}

// The state writes the title on each field change until setTitleText is called once. After that
// the title belongs to the user, even when it is emptied again.
TEST(VisualizationEditorState, TheTitleFollowsTheFieldsUntilTheUserTypesIntoIt) {
    VisualizationEditorState state(inlineParams());
    // copyWith starts from the current configuration and changes just the members named, so the
    // category set here is still there when the value field follows.
    state.updateConfig(state.config().copyWith({.categoryField = "Region"}));
    EXPECT_EQ(state.titleText(), "");  // not all required fields yet
    state.updateConfig(state.config().copyWith({.valueField = "Sales"}));
    EXPECT_EQ(state.titleText(), "Sales by Region");
    EXPECT_EQ(state.config().title, "Sales by Region");
    // The aggregation is named unless it is the sum.
    state.updateConfig(state.config().copyWith({.aggregation = VisualizationAggregation::average}));
    // The title is rebuilt when the aggregation changes, not just when a field does.
    EXPECT_EQ(state.titleText(), "Average Sales by Region");

    // Scatter: Y vs X once both axes are set; the category choices are kept for the way back.
    ASSERT_TRUE(state.selectChartType(Type::scatter));
    // With only X set the scatter title is not complete yet; it is written once Y follows, as Y vs
    // X.
    state.updateConfig(state.config().copyWith({.xAxisField = "Cost"}));
    state.updateConfig(state.config().copyWith({.yAxisField = "Sales"}));
    EXPECT_EQ(state.titleText(), "Sales vs Cost");
    EXPECT_FALSE(state.selectChartType(Type::scatter));  // the current tile does nothing
    ASSERT_TRUE(state.selectChartType(Type::bar));
    // Switching back finds the category, value and aggregation as they were, so the old title
    // returns without any field being chosen again.
    EXPECT_EQ(state.config().categoryField, "Region");
    EXPECT_EQ(state.titleText(), "Average Sales by Region");

    // Typed into and cleared again: the fields no longer write the title.
    state.setTitleText("Mine");
    state.setTitleText("");
    // An emptied title is stored as no title rather than as an empty string, which is what lets
    // resolvedTitle fall back to the fields.
    EXPECT_FALSE(state.config().title.has_value());
    state.updateConfig(state.config().copyWith({.categoryField = "Posted"}));
    EXPECT_EQ(state.titleText(), "");
    // The text box stays empty, but a title made from the new category is still available for
    // display.
    EXPECT_EQ(state.config().resolvedTitle(), "Average Sales by Posted");
}

// Warnings are compared as whole lists, so their wording, number and order all count.
TEST(VisualizationEditorState, CompatibilityWarningsNameMissingAndNonNumericFieldsExactly) {
    VisualizationEditorState state(inlineParams());
    state.updateConfig(state.config().copyWith(
        {.chartType = Type::line, .categoryField = "region", .valueField = "Posted", .secondaryValueField = "Region",
         .groupField = "Gone"}),
        false);
    state.selectChartType(Type::line);
    const auto warnings = state.fieldCompatibilityWarnings(ledgerFields());
    // The order is category, value, series, compare. "region" is missing because of its small r,
    // and Posted exists but is a date. The series field only has to exist, while the compare field
    // has to be numeric as well.
    const std::vector<std::string> expected = {
        "The category field region is not available in the selected table.",  // names compare with case
        "The value field Posted is not numeric in the selected table.",
        "The Series field Gone is not available in the selected table.",
        "The Compare field Region is not numeric in the selected table.",
    };
    EXPECT_EQ(warnings, expected);
    // A bar chart does not check series and compare fields.
    state.selectChartType(Type::bar);
    // The two left are those for the category and value fields; Gone and Region stay in the
    // configuration but are no longer checked.
    EXPECT_EQ(state.fieldCompatibilityWarnings(ledgerFields()).size(), 2u);

    state.selectChartType(Type::scatter);
    // groupField still holds Gone from the line chart, so it gets a warning here under its scatter
    // name.
    state.updateConfig(state.config().copyWith({.xAxisField = "Region",
                                                .yAxisField = "Sales",
                                                .pointLabelField = "Label",
                                                .tooltipFields = std::vector<std::string>{"Posted", "Memo"},
                                                .pointStyle = ScatterPointStyle::sizeByField,
                                                .bubbleSizeField = "Posted"}),
                       false);
    // Sales is numeric and passes. Posted fails as a bubble size because it is a date, yet passes
    // as a tooltip field, where existing is enough.
    const std::vector<std::string> scatter = {
        "The X-axis field Region is not numeric in the selected table.",
        "The Group / Colour By field Gone is not available.",
        "The Point Label field Label is not available.",
        "The Bubble Size field Posted is not numeric.",
        "Tooltip field Memo is not available.",
    };
    EXPECT_EQ(state.fieldCompatibilityWarnings(ledgerFields()), scatter);
}

// The text and the limit are kept apart: the box always shows what was typed, while the limit
// changes only for a readable number or a blank text.
TEST(VisualizationEditorState, AxisLimitFieldsKeepTheLastReadableNumber) {
    VisualizationEditorState state(inlineParams());
    state.setAxisLimitText(AxisLimit::yMin, "12.5");
    EXPECT_EQ(state.config().yAxisMin, 12.5);
    // These are texts met halfway through typing a number, such as "-" before "-5". Dropping the
    // limit at each of them would make the chart jump while the user types.
    for (const char* unreadable : {"-", ".", "5-3", "-."}) {
        state.setAxisLimitText(AxisLimit::yMin, unreadable);
        EXPECT_EQ(state.config().yAxisMin, 12.5) << unreadable;
        EXPECT_EQ(state.axisLimitText(AxisLimit::yMin), unreadable);
    }
    state.setAxisLimitText(AxisLimit::yMin, "-5");
    EXPECT_EQ(state.config().yAxisMin, -5.0);
    // Blank text is the way to remove a limit; it is not treated as unreadable.
    state.setAxisLimitText(AxisLimit::yMin, "  ");
    EXPECT_FALSE(state.config().yAxisMin.has_value());

    // A whole number is written with one decimal, the form a stored limit takes when it is loaded
    // into its box.
    EXPECT_EQ(VisualizationEditorState::limitText(5), "5.0");
    EXPECT_EQ(VisualizationEditorState::limitText(-0.1), "-0.1");
    // All digits are kept, with no exponent and no rounding to a few places.
    EXPECT_EQ(VisualizationEditorState::limitText(1234567.25), "1234567.25");
}

// Each block starts from a new state, so no notice is carried over from the case before it. A load
// begins with beginFieldLoad and ends with one of the result calls.
TEST(VisualizationEditorState, FieldLoadCasesSetTheirNotices) {
    {
        VisualizationEditorParams p = inlineParams("");
        p.promptForSourceTable = true;
        VisualizationEditorState state(p);
        EXPECT_TRUE(state.needsSourceTable());
        // False tells the caller not to start a load: without a table there is nothing to read,
        // and the state is not left in its loading mode.
        EXPECT_FALSE(state.beginFieldLoad());
        EXPECT_EQ(state.previewMessage(), "Select a source table to configure this visualization.");
        EXPECT_TRUE(state.fields().empty());
        EXPECT_FALSE(state.isLoadingFields());
    }
    {
        VisualizationEditorParams p = flowParams();
        p.initialSourceTable = "(upstream table)";
        // With expected fields known, a missing table is no error. Those fields stand in for the
        // real ones, so the chart can be configured before the upstream task has run.
        p.expectedFields = ledgerFields();
        VisualizationEditorState state(p);
        ASSERT_TRUE(state.beginFieldLoad());
        state.fieldsTableMissing();
        EXPECT_EQ(state.fields().size(), 4u);
        EXPECT_TRUE(state.usingExpectedFields());
        EXPECT_FALSE(state.sourceError().has_value());
        EXPECT_EQ(state.previewMessage(), "No data has been generated yet. Configure the chart using expected fields.");
    }
    {
        // The same missing table, but with no expected fields to fall back on, is reported as a
        // source error that names the table.
        VisualizationEditorParams p = flowParams();
        p.initialSourceTable = "(upstream table)";
        VisualizationEditorState state(p);
        ASSERT_TRUE(state.beginFieldLoad());
        state.fieldsTableMissing();
        EXPECT_EQ(state.sourceError(),
                  "The source table \"(upstream table)\" is no longer available. Run the upstream task to generate data.");
    }
    {
        VisualizationEditorState state(inlineParams());
        ASSERT_TRUE(state.beginFieldLoad());
        // A failed read keeps its own text behind a fixed prefix and goes to fieldsError, apart
        // from the source error of a missing table.
        state.fieldsFailed("IO Error: gone");
        EXPECT_EQ(state.fieldsError(), "Could not load fields: IO Error: gone");
    }
}

// beginPreview hands out a number for each run, and a result is accepted only with the number of
// the latest run. The return value tells whether it was taken.
TEST(VisualizationEditorState, LateAndStalePreviewResultsChangeNothing) {
    VisualizationEditorState state(inlineParams());
    state.updateConfig(state.config().copyWith({.chartType = Type::scatter, .xAxisField = "Cost", .yAxisField = "Sales"}));
    state.selectChartType(Type::scatter);
    const int first = state.beginPreview();
    const int second = state.beginPreview();
    // The second run has replaced the first, so this result is refused even though it is the first
    // to arrive.
    EXPECT_FALSE(state.scatterPointsLoaded(first, {ScatterPoint{1, 2}}));
    // 5000 points reach the preview limit and count as cut off; 4999, after pop_back below, do
    // not. They all lie on y = 2x + 1, so R² comes out as 1.
    std::vector<ScatterPoint> points(5000);
    for (size_t i = 0; i < points.size(); ++i) points[i] = ScatterPoint{double(i), 2.0 * double(i) + 1};
    EXPECT_TRUE(state.scatterPointsLoaded(second, points));
    EXPECT_TRUE(state.pointsTruncated());
    ASSERT_TRUE(state.trendStats().has_value());
    // The statistics are also written into the configuration, from where a save takes them.
    EXPECT_NEAR(*state.config().rSquared, 1.0, 1e-9);
    points.pop_back();
    EXPECT_TRUE(state.scatterPointsLoaded(state.beginPreview(), points));
    EXPECT_FALSE(state.pointsTruncated());

    // A run of the old type that ends after a type switch is dropped.
    const int running = state.beginPreview();
    // Changing the type ends the running preview as well as dropping the points already loaded, so
    // scatter data can't show up under a pie.
    state.selectChartType(Type::pie);
    EXPECT_FALSE(state.scatterPointsLoaded(running, points));
    EXPECT_TRUE(state.scatterPoints().empty());
}

// Unsaved changes are found by comparing with the stored record, so whatever the editor fills in
// by itself must not count as a difference.
TEST(VisualizationEditorState, AStoredVisualizationOpensCleanAndAPreviewKeepsItClean) {
    VisualizationConfig config("Ledger");
    config = config.copyWith({.chartType = Type::scatter, .title = "Stored", .xAxisField = "Cost", .yAxisField = "Sales",
                              .xAxisMin = 5.0});
    VisualizationEditorParams p = inlineParams();
    // Opening from a record restores the chart type and limit texts. The stored title counts as
    // typed, so later field changes leave it alone.
    p.existingRecord =
        VisualizationRecord::fromConfig(config, "42", "Ledger", "Ledger", VisualizationCreationSource::manualSource());
    VisualizationEditorState state(p);
    EXPECT_EQ(state.chartType(), Type::scatter);
    EXPECT_EQ(state.axisLimitText(AxisLimit::xMin), "5.0");
    EXPECT_TRUE(state.titleEdited());
    EXPECT_FALSE(state.hasUnsavedChanges());
    // These three points have a correlation of 0.5: the products of their deviations add up to 1,
    // and the squares to 2 on each axis. A preview writes such values into the configuration
    // without any action by the user.
    state.scatterPointsLoaded(state.beginPreview(), {ScatterPoint{1, 1}, ScatterPoint{2, 3}, ScatterPoint{3, 2}});
    EXPECT_TRUE(state.config().correlationCoefficient.has_value());
    EXPECT_FALSE(state.hasUnsavedChanges());
    // A subtitle of blanks equals no subtitle, so it leaves the state unchanged.
    state.setSubtitleText("  ");
    EXPECT_FALSE(state.hasUnsavedChanges());
    state.setSubtitleText("New");
    EXPECT_TRUE(state.hasUnsavedChanges());

    // A new visualization counts as changed from the start.
    EXPECT_TRUE(VisualizationEditorState(inlineParams()).hasUnsavedChanges());
}

// Only one reason is given at a time: first the name, then the source table, then the fields. Each
// step below removes one reason to reveal the next.
TEST(VisualizationEditorState, SaveRefusalsComeInTheirOrder) {
    VisualizationEditorParams p = flowParams();
    // Only the table name is emptied; the table id from flowParams remains. The state still asks
    // for a source table, so it goes by the name.
    p.initialSourceTable = "";
    VisualizationEditorState state(p);
    // A title does not replace the name: the first refusal is still about the name.
    state.setTitleText("Has a title");
    EXPECT_EQ(state.saveRefusal(), "Enter a Visualization Name before saving.");
    state.setNameText("Chart");
    EXPECT_EQ(state.saveRefusal(), "Select a source table before saving.");
    EXPECT_TRUE(state.needsSourceTable());
    state.changeSourceTable("Ledger");
    EXPECT_EQ(state.saveRefusal(), "Select both a category and a value field before saving.");
    state.selectChartType(Type::scatter);
    // The fields asked for depend on the chart type, so switching to scatter changes the message
    // without anything being filled in.
    EXPECT_EQ(state.saveRefusal(), "Select both an X-axis and a Y-axis field before saving.");
    state.updateConfig(state.config().copyWith({.pointStyle = ScatterPointStyle::sizeByField}));
    // Sizing by field adds a third required field, and the message then names all three at once.
    EXPECT_EQ(state.saveRefusal(), "Select X-axis, Y-axis, and a Bubble Size field before saving.");
}

// recordToSave settles name, title and statistics at the moment of saving, so the record can
// differ from what the text boxes hold.
TEST(VisualizationEditorState, TheSavedRecordTakesItsNameTitleAndStatistics) {
    // The time is passed in so that the result can be predicted: the new record's id is this time
    // in milliseconds since the epoch, written as text.
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765000000123));
    // Inline: the title field cleared, the name and title come from the fields.
    VisualizationEditorState inlineState(inlineParams());
    inlineState.updateConfig(inlineState.config().copyWith({.categoryField = "Region", .valueField = "Sales"}));
    // This marks the title as edited and leaves it empty, so the record has to build the title
    // itself from Region and Sales. No name was typed either, and it takes the same text.
    inlineState.setTitleText("");
    VisualizationRecord record = inlineState.recordToSave(now);
    EXPECT_EQ(record.name, "Sales by Region");
    EXPECT_EQ(record.title, "Sales by Region");
    EXPECT_EQ(record.visualizationId, "1765000000123");
    EXPECT_EQ(record.creationSource.type, VisualizationCreationSourceType::manual);

    // Flow task: a blank title takes the name; a bar chart after a scatter carries no statistics.
    VisualizationEditorState flow(flowParams());
    // The blanks around the name are removed in the record, and the title that takes the name gets
    // the trimmed form.
    flow.setNameText("  Ledger chart ");
    flow.selectChartType(Type::scatter);
    flow.updateConfig(flow.config().copyWith({.xAxisField = "Cost", .yAxisField = "Sales"}));
    // Gives the scatter chart statistics, so the later check on the bar chart has something that
    // must be dropped.
    flow.scatterPointsLoaded(flow.beginPreview(), {ScatterPoint{1, 1}, ScatterPoint{2, 3}, ScatterPoint{3, 2}});
    flow.setTitleText("");
    record = flow.recordToSave(now);
    EXPECT_EQ(record.name, "Ledger chart");
    EXPECT_EQ(record.title, "Ledger chart");
    // A scatter record keeps the statistics of its last preview.
    EXPECT_TRUE(record.toConfig().correlationCoefficient.has_value());
    flow.selectChartType(Type::bar);
    flow.updateConfig(flow.config().copyWith({.categoryField = "Region", .valueField = "Sales"}));
    record = flow.recordToSave(now);
    // Correlation and R² describe the scatter points only. Kept in a bar chart's record, they
    // would be stored as facts about data that this chart doesn't show.
    EXPECT_FALSE(record.toConfig().correlationCoefficient.has_value());
    EXPECT_FALSE(record.toConfig().rSquared.has_value());
}

}  // namespace
}  // namespace fernhollow::ui
