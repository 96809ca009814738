/*
 * Keeps what one viewer shows: its filter, its latest data and the state of its loading. The
 * filter is held either as typed text or as a list of cell conditions, and each method that sets
 * one form clears the other. Loads are matched by ticket: a begin call hands one out, and a finish
 * or fail call with an outdated ticket changes nothing.
 */
#include "core/table_viewer/table_viewer_state.h"

#include "core/table_viewer/table_viewer_display.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using config_text::trim;

TableViewerState::TableViewerState(std::string table, bool isDatabase)
    : table_(std::move(table)), isDatabase_(isDatabase) {}

// Typed text wins over cell filters whenever it is set, even if it trims to nothing.
std::string TableViewerState::activeWhere() const {
    if (filterBarWhere_) return trim(*filterBarWhere_);
    return combineWhereClauses(cellFilters_);
}

// Old filters go in any case, but a persisted text is taken up only for a database table and only
// if it is not blank.
void TableViewerState::restoreWhere(const std::optional<std::string>& persisted) {
    cellFilters_.clear();
    filterBarWhere_.reset();
    clearFilterInvalid();
    if (isDatabase_ && persisted && !trim(*persisted).empty()) filterBarWhere_ = trim(*persisted);
}

// Text equal to the active filter does nothing, and blank text matters only when there is a filter
// to remove.
TableViewerState::SubmitAction TableViewerState::submitAction(const std::string& text) const {
    const auto t = trim(text);
    if (!t.empty()) return t == activeWhere() ? SubmitAction::none : SubmitAction::validate;
    return hasActiveFilter() ? SubmitAction::clearAndReload : SubmitAction::none;
}

void TableViewerState::markFilterInvalid(std::string reason) {
    filterInvalid_ = true;
    filterInvalidReason_ = std::move(reason);
}

void TableViewerState::clearFilterInvalid() {
    filterInvalid_ = false;
    filterInvalidReason_.clear();
}

void TableViewerState::applyFilterBarWhere(const std::string& text) {
    clearFilterInvalid();
    filterBarWhere_ = trim(text);
    cellFilters_.clear();
}

void TableViewerState::clearFilters() {
    cellFilters_.clear();
    filterBarWhere_.reset();
    clearFilterInvalid();
}

// With "a > 1" typed, adding "b = 2" leaves two conditions, which combine to "(a > 1) AND (b =
// 2)". Replacing keeps only the new one.
void TableViewerState::addCellFilter(const TableViewerFilterCondition& condition, MergeAnswer answer) {
    if (answer == MergeAnswer::replace) {
        cellFilters_.clear();
    } else if (filterBarWhere_ && !trim(*filterBarWhere_).empty()) {
        // The typed body joins as one clause, so "add" narrows what is on screen.
        cellFilters_ = {TableViewerFilterCondition{"", trim(*filterBarWhere_), ""}};
    }
    cellFilters_.push_back(condition);
    filterBarWhere_.reset();
    clearFilterInvalid();
}

uint64_t TableViewerState::beginLoad() {
    // The new ticket makes every earlier load stale, so a slow older result cannot overwrite a
    // newer one.
    currentLoad_ = ++loadCounter_;
    loading_ = true;
    errorText_.reset();
    return currentLoad_;
}

bool TableViewerState::finishLoad(uint64_t load, TableViewerSnapshot snapshot) {
    if (load != currentLoad_) return false;
    data_ = std::move(snapshot);
    loading_ = false;
    return true;
}

// The data of the last good load stays in place beside the error text.
bool TableViewerState::failLoad(uint64_t load, const std::string& error) {
    if (load != currentLoad_) return false;
    errorText_ = "Error loading data: " + error;
    loading_ = false;
    return true;
}

// Returns 0 while another load runs, and finishWindowLoad refuses that value, so a window never
// displaces a running load.
uint64_t TableViewerState::beginWindowLoad() {
    if (loading_) return 0;
    return beginLoad();
}

bool TableViewerState::finishWindowLoad(uint64_t load, int64_t start, DbRows rows) {
    if (load == 0 || load != currentLoad_) return false;
    // Only the rows and their start change; schema and counts remain those of the last full load.
    data_.rows = std::move(rows);
    data_.windowStart = start;
    loading_ = false;
    return true;
}

std::string TableViewerState::rowCountText(const std::optional<std::string>& override) const {
    if (loading_) return "";
    // A windowed table holds just part of its rows, so its count must come from the total.
    const int64_t shown = data_.isWindowed ? data_.totalRowCount : static_cast<int64_t>(data_.rows.size());
    return TableViewerDisplay::rowCountText(override, isDatabase_ && hasActiveFilter(), shown, data_.unfilteredRowCount);
}

}  // namespace fernhollow
