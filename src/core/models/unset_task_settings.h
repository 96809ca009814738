#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Settings an importer could not give a task: while the task's configuration is still the one the
// importer wrote, a run stops at the task with the message. Stored as the task key "unsetSettings".
struct UnsetTaskSettings {
    std::string message;
    std::string inputData;  // the configuration as the importer wrote it
    bool operator==(const UnsetTaskSettings&) const = default;

    // Holds while the task's configuration is still the importer's.
    bool blocks(const std::string& taskInputData) const { return taskInputData == inputData; }

    nlohmann::ordered_json toJson() const;
    // The key's value; none when it is missing or not an object of two texts with a message.
    static std::optional<UnsetTaskSettings> fromJson(const nlohmann::ordered_json& value);
};

}  // namespace fernhollow
