/*
 * Checks how the viewer's state decides which load may show its rows and which filter applies.
 * Each beginLoad hands out a token, and finishLoad or failLoad takes effect only with the newest
 * one. Filters entered in the bar and those taken from cells end up in one active condition.
 */
#include <gtest/gtest.h>

#include "core/table_viewer/table_viewer_state.h"

namespace fernhollow {
namespace {

using Submit = TableViewerState::SubmitAction;
using Merge = TableViewerState::MergeAnswer;

// The unfiltered count stays at 1000, so any smaller total reads as filtered.
TableViewerSnapshot snapshotOf(int64_t total) {
    TableViewerSnapshot s;
    s.totalRowCount = total;
    s.unfilteredRowCount = 1000;
    s.isWindowed = true;
    return s;
}

TEST(TableViewerStateTest, AnOlderLoadFinishingLateNeverShowsItsRowsUnderANewerFilter) {
    TableViewerState state("t");
    const auto first = state.beginLoad();
    state.applyFilterBarWhere("id > 990");
    const auto second = state.beginLoad();
    // The newer load finishes first, after which the older token can bring neither rows nor an
    // error.
    EXPECT_TRUE(state.finishLoad(second, snapshotOf(10)));
    EXPECT_FALSE(state.finishLoad(first, snapshotOf(1000)));
    EXPECT_FALSE(state.failLoad(first, "late"));
    EXPECT_EQ(state.rowCountText(), "Filtered 10 of 1,000 rows");
    EXPECT_FALSE(state.errorText());
    // A window step during a load is dropped.
    state.beginLoad();
    EXPECT_EQ(state.beginWindowLoad(), 0u);
    // The count is blank while a load runs, so an old number is not shown beside a new filter.
    EXPECT_EQ(state.rowCountText(), "");
}

TEST(TableViewerStateTest, SubmittingTheBarValidatesOnlyWhatChanged) {
    TableViewerState state("t");
    EXPECT_EQ(state.submitAction("  "), Submit::none);
    EXPECT_EQ(state.submitAction("id > 1"), Submit::validate);
    state.applyFilterBarWhere(" id > 1 ");
    EXPECT_EQ(state.submitAction("id > 1"), Submit::none);
    // Clearing needs no validation, as there is no condition to check.
    EXPECT_EQ(state.submitAction(""), Submit::clearAndReload);
    state.markFilterInvalid("bad");
    EXPECT_TRUE(state.filterInvalid());
    EXPECT_EQ(state.activeWhere(), "id > 1");  // the previous filter stays applied
}

TEST(TableViewerStateTest, CellFiltersAddToOrReplaceTheFilter) {
    TableViewerState state("t");
    state.restoreWhere(std::string(" id > 5 "));
    EXPECT_EQ(state.activeWhere(), "id > 5");
    state.addCellFilter({"Region", "Region = 'North'", "="}, Merge::add);
    // The parentheses keep an OR inside one condition from taking in its neighbours.
    EXPECT_EQ(state.activeWhere(), "(id > 5) AND (Region = 'North')");
    state.addCellFilter({"Amount", "Amount > 100", ">"}, Merge::add);
    EXPECT_EQ(state.activeWhere(), "(id > 5) AND (Region = 'North') AND (Amount > 100)");
    state.addCellFilter({"Amount", "Amount < 5", "<"}, Merge::replace);
    // Replace drops the restored condition as well as the cell filters.
    EXPECT_EQ(state.activeWhere(), "(Amount < 5)");
    state.clearFilters();
    EXPECT_FALSE(state.hasActiveFilter());
}

}  // namespace
}  // namespace fernhollow
