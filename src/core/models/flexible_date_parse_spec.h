#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

enum class FlexibleDateParseMode { automatic, preset, custom };

// How text becomes a date or date-time: automatically, by a known format's storage id, or by a
// strptime pattern of the user's. Stored as JSON inside the owning configuration.
struct FlexibleDateParseSpec {
    FlexibleDateParseMode mode = FlexibleDateParseMode::automatic;
    std::optional<std::string> presetId;
    std::optional<std::string> customPattern;

    static FlexibleDateParseSpec preset(std::string id);
    static FlexibleDateParseSpec custom(std::string_view pattern);

    // {"mode": "auto"|"preset"|"custom", "presetId"?, "customPattern"?}
    nlohmann::ordered_json toJson() const;
    // A missing or empty map reads as the default spec; never fails.
    static FlexibleDateParseSpec fromJson(const nlohmann::ordered_json& object);

    bool operator==(const FlexibleDateParseSpec&) const = default;
};

std::string flexibleDateParseModeName(FlexibleDateParseMode mode);  // "auto", "preset", "custom"

// Turns a spec into DuckDB SQL over any expression, and suggests a spec from samples.
class FlexibleDateParse {
public:
    FlexibleDateParse() = delete;

    static std::string toDateSql(const std::string& expression, const FlexibleDateParseSpec& spec);
    static std::string toTimestampSql(const std::string& expression, const FlexibleDateParseSpec& spec);
    static FlexibleDateParseSpec suggestDateSpec(const std::vector<std::string>& samples);
    static FlexibleDateParseSpec suggestTimestampSpec(const std::vector<std::string>& samples);
    static std::string normalizeSample(std::string_view sample);
};

}  // namespace fernhollow
