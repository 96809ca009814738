/*
 * Converts the settings to and from a JSON object with two text keys, giving no result for a
 * malformed value instead of throwing.
 */
#include "core/models/unset_task_settings.h"

namespace fernhollow {

nlohmann::ordered_json UnsetTaskSettings::toJson() const {
    return nlohmann::ordered_json{{"message", message}, {"inputData", inputData}};
}

std::optional<UnsetTaskSettings> UnsetTaskSettings::fromJson(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto message = value.find("message");
    const auto inputData = value.find("inputData");
    if (message == value.end() || inputData == value.end() || !message->is_string() || !inputData->is_string()) {
        return std::nullopt;
    }
    // An empty message makes the whole value count as absent, while an empty inputData is
    // accepted.
    if (message->get<std::string>().empty()) return std::nullopt;
    return UnsetTaskSettings{message->get<std::string>(), inputData->get<std::string>()};
}

}  // namespace fernhollow
