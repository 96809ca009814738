/*
 * Places the tasks of a flow on a grid, left to right along the connectors, and returns a position
 * for each. The constructor builds sorted parent and child lists; compute then sets columns, sets
 * rows branch by branch, reorders the columns to reduce crossings, closes empty rows and finally
 * moves tiles off the paths of connectors. The order is fixed, since placing rows reads column_
 * and the later steps rewrite row_. Row placement also shares placed_, lanes_ and the cell sets,
 * which are not cleared between runs, so each layout needs a new engine.
 */
#include "core/flow_canvas/flow_dag_layout_engine.h"

#include <algorithm>
#include <cmath>

#include "core/flow_canvas/connector_curve.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/sql_executor/execution_order.h"

namespace fernhollow {
namespace {

constexpr int kMissingOrder = 999999;
constexpr int kSweeps = 4;

void appendOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The sweep comparison is not a strict weak order, so std::sort would be undefined on it; a
// stable insertion sort gives a defined, repeatable order.
template <typename Less>
void stableInsertionSort(std::vector<std::string>& ids, Less less) {
    for (std::size_t i = 1; i < ids.size(); ++i) {
        std::string moving = std::move(ids[i]);
        std::size_t j = i;
        // Equal items do not pass each other, which keeps the sort stable. The moving string is
        // held outside the vector, so less does not see an emptied slot.
        while (j > 0 && less(moving, ids[j - 1])) {
            ids[j] = std::move(ids[j - 1]);
            --j;
        }
        ids[j] = std::move(moving);
    }
}

std::optional<int> lookup(const std::map<std::string, int>& map, const std::string& id) {
    auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

int sign(double value) {
    return (value > 0) - (value < 0);
}

constexpr double kPathSampleStep = 4.0;
// How far inside a tile's edge a connector counts as running under it.
constexpr double kPathInset = 2.0;

bool runsUnder(const ConnectorCurve& curve, const FlowRect& tile) {
    const FlowRect inner{tile.left + kPathInset, tile.top + kPathInset, tile.width - 2 * kPathInset,
                         tile.height - 2 * kPathInset};
    const FlowRect bounds = curve.bounds();
    if (inner.right() < bounds.left || inner.left > bounds.right() || inner.bottom() < bounds.top ||
        inner.top > bounds.bottom()) {
        return false;
    }
    // The length is tested after the sample, so the end point is checked too: a length of 10 is
    // sampled at 0, 4, 8 and 12, and pointAtLength clamps 12 to 10.
    for (double at = 0.0;; at += kPathSampleStep) {
        if (inner.contains(curve.pointAtLength(at))) return true;
        if (at >= curve.length()) return false;
    }
}

}  // namespace

void FlowDagLayoutEngine::Lane::expandToInclude(int row, int column) {
    minRow = std::min(minRow, row);
    maxRow = std::max(maxRow, row);
    maxColumn = std::max(maxColumn, column);
}

bool FlowDagLayoutEngine::Lane::contains(int row, int column) const {
    return minRow <= row && row <= maxRow && startColumn <= column && column <= maxColumn;
}

FlowDagLayoutEngine::FlowDagLayoutEngine(const std::vector<TaskConnection>& connections,
                                         const std::vector<AnalyticsTask>& tasks) {
    for (const auto& task : tasks) {
        taskIds_.push_back(task.id);
        typeById_[task.id] = task.type;
        // Indexing creates an empty list for each task, which the later at() calls on parents_ and
        // children_ rely on.
        parents_[task.id];
        children_[task.id];
    }
    for (const auto& connection : connections) {
        if (!typeById_.count(connection.sourceTaskId) || !typeById_.count(connection.targetTaskId)) {
            throw FlowLayoutError("The connector " + connection.sourceTaskId + " -> " + connection.targetTaskId +
                                  " names a task that is not on the canvas");
        }
        connections_.push_back(connection);
        // Doubled connectors collapse into one parent and one child here, so they do not turn a
        // task into a merge; connections_ still keeps both.
        appendOnce(parents_[connection.targetTaskId], connection.sourceTaskId);
        appendOnce(children_[connection.sourceTaskId], connection.targetTaskId);
    }
    std::vector<const AnalyticsTask*> pointers;
    for (const auto& task : tasks) pointers.push_back(&task);
    for (const AnalyticsTask* task : determineExecutionOrder(pointers, connections)) {
        orderIndex_[task->id] = static_cast<int>(executionOrder_.size());
        executionOrder_.push_back(task->id);
    }
    auto byOrder = [this](const std::string& a, const std::string& b) { return compareByExecutionOrder(a, b) < 0; };
    // Sorted lists make layoutBranch visit children in execution order and make parents.front()
    // the earliest parent.
    for (auto& [id, list] : children_) std::stable_sort(list.begin(), list.end(), byOrder);
    for (auto& [id, list] : parents_) std::stable_sort(list.begin(), list.end(), byOrder);
}

int FlowDagLayoutEngine::compareByExecutionOrder(const std::string& a, const std::string& b) const {
    const int ia = lookup(orderIndex_, a).value_or(kMissingOrder);
    const int ib = lookup(orderIndex_, b).value_or(kMissingOrder);
    if (ia != ib) return ia < ib ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool FlowDagLayoutEngine::isMerge(const std::string& id) const {
    const std::string& type = typeById_.at(id);
    return type == "Join Table" || type == "Append" || type == "Find and Replace" || parents_.at(id).size() > 1;
}

bool FlowDagLayoutEngine::allParentsPlaced(const std::string& id) const {
    const auto& parents = parents_.at(id);
    // False for a task without parents: all_of is true on an empty list, so without this test a
    // merge with no inputs would count as ready.
    return !parents.empty() &&
           std::all_of(parents.begin(), parents.end(), [&](const std::string& p) { return placed_.count(p) > 0; });
}

std::map<std::string, Point> FlowDagLayoutEngine::compute() {
    std::map<std::string, Point> positions;
    if (taskIds_.empty()) return positions;
    assignColumns(executionOrder_);
    assignRows(executionOrder_);
    minimizeCrossings();
    compactEmptyRows();
    // Runs over taskIds_ rather than the execution order, so a task that was given no column or
    // row still gets a position, with 0 in its place.
    for (const auto& id : taskIds_) {
        const int column = lookup(column_, id).value_or(0);
        const int row = lookup(row_, id).value_or(0);
        positions[id] = Point{column * kCellWidth + kOriginX, row * kCellHeight + kOriginY};
    }
    clearConnectorPaths(positions);
    return positions;
}

// Maps a connector's index to the tile over it that is horizontally nearest to the source. On a
// tie the smaller id stays, because positions is walked in id order.
std::map<std::size_t, std::string> FlowDagLayoutEngine::connectorsUnderTiles(
    const std::vector<TaskConnection>& connections, const std::map<std::string, Point>& positions) {
    std::map<std::size_t, std::string> found;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const auto source = positions.find(connections[i].sourceTaskId);
        const auto target = positions.find(connections[i].targetTaskId);
        if (source == positions.end() || target == positions.end()) continue;
        const ConnectorCurve curve(flow_geometry::outputAnchor(source->second),
                                   flow_geometry::inputAnchor(target->second));
        double nearest = 0.0;
        for (const auto& [id, position] : positions) {
            if (id == source->first || id == target->first) continue;
            if (!runsUnder(curve, flow_geometry::tileRect(position))) continue;
            const double along = std::abs(position.x - source->second.x);
            if (!found.count(i) || along < nearest) {
                found[i] = id;
                nearest = along;
            }
        }
    }
    return found;
}

// Connectors run rightwards here, so a tile moved down (with the tiles below it in its column)
// leaves their way in the end; the moves are capped all the same.
void FlowDagLayoutEngine::clearConnectorPaths(std::map<std::string, Point>& positions) const {
    const std::size_t cap = 4 * (positions.size() + 1) * (connections_.size() + 1);
    for (std::size_t move = 0; move < cap; ++move) {
        // Tiles stacked by a cycle have no rightward connector to make way for.
        std::optional<std::string> blockerId;
        for (const auto& [index, id] : connectorsUnderTiles(connections_, positions)) {
            const TaskConnection& connection = connections_[index];
            if (positions.at(connection.targetTaskId).x > positions.at(connection.sourceTaskId).x + 1.0) {
                blockerId = id;
                break;
            }
        }
        if (!blockerId) return;
        const Point blocker = positions.at(*blockerId);
        for (auto& [id, position] : positions) {
            // The blocker and the tiles below it move by one cell together, which keeps the order
            // of the column; the 1.0 margins absorb rounding in the coordinates.
            if (std::abs(position.x - blocker.x) < 1.0 && position.y >= blocker.y - 1.0) position.y += kCellHeight;
        }
    }
}

void FlowDagLayoutEngine::assignColumns(const std::vector<std::string>& order) {
    for (const auto& id : order) {
        const auto& parents = parents_.at(id);
        if (parents.empty()) {
            column_[id] = 0;
            continue;
        }
        int highest = 0;
        // A column is one past the rightmost parent: with A -> B -> D and A -> D, D gets 2, not 1.
        // This needs parents before children in the order, since a parent without a column yet
        // counts as 0.
        for (const auto& parent : parents) highest = std::max(highest, lookup(column_, parent).value_or(0));
        column_[id] = highest + 1;
    }
}

void FlowDagLayoutEngine::assignRows(const std::vector<std::string>& order) {
    std::vector<std::string> roots;
    for (const auto& id : order) {
        if (parents_.at(id).empty()) roots.push_back(id);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [this](const std::string& a, const std::string& b) { return compareByExecutionOrder(a, b) < 0; });
    int base = 0;
    for (const auto& root : roots) base += std::max(layoutBranch(root, base, std::nullopt), 1);
    // Picks up what the branch walks left, such as merges that were waiting for a parent in
    // another branch. Going in execution order lets a merge placed here satisfy the next one.
    for (const auto& id : order) {
        if (!placed_.count(id)) placeMergeOrDeferred(id);
    }
}

void FlowDagLayoutEngine::record(const std::string& id, int row) {
    row_[id] = row;
    placed_.insert(id);
    taskCells_.insert(Cell{row, column_.at(id)});
    reserveIncomingCorridors(id);
}

// Places a task and what hangs below it, and returns the number of rows taken, or 0 if the task
// was already placed or is a merge still waiting. The first child continues on the parent's row
// where that is free and the others stack below: a root on row 0 with three leaves puts them on
// rows 0, 1 and 2 and returns 3.
int FlowDagLayoutEngine::layoutBranch(const std::string& id, int startRow, std::optional<std::size_t> lane) {
    if (placed_.count(id)) return 0;
    if (isMerge(id) && !allParentsPlaced(id)) return 0;
    const int c = column_.at(id);
    const int r = isMerge(id) ? mergeRow(id) : allocateTaskRow(c, startRow, lane);
    record(id, r);
    // A call without a lane opens one; the recursion passes it on, so a whole branch shares one
    // lane and its tasks do not block each other.
    if (!lane) {
        lanes_.push_back(Lane{r, r, c, maxSubtreeColumn(id)});
        lane = lanes_.size() - 1;
    } else {
        lanes_[*lane].expandToInclude(r, maxSubtreeColumn(id));
    }
    const auto children = children_.at(id);
    if (children.empty()) return 1;
    int next = r;
    int count = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string& child = children[i];
        // A waiting merge is skipped but a row is left for it, so the next child starts one lower.
        // Rows that stay empty are closed in compactEmptyRows.
        if (isMerge(child) && !allParentsPlaced(child)) {
            if (i == 0) {
                next = r + 1;
                count = 1;
            } else {
                ++next;
                ++count;
            }
            continue;
        }
        const int used = std::max(0, layoutBranch(child, i == 0 ? r : next, lane));
        if (i == 0) {
            const int f = used == 0 ? 1 : used;
            next = r + f;
            count = f;
        } else if (used > 0) {
            next += used;
            count += used;
        }
        if (used > 0) lanes_[*lane].expandToInclude(next - 1, maxSubtreeColumn(child));
    }
    lanes_[*lane].expandToInclude(r + count - 1, lanes_[*lane].maxColumn);
    return std::max(count, 1);
}

void FlowDagLayoutEngine::placeMergeOrDeferred(const std::string& id) {
    if (placed_.count(id)) return;
    if (isMerge(id)) {
        // A merge passed over here can still get its row from a later branch walk, from
        // minimizeCrossings or from the default in compute.
        if (!allParentsPlaced(id)) return;
        const int r = mergeRow(id);
        record(id, r);
        for (const auto& child : children_.at(id)) {
            if (!placed_.count(child)) layoutBranch(child, r, std::nullopt);
        }
        return;
    }
    const auto& parents = parents_.at(id);
    const int r = parents.empty() ? 0 : lookup(row_, parents.front()).value_or(0);
    layoutBranch(id, r, std::nullopt);
}

// Tries the preferred row, then the median parent row, then the first free row downwards. The
// first two look at task cells only, so they ignore corridors and lanes. With parents on rows 0, 1
// and 4 the preferred row is 4 and the median 1.
int FlowDagLayoutEngine::mergeRow(const std::string& id) {
    std::vector<int> rows;
    for (const auto& parent : parents_.at(id)) rows.push_back(lookup(row_, parent).value_or(0));
    const int c = column_.at(id);
    const int preferred = preferredMergeRowFor(rows, typeById_.at(id));
    if (!taskCells_.count(Cell{preferred, c})) return preferred;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        const int median = sorted[sorted.size() / 2];
        if (median != preferred && !taskCells_.count(Cell{median, c})) return median;
    }
    return allocateTaskRow(c, preferred, std::nullopt);
}

// Parents level with each other push the merge below them: a Join Table with rows 2 and 2 goes to
// 3, with 1 and 2 to 2. For Append two parents on the highest row are enough, so 0, 2 and 2 gives
// 3.
int FlowDagLayoutEngine::preferredMergeRowFor(const std::vector<int>& rows, const std::string& type) {
    if (rows.empty()) return 0;
    const int highest = *std::max_element(rows.begin(), rows.end());
    const bool allEqual = std::all_of(rows.begin(), rows.end(), [&](int r) { return r == rows.front(); });
    if ((type == "Join Table" || type == "Find and Replace") && rows.size() >= 2 && allEqual) return highest + 1;
    if (type == "Append" && std::count(rows.begin(), rows.end(), highest) > 1) return highest + 1;
    return highest;
}

int FlowDagLayoutEngine::allocateTaskRow(int column, int start, std::optional<std::size_t> lane) const {
    // Ends because cells and lanes are finite. A row inside the caller's own lane is allowed;
    // without a lane, each existing lane blocks.
    for (int r = start;; ++r) {
        const Cell cell{r, column};
        if (taskCells_.count(cell) || corridorCells_.count(cell)) continue;
        bool insideOther = false;
        for (std::size_t i = 0; i < lanes_.size() && !insideOther; ++i) {
            insideOther = (!lane || i != *lane) && lanes_[i].contains(r, column);
        }
        if (!insideOther) return r;
    }
}

// Keeps later branch tasks out of the cells a long connector crosses. A parent at row 1, column 0
// and a merge at row 2, column 3 reserve columns 1 and 2 on row 1, and on row 2 as well because
// the target is a merge.
void FlowDagLayoutEngine::reserveIncomingCorridors(const std::string& id) {
    const int c = column_.at(id);
    const int r = row_.at(id);
    const bool merge = isMerge(id);
    for (const auto& parent : parents_.at(id)) {
        const auto pc = lookup(column_, parent);
        const auto pr = lookup(row_, parent);
        if (!pc || !pr || *pc + 1 >= c) continue;
        for (int j = *pc + 1; j <= c - 1; ++j) {
            corridorCells_.insert(Cell{*pr, j});
            if (merge && r != *pr) corridorCells_.insert(Cell{r, j});
        }
    }
}

int FlowDagLayoutEngine::maxSubtreeColumn(const std::string& id) const {
    std::set<std::string> visited;
    std::vector<std::string> pending{id};
    int highest = 0;
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        if (!visited.insert(current).second) continue;
        highest = std::max(highest, lookup(column_, current).value_or(0));
        for (const auto& child : children_.at(current)) pending.push_back(child);
    }
    return highest;
}

// Mean row of the neighbours that have one: parents on 0 and 4 and a child on 2 give 2. It reads
// row_ live, so columns already handled in this sweep count with their new rows.
double FlowDagLayoutEngine::barycenter(const std::string& id) const {
    double sum = 0.0;
    int count = 0;
    for (const auto* list : {&parents_.at(id), &children_.at(id)}) {
        for (const auto& neighbour : *list) {
            if (auto r = lookup(row_, neighbour)) {
                sum += *r;
                ++count;
            }
        }
    }
    if (count == 0) return lookup(row_, id).value_or(0);
    return sum / count;
}

int FlowDagLayoutEngine::compareInSweep(const std::string& a, const std::string& b,
                                        const std::map<std::string, int>& before) const {
    auto rowOf = [&](const std::string& id) {
        if (auto r = lookup(before, id)) return *r;
        return lookup(row_, id).value_or(0);
    };
    // When a merge is involved the rows decide first, so barycenters matter only if the rows tie.
    if (isMerge(a) || isMerge(b)) {
        if (rowOf(a) != rowOf(b)) return rowOf(a) < rowOf(b) ? -1 : 1;
    }
    if (const int bary = sign(barycenter(a) - barycenter(b))) return bary;
    if (rowOf(a) != rowOf(b)) return rowOf(a) < rowOf(b) ? -1 : 1;
    return compareByExecutionOrder(a, b);
}

void FlowDagLayoutEngine::minimizeCrossings() {
    int maxColumn = 0;
    for (const auto& [id, column] : column_) maxColumn = std::max(maxColumn, column);
    std::map<std::string, int> before = row_;
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (int c = 0; c <= maxColumn; ++c) {
            std::vector<std::string> ids;
            for (const auto& id : taskIds_) {
                if (lookup(column_, id) == c) ids.push_back(id);
            }
            if (ids.size() < 2) continue;
            stableInsertionSort(ids, [&](const std::string& a, const std::string& b) {
                return compareInSweep(a, b, before) < 0;
            });
            int next = 0;
            for (const auto& id : ids) {
                // Each task keeps its row from the start of the sweep unless the one sorted above
                // it has reached that far: sorted rows 3, 1, 2 become 3, 4, 5. Rows therefore only
                // grow and stay distinct within the column.
                const int r = lookup(before, id).value_or(lookup(row_, id).value_or(next));
                row_[id] = std::max(next, r);
                next = row_[id] + 1;
            }
        }
        before = row_;
    }
}

void FlowDagLayoutEngine::compactEmptyRows() {
    std::set<int> used;
    for (const auto& [id, row] : row_) used.insert(row);
    std::map<int, int> renumbered;
    int next = 0;
    // Rows 0, 3 and 4 become 0, 1 and 2; the order of the tasks and the rows they share stay as
    // they were.
    for (int row : used) renumbered[row] = next++;
    for (auto& [id, row] : row_) row = renumbered[row];
}

}  // namespace fernhollow
