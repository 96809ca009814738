#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"

namespace fernhollow {

// A canvas task's entry in a flow document. Only the persisted fields travel; glyph and colour
// come back from the kind's style, and connections, field lists of inputs, variables, statuses
// and record counts are rebuilt after a load.
class FlowTaskEntry {
public:
    FlowTaskEntry() = delete;

    // Keys in the flow saver's order; "outputFieldList" holds every output field, "Ignore" ones too.
    static nlohmann::ordered_json toJson(const AnalyticsTask& task);
    // Throws JsonTypeError when "id", "name" or "type" is missing or not a text, when "position"
    // lacks numeric "x" and "y", or when another key has the wrong type: the whole document
    // then fails to load.
    static AnalyticsTask fromJson(const nlohmann::ordered_json& entry);
};

// Writes the keys that a flow entry and an undo snapshot share, "id" to "googleSheetsImportJson".
void writePersistedTaskKeys(nlohmann::ordered_json& json, const AnalyticsTask& task);

// A connector's entry in a flow document: {"sourceTaskId", "targetTaskId"}.
class FlowConnectorEntry {
public:
    FlowConnectorEntry() = delete;

    static nlohmann::ordered_json toJson(const TaskConnection& connection);
    // Source from "sourceTaskId", else "fromTaskId", else "from"; target likewise with "to".
    // An entry with a missing end, or whose source or target is not among `tasks`, is skipped
    // with a printed line. The connector takes its source task's colour.
    static std::optional<TaskConnection> fromJson(const nlohmann::ordered_json& entry,
                                                  const std::vector<AnalyticsTask>& tasks);
    // Every readable connector of a "connections" array, in order; a non-array gives none.
    static std::vector<TaskConnection> listFromJson(const nlohmann::ordered_json& entries,
                                                    const std::vector<AnalyticsTask>& tasks);
};

}  // namespace fernhollow
