/*
 * Builds two hash maps in the constructors, by task id and by connector source, and answers
 * look-ups with pointers into the caller's lists.
 */
#include "core/field_propagation/flow_index.h"

namespace fernhollow {

FlowIndex::FlowIndex(std::vector<AnalyticsTask>& tasks) : tasks_(&tasks) {
    byId_.reserve(tasks.size() * 2);
    // try_emplace keeps an existing entry, which is why the first of two tasks with one id wins.
    for (auto& task : tasks) byId_.try_emplace(task.id, &task);
}

FlowIndex::FlowIndex(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections)
    : FlowIndex(tasks) {
    outgoing_.reserve(connections.size() * 2);
    for (const auto& connection : connections) outgoing_[connection.sourceTaskId].push_back(&connection);
}

AnalyticsTask* FlowIndex::find(const std::string& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

const std::vector<const TaskConnection*>& FlowIndex::outgoing(const std::string& id) const {
    // A static empty list lets a miss return a reference that outlives the call.
    static const std::vector<const TaskConnection*> none;
    auto it = outgoing_.find(id);
    return it == outgoing_.end() ? none : it->second;
}

}  // namespace fernhollow
