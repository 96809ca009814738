#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The live data pane beside the canvas; stored in the flow document under "liveDataView".
struct LiveDataViewSettings {
    bool enabled = false;
    double splitRatio = 0.5;  // always within 0.2..0.8
    std::optional<std::string> selectedTaskId;
    bool liveUpdate = false;

    LiveDataViewSettings() = default;
    LiveDataViewSettings(bool enabled, double splitRatio, std::optional<std::string> selectedTaskId,
                         bool liveUpdate);

    static double clampSplitRatio(double x);

    // "enabled", "splitRatio", "selectedTaskId" (left out when none), "liveUpdate".
    nlohmann::ordered_json toJson() const;
    // No object gives the defaults. Reads the follow settings of earlier versions when
    // "liveUpdate" is absent. Throws JsonTypeError for a wrongly typed "enabled", "splitRatio"
    // or "selectedTaskId".
    static LiveDataViewSettings fromJson(const std::optional<nlohmann::ordered_json>& object);
};

}  // namespace fernhollow
