#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The saved description of one JSON import: the file, the key path to its records, the table,
// and every column's name, source key, type key, formats and decimals. The same JSON text is the
// Import Data task's setting and the payload of IMPORT JSON ... FROM CONFIG.
struct JsonImportConfig {
    int version = 1;
    std::string filePath;
    std::vector<std::string> recordsPath;  // empty: the root is the array
    std::string tableName;
    std::vector<std::string> columnNames;
    std::vector<std::string> sourceKeys;  // flattened keys, "." between nested keys
    std::vector<std::string> columnTypes;
    std::vector<std::string> columnDateFormats;
    std::vector<std::string> columnDateTimeFormats;
    std::vector<int> columnDecimals;
    bool columnDecimalsExplicit = false;  // travels with the value, never written
    // The keys are every one the wizard saw (ignored ones too): a key the records gain since is
    // new, and told. A configuration without it lists what it reads and says nothing of the rest.
    bool everyKeyListed = false;

    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;
    // Throws JsonTypeError (or the JSON reader's error) for text that is not such an object.
    static JsonImportConfig fromJson(const nlohmann::ordered_json& object);
    static JsonImportConfig fromJsonString(const std::string& text);
    JsonImportConfig copyWith(const std::string& newTableName) const;
};

}  // namespace fernhollow
