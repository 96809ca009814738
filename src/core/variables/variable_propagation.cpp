/*
 * Fills each task's variable list with what it publishes and what reaches it from upstream. Tasks
 * are put in dependency order, then every list is built by merging the finished lists of the
 * direct sources, so variables travel down whole chains. All lists are computed apart from the
 * tasks and written back afterwards. The aligned variant first does the same and then replaces the
 * types of Set Variable entries with those DuckDB reports, in every list that holds them.
 */
#include "core/variables/variable_propagation.h"

#include <iostream>
#include <map>
#include <set>
#include <unordered_map>

#include "core/models/analytics_task.h"
#include "core/models/task_type.h"
#include "core/variables/flow_variable_names.h"
#include "core/variables/task_variable_definitions.h"

namespace fernhollow {
namespace {

using VariablesById = std::unordered_map<std::string, std::vector<TaskScalarVariable>>;

// Source ids of connectors into the task, then its input connection list; each id once.
std::vector<std::string> upstreamSources(const AnalyticsTask& task, const std::vector<TaskConnection>& connections) {
    std::vector<std::string> sources;
    std::set<std::string> seen;
    auto add = [&](const std::string& id) {
        // The order of the sources matters: when two of them carry the same qualified name, the
        // later one wins in variablesReaching.
        if (!id.empty() && seen.insert(id).second) sources.push_back(id);
    };
    for (const auto& connection : connections) {
        if (connection.targetTaskId == task.id) add(connection.sourceTaskId);
    }
    for (const auto& id : task.inputConnections) add(id);
    return sources;
}

std::vector<TaskScalarVariable> variablesReaching(const AnalyticsTask& task,
                                                  const std::vector<TaskConnection>& connections,
                                                  const VariablesById& lists, bool aclMode) {
    std::vector<TaskScalarVariable> merged;
    std::unordered_map<std::string, size_t> indexByName;
    // A repeated qualified name overwrites the earlier record at its index. The indexes stay right
    // because nothing is removed or sorted until all variables are in.
    auto put = [&](const TaskScalarVariable& variable) {
        auto found = indexByName.find(variable.qualifiedName);
        if (found != indexByName.end()) {
            merged[found->second] = variable;
        } else {
            indexByName.emplace(variable.qualifiedName, merged.size());
            merged.push_back(variable);
        }
    };
    for (const auto& source : upstreamSources(task, connections)) {
        auto list = lists.find(source);
        // A source has no list when its id belongs to no task, or when it sits on a cycle and has
        // not been reached in the first pass.
        if (list == lists.end()) continue;
        for (const auto& variable : list->second) put(variable);
    }
    // The task's own variables go in last, so they replace inherited ones of the same qualified
    // name.
    for (const auto& variable : TaskVariableDefinitions::variablesProducedBy(task, aclMode)) put(variable);
    sortTaskScalarVariablesForDisplay(merged);
    return merged;
}

// Refills the list in place, so holders of the list keep seeing the task's own list object.
void replaceInPlace(std::vector<TaskScalarVariable>& target, const std::vector<TaskScalarVariable>& values) {
    // The values must not be the target itself, since clearing it would empty them before the
    // copy.
    target.clear();
    target.insert(target.end(), values.begin(), values.end());
}

VariablesById computeLists(const std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                           bool aclMode) {
    std::unordered_map<std::string, const AnalyticsTask*> byId;
    // The pointers refer into the caller's vector, which stays unchanged while the lists are
    // computed. With a repeated id the last task is used.
    for (const auto& task : tasks) byId[task.id] = &task;
    const std::vector<std::string> order = VariablePropagation::topologicalOrder(tasks, connections);
    VariablesById lists;
    // The second pass lets tasks on a cycle see sources the order placed after them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& id : order) {
            const AnalyticsTask& task = *byId.at(id);
            try {
                lists[id] = variablesReaching(task, connections, lists, aclMode);
            } catch (const std::exception& error) {
                std::cerr << "⚠️ VariablePropagation: failed for task " << id << ": " << error.what() << std::endl;
                // A task that fails gets an empty list and the others carry on, though tasks below
                // it inherit nothing through it.
                lists[id] = {};
            }
        }
    }
    return lists;
}

}  // namespace

std::vector<std::string> VariablePropagation::topologicalOrder(const std::vector<AnalyticsTask>& tasks,
                                                               const std::vector<TaskConnection>& connections) {
    // Repeatedly takes a task with no unplaced sources and releases its successors. The ordered
    // containers make the result independent of the order of the connections.
    std::map<std::string, int> inDegree;
    std::map<std::string, std::vector<std::string>> successors;
    for (const auto& task : tasks) {
        inDegree.emplace(task.id, 0);
        successors.emplace(task.id, std::vector<std::string>{});
    }
    std::set<std::pair<std::string, std::string>> edges;
    auto addEdge = [&](const std::string& from, const std::string& to) {
        // Links to unknown tasks and from a task to itself are ignored; counted, they would keep
        // the in-degree above zero and the task would never become ready.
        if (from.empty() || to.empty() || from == to || !inDegree.count(from) || !inDegree.count(to)) return;
        // The same link may be given as a connector and in the input list, and it counts once.
        if (!edges.insert({from, to}).second) return;
        successors[from].push_back(to);
        ++inDegree[to];
    };
    for (const auto& connection : connections) addEdge(connection.sourceTaskId, connection.targetTaskId);
    for (const auto& task : tasks) {
        for (const auto& source : task.inputConnections) addEdge(source, task.id);
    }

    std::set<std::string> ready;
    for (const auto& [id, degree] : inDegree) {
        if (degree == 0) ready.insert(id);
    }
    std::vector<std::string> order;
    std::set<std::string> placed;
    while (!ready.empty()) {
        // Among ready tasks the smallest id as text goes first, so Task10 comes before Task2.
        const std::string id = *ready.begin();
        ready.erase(ready.begin());
        order.push_back(id);
        placed.insert(id);
        for (const auto& next : successors[id]) {
            if (--inDegree[next] == 0) ready.insert(next);
        }
    }
    // Tasks on a cycle, or downstream of one, never reach in-degree zero and are appended in their
    // given order. The placed set keeps an id from being added twice.
    if (order.size() < tasks.size()) {
        for (const auto& task : tasks) {
            if (placed.insert(task.id).second) order.push_back(task.id);
        }
    }
    return order;
}

void VariablePropagation::refresh(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                                  bool aclMode) {
    // Everything is computed before the first list is replaced, so an exception that leaves
    // computeLists changes no task.
    const VariablesById lists = computeLists(tasks, connections, aclMode);
    for (auto& task : tasks) {
        auto list = lists.find(task.id);
        replaceInPlace(task.scalarVariables, list == lists.end() ? std::vector<TaskScalarVariable>{} : list->second);
    }
}

void VariablePropagation::refreshAligned(std::vector<AnalyticsTask>& tasks,
                                         const std::vector<TaskConnection>& connections,
                                         const std::optional<std::string>& projectPath, DuckDbManager& manager) {
    // Has to come first: it rebuilds the lists, and run later it would overwrite the aligned
    // types.
    refresh(tasks, connections);
    const std::string setVariableType = TaskTypeInfo::displayName(TaskType::setVariable);
    std::map<std::string, std::string> alignedTypes;
    for (const auto& task : tasks) {
        if (task.type != setVariableType) continue;
        for (const auto& variable : TaskVariableDefinitions::setVariableDefinitionsAligned(task, projectPath, manager)) {
            // Keyed by qualified name, so the type found for vLimit.Task024 also reaches the
            // copies inherited by later tasks. If two tasks publish the same name, the later
            // task's type stands.
            alignedTypes[variable.qualifiedName] = variable.dataType;
        }
    }
    if (alignedTypes.empty()) return;
    for (auto& task : tasks) {
        // Collected in a separate vector because replaceInPlace clears the task's list before
        // refilling it.
        std::vector<TaskScalarVariable> aligned;
        for (const auto& variable : task.scalarVariables) {
            auto type = alignedTypes.find(variable.qualifiedName);
            aligned.push_back(type == alignedTypes.end() ? variable : variable.copyWith(type->second));
        }
        replaceInPlace(task.scalarVariables, aligned);
    }
}

}  // namespace fernhollow
