#pragma once

// Small flows for the field propagation tests: tasks by id and kind, connectors that are
// recorded the way the canvas records them, and field lists written as names.
#include <algorithm>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow::testing {

inline FieldList fields(const std::vector<std::string>& names, const std::string& type = "Character") {
    FieldList list;
    for (const auto& name : names) list.emplace_back(name, type, 1, 10);
    return list;
}

inline std::vector<std::string> namesOf(const FieldList& list) {
    std::vector<std::string> names;
    for (const auto& field : list) names.push_back(field.name);
    return names;
}

class Flow {
public:
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;

    explicit Flow(std::size_t capacity = 64) { tasks.reserve(capacity); }

    AnalyticsTask& add(const std::string& id, const std::string& type, const std::string& inputData = "") {
        tasks.emplace_back(id, type, "icon", 0xFF000000u, id, Point{0.0, 40.0 * static_cast<double>(tasks.size())});
        tasks.back().inputData = inputData;
        return tasks.back();
    }

    // An Open Table style source with output fields.
    AnalyticsTask& source(const std::string& id, const std::vector<std::string>& outputs) {
        AnalyticsTask& task = add(id, "Open Table", id + "_table");
        task.outputFieldList = fields(outputs);
        task.outputTableName = id + "_table";
        return task;
    }

    void connect(const std::string& from, const std::string& to) {
        get(from).outputConnections.push_back(to);
        get(to).inputConnections.push_back(from);
        connections.emplace_back(from, to, 0xFF000000u);
    }

    AnalyticsTask& get(const std::string& id) {
        return *std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return t.id == id; });
    }
};

}  // namespace fernhollow::testing
