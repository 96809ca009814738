#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Readers shared by the wizard import configurations (Excel, JSON).
namespace fernhollow::import_config_json {

// The text decoded; it must be a JSON object ("<kind> import configuration is not a JSON object").
nlohmann::ordered_json parseConfigObject(const std::string& text, const std::string& kind);
// A required list of texts; JsonTypeError when missing or of another kind.
std::vector<std::string> requireStringList(const nlohmann::ordered_json& object, std::string_view key);
// Absent or null: none; otherwise a list of texts.
std::optional<std::vector<std::string>> optionalStringList(const nlohmann::ordered_json& object, std::string_view key);
// A number cut toward zero; absent or null: none.
std::optional<int> truncatedInt(const nlohmann::ordered_json& object, std::string_view key);
// Absent or null: `count` empty texts; otherwise storedFormatIds of the array (its own length).
std::vector<std::string> formatIdsOrBlank(const nlohmann::ordered_json& object, std::string_view key, std::size_t count);

// Decimals per column when none were stored: 2 for "numeric", else 0.
std::vector<int> defaultColumnDecimals(const std::vector<std::string>& columnNames,
                                       const std::vector<std::string>& columnTypes);
// A stored "columnDecimals" array read over the columns: null 2, numbers cut and clamped to 0..18,
// missing positions 2 for "numeric" else 0, extra elements dropped.
std::vector<int> storedColumnDecimals(const nlohmann::ordered_json& array, const std::vector<std::string>& columnNames,
                                      const std::vector<std::string>& columnTypes);
// A stored format array: each element's text form, null as "".
std::vector<std::string> storedFormatIds(const nlohmann::ordered_json& array);

// The per-column lists every wizard configuration stores: names and types required, the
// formats and decimals with their defaults; a stored "columnDecimals" marks them explicit.
template <class Config>
void readColumnLists(Config& config, const nlohmann::ordered_json& object) {
    config.columnNames = requireStringList(object, "columnNames");
    config.columnTypes = requireStringList(object, "columnTypes");
    config.columnDateFormats = formatIdsOrBlank(object, "columnDateFormats", config.columnNames.size());
    config.columnDateTimeFormats = formatIdsOrBlank(object, "columnDateTimeFormats", config.columnNames.size());
    const auto decimals = object.find("columnDecimals");
    if (decimals == object.end() || decimals->is_null()) {
        config.columnDecimals = defaultColumnDecimals(config.columnNames, config.columnTypes);
    } else {
        config.columnDecimals = storedColumnDecimals(*decimals, config.columnNames, config.columnTypes);
        config.columnDecimalsExplicit = true;
    }
}

// A sheet's own names of the columns the user renamed ("" for one that keeps its name): stored as
// "columnSourceNames" only when a column was renamed, so configurations saved before read and
// write as they did; absent or null reads as none renamed.
void writeColumnSourceNames(nlohmann::ordered_json& json, const std::vector<std::string>& sourceNames);
std::vector<std::string> readColumnSourceNames(const nlohmann::ordered_json& object);

// The key path to the records (default: the root), each column's source key (default: its name) and
// whether the keys are every one the wizard saw.
template <class Config>
void readRecordsPathAndSourceKeys(Config& config, const nlohmann::ordered_json& object) {
    config.recordsPath = optionalStringList(object, "recordsPath").value_or(std::vector<std::string>{});
    config.sourceKeys = optionalStringList(object, "sourceKeys").value_or(config.columnNames);
    const auto listed = object.find("everyKeyListed");
    config.everyKeyListed = listed != object.end() && listed->is_boolean() && listed->template get<bool>();
}

// The configuration again, for another table.
template <class Config>
Config withTableName(const Config& config, const std::string& tableName) {
    Config copy = config;
    copy.tableName = tableName;
    return copy;
}

}  // namespace fernhollow::import_config_json
