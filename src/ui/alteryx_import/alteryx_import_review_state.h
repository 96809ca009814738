#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow::ui {

// What the import review panel changes while it is open: the filter, the rows ticked off (and
// those still on their way out of the open list), and the open list itself. No widgets; the panel
// draws it. Rows are identified by their ToolID; nothing here changes the rows.
class AlteryxImportReviewState {
public:
    explicit AlteryxImportReviewState(std::vector<AlteryxImportMappingRow> rows);

    const std::vector<AlteryxImportMappingRow>& rows() const { return rows_; }
    const std::optional<AlteryxImportOutcome>& filter() const { return filter_; }
    // The open rows the Open tab lists (those passing the filter), in row order.
    const std::vector<AlteryxImportMappingRow>& listItems() const { return listItems_; }
    const std::vector<AlteryxImportMappingRow>& openItems() const { return openItems_; }
    std::vector<AlteryxImportMappingRow> directRows() const;
    std::vector<AlteryxImportMappingRow> closedRows() const;
    bool isChecking(const std::string& toolId) const { return checkingIds_.count(toolId) > 0; }
    bool hasChecking() const { return !checkingIds_.empty(); }
    // Changes whenever the open list is formed afresh (it is then rebuilt without animation).
    int openListKey() const { return openListKey_; }

    // The counts of the two tabs.
    std::size_t openCount() const;
    std::size_t closedCount() const { return closedRows().size(); }
    // What the Open tab shows when it lists nothing.
    std::string emptyOpenText() const;

    // Choosing the current filter again, or none, clears it; the open list is formed afresh
    // unless the filter shows the directly mapped rows.
    void setFilter(std::optional<AlteryxImportOutcome> outcome);
    // The first half of ticking a row off: false when the row is not listed or already on its way.
    bool beginCheck(const std::string& toolId);
    // The second half, once the tile has had its moment: the row leaves the open list and counts
    // as closed. Returns false when the row was no longer open.
    bool finishCheck(const std::string& toolId);
    // Unticking a closed row puts it back in its place in row order.
    bool reopen(const std::string& toolId);

private:
    void rebuildOpenItems();
    void remountOpenList();

    std::vector<AlteryxImportMappingRow> rows_;
    std::vector<AlteryxImportMappingRow> openItems_;
    std::vector<AlteryxImportMappingRow> listItems_;
    std::set<std::string> closedIds_;
    std::set<std::string> checkingIds_;
    std::optional<AlteryxImportOutcome> filter_;
    int openListKey_ = 0;
};

}  // namespace fernhollow::ui
