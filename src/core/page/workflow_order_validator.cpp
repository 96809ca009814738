/*
 * Works out the order in which a flow's tasks run and builds one display row per task, or reports
 * why no order exists. validateWorkflow counts incoming connectors per id, takes tasks with none
 * left from a queue, and lowers the counts of their successors. The rows are built only once that
 * order is known to cover the task list, with describe supplying each row's text. Nothing is kept
 * between calls.
 */
#include "core/page/workflow_order_validator.h"

#include <deque>
#include <map>

#include "core/page/task_lookup.h"

namespace fernhollow {
namespace {

bool isStartType(const std::string& type) {
    return type == "Open Table" || type == "Import Data" || type == "Do SCRIPT" || type == "Set Variable";
}

// A configuration stored as JSON (Export to Excel, Import Data, ...) is no text for a row: the
// task's own name says which task it is.
bool isStructuredConfiguration(const std::string& inputData) {
    const auto first = inputData.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (inputData[first] == '{' || inputData[first] == '[');
}

// A compact configuration of fields between "|" is no text for a row either; an export's first
// field is the file it writes, which says which export it is.
bool isDelimitedConfiguration(const std::string& inputData) { return inputData.find('|') != std::string::npos; }

bool isExport(const std::string& type) { return type == "Export to Excel" || type == "Export to Delimited"; }

std::string failure(const std::string& message) {
    return "Validation error: Exception: " + message;
}

}  // namespace

std::string WorkflowValidator::describe(const AnalyticsTask& task, const std::vector<TaskConnection>& connections,
                                        const std::vector<AnalyticsTask>& tasks) {
    if (task.type != "Join Table") {
        if (task.inputData.empty()) return task.type;
        // Must come before the general test below, which would show the task's name instead.
        // "out.xlsx|..." on an Excel export gives "Export to Excel - out.xlsx"; an empty first
        // field falls through to the name.
        if (isDelimitedConfiguration(task.inputData) && isExport(task.type)) {
            const std::string file = task.inputData.substr(0, task.inputData.find('|'));
            if (!file.empty()) return task.type + " - " + file;
        }
        if (isStructuredConfiguration(task.inputData) || isDelimitedConfiguration(task.inputData)) {
            return task.name.empty() ? task.type : task.type + " - " + task.name;
        }
        return task.type + " - " + task.inputData;
    }
    std::vector<std::string> inputs;
    for (const auto& connection : connections) {
        if (connection.targetTaskId != task.id) continue;
        const AnalyticsTask* source = findTaskById(tasks, connection.sourceTaskId);
        if (!source) continue;
        // An Open Table source is shown by its table, other sources by their task name.
        const bool table = source->type == "Open Table" && !source->inputData.empty();
        inputs.push_back(table ? source->inputData : source->name);
    }
    if (inputs.empty()) return "Join Table";
    if (inputs.size() == 1) return "Join Table - " + inputs.front();
    // Connector order decides which two are named; further inputs are left out.
    return "Join Table - " + inputs[0] + ", " + inputs[1];
}

WorkflowOrderCheck WorkflowValidator::validateWorkflow(const std::vector<TaskConnection>& connections,
                                                       const std::vector<AnalyticsTask>& tasks) {
    WorkflowOrderCheck check;
    if (tasks.empty()) {
        check.noTasks = true;
        return check;
    }
    // Tables keyed by id in first-seen order: the tasks, then ids that only connectors name.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> successors;
    std::map<std::string, int> inDegree;
    for (const auto& task : tasks) {
        // A repeated id is entered once, so the order comes out shorter than the task list and the
        // size test below fails.
        if (inDegree.emplace(task.id, 0).second) {
            keys.push_back(task.id);
            successors[task.id];
        }
    }
    for (const auto& connection : connections) {
        auto source = successors.find(connection.sourceTaskId);
        if (source != successors.end()) source->second.push_back(connection.targetTaskId);
        if (inDegree.emplace(connection.targetTaskId, 0).second) keys.push_back(connection.targetTaskId);
        // The count rises even when the source is no task. Nothing then lowers it, so the target
        // never enters the queue and the flow fails the later test.
        ++inDegree[connection.targetTaskId];
    }
    std::deque<std::string> queue;
    for (const auto& key : keys) {
        if (inDegree[key] == 0) queue.push_back(key);
    }
    // An empty queue means every id has an incoming connector; skipping the start test lets that
    // case end with the cycle message.
    if (!queue.empty()) {
        bool hasStart = false;
        for (const auto& id : queue) {
            const AnalyticsTask* task = findTaskById(tasks, id);
            hasStart = hasStart || (task && isStartType(task->type));
        }
        // One start task among the queued ids is enough; the others may be of any type.
        if (!hasStart) {
            check.failure = failure(kStartMessage);
            return check;
        }
    }
    std::vector<std::string> order;
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        order.push_back(id);
        for (const auto& next : successors[id]) {
            // A connector listed twice raised the count twice and is also lowered twice here, so
            // the task is still queued exactly once.
            if (--inDegree[next] == 0) queue.push_back(next);
        }
    }
    bool everyIdATask = true;
    for (const auto& id : order) everyIdATask = everyIdATask && findTaskById(tasks, id);
    // Ids on a cycle never reach zero and are missing from the order; an id known only from a
    // connector can be in it without being a task.
    if (order.size() != tasks.size() || !everyIdATask) {
        check.failure = failure(kCycleMessage);
        return check;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The dereference relies on the test above, which proved that each id in the order finds a
        // task.
        const AnalyticsTask& task = *findTaskById(tasks, order[i]);
        check.rows.push_back({static_cast<int>(i + 1), task.id, task.name, describe(task, connections, tasks), task.color});
    }
    return check;
}

}  // namespace fernhollow
