/*
 * Splits the import's rows into the open ones, the subset the current filter lists, and the closed
 * ones, and moves rows between them as they are ticked and unticked. The rows themselves stay as
 * constructed; the set of closed ids decides which reviewable rows are open, and openItems_ and
 * then listItems_ are derived from it. Ticking takes two calls, beginCheck and later finishCheck,
 * while reopen undoes it in one.
 */
#include "ui/alteryx_import/alteryx_import_review_state.h"

#include <algorithm>
#include <cctype>

namespace fernhollow::ui {

AlteryxImportReviewState::AlteryxImportReviewState(std::vector<AlteryxImportMappingRow> rows) : rows_(std::move(rows)) {
    rebuildOpenItems();
    remountOpenList();
}

std::vector<AlteryxImportMappingRow> AlteryxImportReviewState::directRows() const {
    std::vector<AlteryxImportMappingRow> direct;
    for (const auto& row : rows_) {
        if (!row.needsReview()) direct.push_back(row);
    }
    return direct;
}

std::vector<AlteryxImportMappingRow> AlteryxImportReviewState::closedRows() const {
    std::vector<AlteryxImportMappingRow> closed;
    for (const auto& row : rows_) {
        if (row.needsReview() && closedIds_.count(row.toolId)) closed.push_back(row);
    }
    return closed;
}

// A row between beginCheck and finishCheck is still counted, because it stays in listItems_ until
// the second call.
std::size_t AlteryxImportReviewState::openCount() const {
    if (filter_ == AlteryxImportOutcome::mappedDirect) return directRows().size();
    return listItems_.size();
}

std::string AlteryxImportReviewState::emptyOpenText() const {
    if (filter_ == AlteryxImportOutcome::mappedDirect) return "No directly mapped tools";
    if (!filter_) return "Nothing left to review";
    std::string label(alteryxImportOutcomeShortLabel(*filter_));
    // std::tolower needs a value in the unsigned char range, so a negative char has to be
    // converted first.
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
    return "No open " + label + " items";
}

void AlteryxImportReviewState::setFilter(std::optional<AlteryxImportOutcome> outcome) {
    filter_ = outcome == filter_ ? std::nullopt : outcome;
    // filter_ already holds the new value here: choosing mappedDirect skips the remount, and
    // choosing it again empties the filter and does remount.
    if (filter_ != AlteryxImportOutcome::mappedDirect) remountOpenList();
}

bool AlteryxImportReviewState::beginCheck(const std::string& toolId) {
    const bool listed = std::any_of(listItems_.begin(), listItems_.end(),
                                    [&toolId](const AlteryxImportMappingRow& row) { return row.toolId == toolId; });
    if (!listed || checkingIds_.count(toolId)) return false;
    checkingIds_.insert(toolId);
    return true;
}

bool AlteryxImportReviewState::finishCheck(const std::string& toolId) {
    if (!checkingIds_.erase(toolId)) return false;
    const auto byId = [&toolId](const AlteryxImportMappingRow& row) { return row.toolId == toolId; };
    // A row ticked off stays ticked off even when a filter re-formed the list meanwhile: the
    // user's tick is never lost, and no row is left greyed out half-way.
    const bool open = std::any_of(openItems_.begin(), openItems_.end(), byId);
    // Both lists are trimmed in place and openListKey_ stays the same, unlike after a remount.
    std::erase_if(listItems_, byId);
    std::erase_if(openItems_, byId);
    if (open) closedIds_.insert(toolId);
    return open;
}

bool AlteryxImportReviewState::reopen(const std::string& toolId) {
    if (!closedIds_.erase(toolId)) return false;
    // The rebuild reads closedIds_ and the remount reads openItems_, so the erase and these two
    // calls must keep this order.
    rebuildOpenItems();
    remountOpenList();
    return true;
}

void AlteryxImportReviewState::rebuildOpenItems() {
    openItems_.clear();
    for (const auto& row : rows_) {
        if (row.needsReview() && !closedIds_.count(row.toolId)) openItems_.push_back(row);
    }
}

void AlteryxImportReviewState::remountOpenList() {
    listItems_.clear();
    for (const auto& row : openItems_) {
        if (!filter_ || row.outcome == *filter_) listItems_.push_back(row);
    }
    ++openListKey_;
}

}  // namespace fernhollow::ui
