// The review checklist's state without a window: which rows the Open and Closed tabs list, the
// filter, and ticking rows off and back on.
#include <gtest/gtest.h>

#include "review_rows.h"
#include "ui/alteryx_import/alteryx_import_review_state.h"

namespace fernhollow {
namespace {

using O = AlteryxImportOutcome;
using ui::AlteryxImportReviewState;

std::vector<std::string> ids(const std::vector<AlteryxImportMappingRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.toolId);
    return out;
}

using Ids = std::vector<std::string>;

TEST(AlteryxImportReviewStateTest, FiltersFormTheOpenListAndSayWhyItIsEmpty) {
    AlteryxImportReviewState state(testing::reviewRowsOfEveryOutcome());
    EXPECT_EQ(ids(state.listItems()), (Ids{"3", "4", "5", "6", "7"}));
    EXPECT_EQ(state.openCount(), 5u);
    struct Case {
        std::optional<O> filter;
        Ids listed;
        std::size_t openCount;
    };
    const Case cases[] = {
        {O::needsAttention, {"3", "4"}, 2},
        {O::ignored, {"5"}, 1},
        {O::cannotMap, {"6", "7"}, 2},
        // The direct filter lists the directly mapped rows instead; the open list stays as it was.
        {O::mappedDirect, {"6", "7"}, 2},
    };
    for (const auto& c : cases) {
        state.setFilter(c.filter);
        EXPECT_EQ(state.filter(), c.filter);
        EXPECT_EQ(ids(state.listItems()), c.listed);
        EXPECT_EQ(state.openCount(), c.openCount);
    }
    EXPECT_EQ(ids(state.directRows()), (Ids{"1", "2"}));
    // Choosing the active filter again clears it.
    state.setFilter(O::mappedDirect);
    EXPECT_FALSE(state.filter());
    EXPECT_EQ(state.listItems().size(), 5u);

    // Tick everything off: each filter then explains the empty list in its own words.
    for (const auto& id : Ids{"3", "4", "5", "6", "7"}) {
        ASSERT_TRUE(state.beginCheck(id));
        ASSERT_TRUE(state.finishCheck(id));
    }
    const std::pair<std::optional<O>, std::string> texts[] = {
        {std::nullopt, "Nothing left to review"},
        {O::needsAttention, "No open manual items"},
        {O::ignored, "No open ignored items"},
        {O::cannotMap, "No open cannot map items"},
        {O::mappedDirect, "No directly mapped tools"},
    };
    for (const auto& [filter, text] : texts) {
        state.setFilter(std::nullopt);
        state.setFilter(filter);
        EXPECT_EQ(state.emptyOpenText(), text);
    }
}

TEST(AlteryxImportReviewStateTest, TickingOffCountsOnlyOnceTheRowHasLeft) {
    AlteryxImportReviewState state(testing::reviewRowsOfEveryOutcome());
    const int key = state.openListKey();
    EXPECT_FALSE(state.beginCheck("1")) << "a direct row is not in the open list";
    EXPECT_FALSE(state.beginCheck("99"));
    ASSERT_TRUE(state.beginCheck("4"));
    EXPECT_FALSE(state.beginCheck("4")) << "already on its way";
    EXPECT_TRUE(state.isChecking("4"));
    EXPECT_EQ(state.openCount(), 5u);
    EXPECT_EQ(state.closedCount(), 0u);
    ASSERT_TRUE(state.finishCheck("4"));
    EXPECT_FALSE(state.isChecking("4"));
    EXPECT_EQ(state.openCount(), 4u);
    EXPECT_EQ(ids(state.closedRows()), (Ids{"4"}));
    EXPECT_EQ(state.openListKey(), key) << "a removal animates; the list is not formed afresh";
    EXPECT_FALSE(state.finishCheck("4"));

    ASSERT_TRUE(state.beginCheck("6"));
    ASSERT_TRUE(state.finishCheck("6"));
    EXPECT_EQ(ids(state.closedRows()), (Ids{"4", "6"}));
    // Reopened while a filter is set: back in its place, listed only when it passes the filter.
    state.setFilter(O::ignored);
    ASSERT_TRUE(state.reopen("4"));
    EXPECT_FALSE(state.reopen("4"));
    EXPECT_EQ(ids(state.openItems()), (Ids{"3", "4", "5", "7"}));
    EXPECT_EQ(ids(state.listItems()), (Ids{"5"}));
    state.setFilter(std::nullopt);
    EXPECT_EQ(ids(state.listItems()), (Ids{"3", "4", "5", "7"}));
    EXPECT_EQ(ids(state.closedRows()), (Ids{"6"}));
}

TEST(AlteryxImportReviewStateTest, ARowTickedJustBeforeAFilterStillCloses) {
    AlteryxImportReviewState state(testing::reviewRowsOfEveryOutcome());
    ASSERT_TRUE(state.beginCheck("3"));
    state.setFilter(O::cannotMap);  // the open list is formed without row 3 meanwhile
    ASSERT_TRUE(state.finishCheck("3"));
    EXPECT_FALSE(state.hasChecking());
    EXPECT_EQ(ids(state.closedRows()), (Ids{"3"}));
    state.setFilter(std::nullopt);
    EXPECT_EQ(ids(state.listItems()), (Ids{"4", "5", "6", "7"}));
}

TEST(AlteryxImportReviewStateTest, RowsThatAllMappedLeaveNothingToReview) {
    std::vector<AlteryxImportMappingRow> rows = testing::reviewRowsOfEveryOutcome();
    rows.resize(2);
    AlteryxImportReviewState direct(rows);
    EXPECT_TRUE(direct.listItems().empty());
    EXPECT_EQ(direct.emptyOpenText(), "Nothing left to review");
    AlteryxImportReviewState none({});
    EXPECT_EQ(none.openCount(), 0u);
    EXPECT_EQ(none.closedCount(), 0u);
}

}  // namespace
}  // namespace fernhollow
