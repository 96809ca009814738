#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"

namespace fernhollow {

// One state of the canvas undo history: tasks and connectors as plain maps, detached from the
// live canvas objects so later edits never change a stored state.
class Snapshot {
public:
    Snapshot(std::vector<nlohmann::ordered_json> tasks, std::vector<nlohmann::ordered_json> connectors);

    static Snapshot fromAppState(const std::vector<TaskConnection>& connectors,
                                 const std::vector<AnalyticsTask>& tasks);
    // The reverse of toJson(); throws JsonTypeError unless both keys hold arrays of objects.
    static Snapshot fromJson(const nlohmann::ordered_json& json);

    const std::vector<nlohmann::ordered_json>& tasks() const { return tasks_; }
    const std::vector<nlohmann::ordered_json>& connectors() const { return connectors_; }

    // {"tasks": [...], "connectors": [...]}
    nlohmann::ordered_json toJson() const;
    // "Snapshot(tasks: <n>, connectors: <m>)"
    std::string toString() const;

    // Content equality: map key order does not matter, numbers compare by value.
    friend bool operator==(const Snapshot& a, const Snapshot& b);
    std::size_t hash() const;

private:
    std::vector<nlohmann::ordered_json> tasks_;
    std::vector<nlohmann::ordered_json> connectors_;
};

// Equality and hash of JSON values by content, ignoring the key order of objects.
bool snapshotValuesEqual(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
std::size_t snapshotValueHash(const nlohmann::ordered_json& value);

}  // namespace fernhollow

template <>
struct std::hash<fernhollow::Snapshot> {
    std::size_t operator()(const fernhollow::Snapshot& snapshot) const { return snapshot.hash(); }
};
