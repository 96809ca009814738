#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/table_viewer/table_viewer_filter.h"
#include "core/table_viewer/table_viewer_loader.h"

namespace fernhollow {

// What one table viewer shows and changes: its filter (a filter-bar WHERE body or a list of cell
// filters, never both), its quick sort, the loaded schema and rows, the window, and which load is the
// current one. Every load carries a number; a result that comes back after a newer load started is
// dropped, so an older, slower load never shows its rows under a newer filter.
class TableViewerState {
public:
    explicit TableViewerState(std::string table, bool isDatabase = true);

    const std::string& table() const { return table_; }
    bool isDatabase() const { return isDatabase_; }

    // Filter.
    std::string activeWhere() const;
    bool hasActiveFilter() const { return !activeWhere().empty(); }
    const std::vector<TableViewerFilterCondition>& cellFilters() const { return cellFilters_; }
    const std::optional<std::string>& filterBarWhere() const { return filterBarWhere_; }
    bool filterInvalid() const { return filterInvalid_; }
    const std::string& filterInvalidReason() const { return filterInvalidReason_; }
    void restoreWhere(const std::optional<std::string>& persisted);

    // What submitting the filter-bar text asks for.
    enum class SubmitAction { none, validate, clearAndReload };
    SubmitAction submitAction(const std::string& text) const;
    void markFilterInvalid(std::string reason);
    void clearFilterInvalid();
    // A validated filter-bar text becomes the filter (cell filters go).
    void applyFilterBarWhere(const std::string& text);
    void clearFilters();
    enum class MergeAnswer { add, replace };
    // Adds a cell filter; with a filter-bar body active, "add" keeps it as a clause before the new one.
    void addCellFilter(const TableViewerFilterCondition& condition, MergeAnswer answer);

    // Quick sort.
    const std::optional<TableViewerQuickSort>& quickSort() const { return quickSort_; }
    void setQuickSort(std::optional<TableViewerQuickSort> sort) { quickSort_ = std::move(sort); }

    TableViewerRequest request() const { return {table_, activeWhere(), quickSort_}; }

    // Loads.
    uint64_t beginLoad();
    // False (nothing changed) when a newer load has started since.
    bool finishLoad(uint64_t load, TableViewerSnapshot snapshot);
    bool failLoad(uint64_t load, const std::string& error);
    uint64_t beginWindowLoad();
    bool finishWindowLoad(uint64_t load, int64_t start, DbRows rows);
    bool isLoading() const { return loading_; }
    const std::optional<std::string>& errorText() const { return errorText_; }

    const TableViewerSnapshot& data() const { return data_; }
    const DbRows& displayedRows() const { return data_.rows; }
    int64_t windowStart() const { return data_.windowStart; }
    int recordsPerScreen() const { return recordsPerScreen_; }
    void setRecordsPerScreen(int perScreen) { recordsPerScreen_ = perScreen; }
    // "<n> rows" / "Filtered <n> of <total> rows"; empty while loading.
    std::string rowCountText(const std::optional<std::string>& override = std::nullopt) const;

private:
    std::string table_;
    bool isDatabase_;
    std::vector<TableViewerFilterCondition> cellFilters_;
    std::optional<std::string> filterBarWhere_;
    bool filterInvalid_ = false;
    std::string filterInvalidReason_;
    std::optional<TableViewerQuickSort> quickSort_;
    uint64_t loadCounter_ = 0;
    uint64_t currentLoad_ = 0;
    bool loading_ = false;
    std::optional<std::string> errorText_;
    TableViewerSnapshot data_;
    int recordsPerScreen_ = static_cast<int>(TableViewerLoader::kFirstWindowRows);
};

}  // namespace fernhollow
