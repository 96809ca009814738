#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// Lays a flow out as a left-to-right grid that follows the connectors: each task one column right
// of its furthest input, branches stacked below each other, merge tasks lined up with their
// inputs, then four sweeps that reorder each column against crossings. Last, a tile that a
// connector would run under moves down out of its way. A pure computation, one instance per run;
// it changes nothing outside itself.
class FlowDagLayoutEngine {
public:
    static constexpr double kOriginX = 18.0;
    static constexpr double kOriginY = 34.0;
    static constexpr double kCellWidth = 200.0;
    static constexpr double kCellHeight = 200.0;

    // Throws FlowLayoutError when a connector names a task that is not among the tasks.
    FlowDagLayoutEngine(const std::vector<TaskConnection>& connections, const std::vector<AnalyticsTask>& tasks);

    // Target position of every task, by id.
    std::map<std::string, Point> compute();

    // The row a merge task prefers, from its parents' rows and its kind.
    static int preferredMergeRowFor(const std::vector<int>& parentRows, const std::string& type);

    // The first tile (by id) along each connector that it runs under, other than its own ends,
    // keyed by the connector's index; connectors with an end not placed are skipped.
    static std::map<std::size_t, std::string> connectorsUnderTiles(const std::vector<TaskConnection>& connections,
                                                                   const std::map<std::string, Point>& positions);

private:
    struct Cell {
        int row = 0;
        int column = 0;
        friend auto operator<=>(const Cell&, const Cell&) = default;
    };
    struct Lane {
        int minRow = 0, maxRow = 0, startColumn = 0, maxColumn = 0;
        void expandToInclude(int row, int column);
        bool contains(int row, int column) const;
    };

    int compareByExecutionOrder(const std::string& a, const std::string& b) const;
    bool isMerge(const std::string& id) const;
    bool allParentsPlaced(const std::string& id) const;
    void assignColumns(const std::vector<std::string>& order);
    void assignRows(const std::vector<std::string>& order);
    int layoutBranch(const std::string& id, int startRow, std::optional<std::size_t> lane);
    void placeMergeOrDeferred(const std::string& id);
    void record(const std::string& id, int row);
    int mergeRow(const std::string& id);
    int allocateTaskRow(int column, int start, std::optional<std::size_t> lane) const;
    void reserveIncomingCorridors(const std::string& id);
    int maxSubtreeColumn(const std::string& id) const;
    void minimizeCrossings();
    int compareInSweep(const std::string& a, const std::string& b, const std::map<std::string, int>& before) const;
    double barycenter(const std::string& id) const;
    void compactEmptyRows();
    void clearConnectorPaths(std::map<std::string, Point>& positions) const;

    std::vector<std::string> taskIds_;  // canvas order
    std::map<std::string, std::string> typeById_;
    std::map<std::string, std::vector<std::string>> parents_;
    std::map<std::string, std::vector<std::string>> children_;
    std::vector<std::string> executionOrder_;
    std::map<std::string, int> orderIndex_;
    std::map<std::string, int> column_;
    std::map<std::string, int> row_;
    std::set<std::string> placed_;
    std::set<Cell> taskCells_;
    std::set<Cell> corridorCells_;
    std::vector<Lane> lanes_;
    std::vector<TaskConnection> connections_;
};

// A layout that cannot be computed (a connector to a missing task).
class FlowLayoutError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

}  // namespace fernhollow
