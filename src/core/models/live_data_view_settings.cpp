/*
 * Converts the live pane's settings to and from JSON while keeping the split ratio in range.
 * Reading and writing share four keys, and reading also understands older follow settings. Every
 * successful read ends in the four-argument constructor, which clamps the ratio, so stored numbers
 * need no range check of their own.
 */
#include "core/models/live_data_view_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// A missing or wrongly typed value counts as false here, whereas the json_reading getters used in
// fromJson throw on a wrong type.
bool liveViewIsTrue(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The earlier "followMode" in any JSON type, as text, trimmed and lower-cased.
std::string followModeText(const Json& object) {
    auto it = object.find("followMode");
    if (it == object.end()) {
        return "";
    }
    // A value that is not text is dumped, so true becomes "true", which equals none of the mode
    // words in fromJson and reads as not following.
    return config_text::toLower(config_text::trim(it->is_string() ? it->get<std::string>() : it->dump()));
}

}  // namespace

LiveDataViewSettings::LiveDataViewSettings(bool enabled_, double splitRatio_,
                                           std::optional<std::string> selectedTaskId_, bool liveUpdate_)
    : enabled(enabled_),
      splitRatio(clampSplitRatio(splitRatio_)),
      selectedTaskId(std::move(selectedTaskId_)),
      liveUpdate(liveUpdate_) {}

double LiveDataViewSettings::clampSplitRatio(double x) {
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged. Other
    // values move to the nearer bound: 0.95 gives 0.8.
    if (std::isnan(x)) {
        return 0.5;
    }
    return std::clamp(x, 0.2, 0.8);
}

Json LiveDataViewSettings::toJson() const {
    Json json = Json::object();
    json["enabled"] = enabled;
    json["splitRatio"] = splitRatio;
    if (selectedTaskId) {
        json["selectedTaskId"] = *selectedTaskId;
    }
    json["liveUpdate"] = liveUpdate;
    return json;
}

LiveDataViewSettings LiveDataViewSettings::fromJson(const std::optional<Json>& maybeObject) {
    if (!maybeObject || !maybeObject->is_object()) {
        return LiveDataViewSettings(false, 0.5, std::nullopt, false);
    }
    const Json& object = *maybeObject;
    const bool enabled = json_reading::optionalBool(object, "enabled").value_or(false);
    const double ratio = json_reading::optionalNumber(object, "splitRatio").value_or(0.5);
    auto selected = json_reading::optionalString(object, "selectedTaskId");
    bool liveUpdate = false;
    // Presence decides, not the value: "liveUpdate": null gives false and the older keys are not
    // consulted.
    if (object.contains("liveUpdate")) {
        liveUpdate = liveViewIsTrue(object, "liveUpdate");
    } else {
        const std::string mode = followModeText(object);
        const bool follow = liveViewIsTrue(object, "followLastAdded") || mode == "lastadded" || mode == "last_added" ||
                            mode == "follow";
        liveUpdate = follow || liveViewIsTrue(object, "autoContinueOnSave");
    }
    return LiveDataViewSettings(enabled, ratio, std::move(selected), liveUpdate);
}

}  // namespace fernhollow
