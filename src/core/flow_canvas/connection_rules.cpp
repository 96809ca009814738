/*
 * Decides whether one task may be connected to another, explains a refusal, and lists the task
 * kinds that may follow a task. canConnect is the centre: isDragTarget and connectableTaskTypesFor
 * build on it, and it relies on hasPathToTask for the cycle test. refusalMessage repeats several
 * of those tests instead of receiving a result, so a change to the rules or their order in
 * canConnect has to be carried over there.
 */
#include "core/flow_canvas/connection_rules.h"

#include <algorithm>
#include <set>

namespace fernhollow {
namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool mayFollowScript(const std::string& type) {
    return type == "Do SCRIPT" || type == "Open Table" || type == "Import Data" || type == "Set Variable";
}

}  // namespace

const AnalyticsTask* ConnectionRules::find(const std::string& id) const {
    for (const auto& task : tasks_) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

bool ConnectionRules::hasPathToTask(const std::string& fromId, const std::string& toId) const {
    std::set<std::string> visited;
    std::vector<std::string> pending{fromId};
    while (!pending.empty()) {
        const std::string id = pending.back();
        pending.pop_back();
        // A task can be queued by several paths; the visited set lets it expand once and ends the
        // walk on an existing cycle.
        if (!visited.insert(id).second) continue;
        if (id == toId) return true;
        for (const auto& connection : connections_) {
            if (connection.sourceTaskId == id && find(connection.targetTaskId)) {
                pending.push_back(connection.targetTaskId);
            }
        }
    }
    return false;
}

bool ConnectionRules::wouldCreateCircularDependency(const AnalyticsTask& source, const AnalyticsTask& target) const {
    // The new connector would run from source to target, so a path already leading from target to
    // source would close the loop.
    return hasPathToTask(target.id, source.id);
}

bool ConnectionRules::canConnect(const AnalyticsTask& source, const AnalyticsTask& target) const {
    if (contains(target.outputConnections, source.id)) return false;
    if (wouldCreateCircularDependency(source, target)) return false;
    // Tested before the Visualization rule below, which refuses whatever target is left: in the
    // other order Visualization could not reach Export to PNG.
    if (target.type == "Export to PNG") return source.type == "Visualization" || source.type == "Benford Analysis";
    if (source.type == "Visualization") return false;
    if (source.type == "Do SCRIPT" && !mayFollowScript(target.type)) return false;
    return true;
}

std::string ConnectionRules::refusalMessage(const AnalyticsTask& source, const AnalyticsTask& target) const {
    if (contains(target.outputConnections, source.id)) {
        return "Invalid connection: Cannot connect a task back to its source.";
    }
    if (wouldCreateCircularDependency(source, target)) {
        return "Invalid connection: This would create a circular dependency in the workflow.";
    }
    if (source.type == "Do SCRIPT" && !mayFollowScript(target.type)) {
        return "Invalid connection: After a Do Script, only another Do Script, Open Table, Import Data, or Set "
               "Variable can follow.";
    }
    // Covers the Export to PNG and Visualization refusals, which have no text of their own.
    return "Invalid connection: Connection rules prevent this connection.";
}

bool ConnectionRules::canReceiveInput(const AnalyticsTask& target) {
    return target.canAcceptInput();
}

bool ConnectionRules::isDragTarget(const AnalyticsTask& source, const AnalyticsTask& target) const {
    return target.id != source.id && canReceiveInput(target) && canConnect(source, target);
}

std::vector<PaletteEntry> ConnectionRules::connectableTaskTypesFor(const AnalyticsTask& source, AppMode mode) const {
    std::vector<PaletteEntry> entries;
    for (const auto& entry : TaskPalette::entries()) {
        if (!TaskPalette::isRibbonTaskVisibleForMode(entry.name, mode)) continue;
        if (!TaskTypeInfo::getStyle(entry.taskType).hasInput) continue;
        // The made-up id keeps the probe out of the flow's connectors, so the path test ends at
        // once and only the type rules decide.
        const AnalyticsTask probe("__connection_picker__", entry.name, entry.icon, entry.color, "Pending", Point{});
        if (canConnect(source, probe)) entries.push_back(entry);
    }
    return entries;
}

}  // namespace fernhollow
