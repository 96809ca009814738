/*
 * Builds DuckDB SQL that reads text as a date or timestamp, and keeps the choice of how to read it
 * as JSON. Both SQL builders first normalise the expression, then try a custom pattern, then a
 * preset, and end with the automatic expression when neither applies. The suggest methods go the
 * other way, from sample texts to a preset spec, or to the automatic one when no sample is usable.
 */
#include "core/models/flexible_date_parse_spec.h"

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// The inner parentheses keep a compound expression whole inside the CAST. A date held as a decimal
// number loses its zero fraction, so 20240131.0 is read as 20240131.
std::string normalisedText(const std::string& expression) {
    return "regexp_replace(trim(CAST((" + expression + ") AS VARCHAR)), '\\.0+$', '')";
}

// Gives a pattern only in custom mode; a blank one counts as none, which sends the callers on to
// the automatic expression.
std::optional<std::string> nonBlankPattern(const FlexibleDateParseSpec& spec) {
    if (spec.mode != FlexibleDateParseMode::custom || !spec.customPattern) return std::nullopt;
    std::string pattern = config_text::trim(*spec.customPattern);
    if (pattern.empty()) return std::nullopt;
    return pattern;
}

}  // namespace

std::string flexibleDateParseModeName(FlexibleDateParseMode mode) {
    switch (mode) {
        case FlexibleDateParseMode::preset: return "preset";
        case FlexibleDateParseMode::custom: return "custom";
        case FlexibleDateParseMode::automatic: break;
    }
    // The automatic mode leaves the switch to end here, as would a value outside the enum.
    return "auto";
}

FlexibleDateParseSpec FlexibleDateParseSpec::preset(std::string id) {
    FlexibleDateParseSpec spec;
    spec.mode = FlexibleDateParseMode::preset;
    spec.presetId = std::move(id);
    return spec;
}

FlexibleDateParseSpec FlexibleDateParseSpec::custom(std::string_view pattern) {
    FlexibleDateParseSpec spec;
    spec.mode = FlexibleDateParseMode::custom;
    spec.customPattern = config_text::trim(pattern);
    return spec;
}

Json FlexibleDateParseSpec::toJson() const {
    Json json = Json::object();
    json["mode"] = flexibleDateParseModeName(mode);
    // Blank texts are left out, so a preset without an id is stored as its mode alone and reads
    // back with no id.
    if (presetId && !presetId->empty()) json["presetId"] = *presetId;
    if (customPattern && !config_text::isBlank(*customPattern)) json["customPattern"] = config_text::trim(*customPattern);
    return json;
}

FlexibleDateParseSpec FlexibleDateParseSpec::fromJson(const Json& object) {
    FlexibleDateParseSpec spec;
    if (!object.is_object() || object.empty()) return spec;
    if (const auto it = object.find("mode"); it != object.end()) {
        // The mode is matched without regard to case; an unknown or unreadable one leaves the spec
        // automatic, while the id and pattern below are still read.
        const std::string mode = config_text::toLower(config_text::jsonValueAsText(*it).value_or(""));
        if (mode == "preset") spec.mode = FlexibleDateParseMode::preset;
        if (mode == "custom") spec.mode = FlexibleDateParseMode::custom;
    }
    if (const auto it = object.find("presetId"); it != object.end()) spec.presetId = config_text::jsonValueAsText(*it);
    if (const auto it = object.find("customPattern"); it != object.end()) {
        spec.customPattern = config_text::jsonValueAsText(*it);
    }
    return spec;
}

std::string FlexibleDateParse::toDateSql(const std::string& expression, const FlexibleDateParseSpec& spec) {
    const std::string v = normalisedText(expression);
    if (const auto pattern = nonBlankPattern(spec)) {
        // try_strptime gives NULL for a text that does not fit the pattern, where strptime would
        // stop the query. The pattern is the user's text, so it goes in as a quoted literal.
        return "try_strptime(" + v + ", " + duckDbSqlStringLiteral(*pattern) + ")::DATE";
    }
    if (spec.mode == FlexibleDateParseMode::preset) {
        // An id that no date format has falls through to the automatic expression.
        if (const auto format = TextDateFormat::fromStorageId(spec.presetId)) {
            return duckDbTextToDateExprForFormat(v, *format);
        }
    }
    return duckDbStringColumnToDateExpr(v);
}

std::string FlexibleDateParse::toTimestampSql(const std::string& expression, const FlexibleDateParseSpec& spec) {
    const std::string v = normalisedText(expression);
    if (const auto pattern = nonBlankPattern(spec)) {
        return "try_strptime(" + v + ", " + duckDbSqlStringLiteral(*pattern) + ")::TIMESTAMP";
    }
    if (spec.mode == FlexibleDateParseMode::preset) {
        // Date-time formats are asked first; an id that belongs to a date format only is taken
        // below, and its date becomes midnight of that day.
        if (const auto format = TextDateTimeFormat::fromStorageId(spec.presetId)) {
            return duckDbTextToTimestampExprForFormat(v, *format);
        }
        if (const auto format = TextDateFormat::fromStorageId(spec.presetId)) {
            return "CAST(" + duckDbTextToDateExprForFormat(v, *format) + " AS TIMESTAMP)";
        }
    }
    return duckDbStringColumnToTimestampExpr(v);
}

FlexibleDateParseSpec FlexibleDateParse::suggestDateSpec(const std::vector<std::string>& samples) {
    std::vector<std::string> normalised;
    // Samples are normalised before they are collected, so the format is inferred from cleaned
    // texts.
    for (const auto& s : samples) normalised.push_back(normalizeSample(s));
    const auto kept = collectTextSamples(normalised);
    if (kept.empty()) return {};
    return FlexibleDateParseSpec::preset(inferTextDateFormat(kept).storageId());
}

FlexibleDateParseSpec FlexibleDateParse::suggestTimestampSpec(const std::vector<std::string>& samples) {
    const auto kept = collectTextSamples(samples);
    std::vector<std::string> dateTimes;
    for (const auto& s : kept) {
        // Only samples that look like a date with a time have a say, so plain dates in the same
        // column do not sway the format. With none left the spec stays automatic.
        if (sampleLooksLikeDateTime(s)) dateTimes.push_back(s);
    }
    if (dateTimes.empty()) return {};
    return FlexibleDateParseSpec::preset(inferTextDateTimeFormat(dateTimes).storageId());
}

std::string FlexibleDateParse::normalizeSample(std::string_view sample) { return normalizeDateSample(sample); }

}  // namespace fernhollow
