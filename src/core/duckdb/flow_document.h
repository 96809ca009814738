#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

class AnalyticsTask;
class TaskConnection;

// The flow document envelope: version, createdDate, tasks, connections, taskCounter[, liveDataView].
class FlowDocument {
public:
    static constexpr const char* kVersion = "1.3.1";
    static constexpr const char* kUntitledWorkflow = "Untitled Workflow";

    // Local time in ISO-8601 with fractional seconds and no zone ("2026-12-14T04:17:30.123456").
    static std::string nowCreatedDate();

    // Envelope from already-encoded task and connector entries.
    static nlohmann::ordered_json build(nlohmann::ordered_json taskEntries, nlohmann::ordered_json connectionEntries,
                                        int taskCounter,
                                        const std::optional<nlohmann::ordered_json>& liveDataView,
                                        const std::string& createdDate = nowCreatedDate());
    // Envelope from canvas tasks and connectors (task entries of the canvas task record).
    static nlohmann::ordered_json build(const std::vector<AnalyticsTask>& tasks,
                                        const std::vector<TaskConnection>& connections, int taskCounter,
                                        const std::optional<nlohmann::ordered_json>& liveDataView,
                                        const std::string& createdDate = nowCreatedDate());
    static nlohmann::ordered_json emptyFlow(const std::string& createdDate = nowCreatedDate());
    static nlohmann::ordered_json connectionEntry(const std::string& sourceTaskId, const std::string& targetTaskId);

    // Compact text, keys in writer order, reals with a point.
    static std::string serialize(const nlohmann::ordered_json& document);
    // The tasks and connectors as a stored flow holds them, without its counter, date or view:
    // two equal texts are the same settings.
    static std::string settingsText(const std::vector<AnalyticsTask>& tasks,
                                    const std::vector<TaskConnection>& connections);
    // Decodes a stored document; throws FernhollowException when it is not a JSON object.
    static nlohmann::ordered_json decode(const std::string& text);
};

}  // namespace fernhollow
