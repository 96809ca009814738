#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/importers/json_import_config.h"

namespace fernhollow {

enum class RestApiAuthMode { none, apiKeyHeader, bearerToken, basicAuth };

// The storage string written into JSON, the member's own name, and the wizard's label.
struct RestApiAuthModeInfo {
    RestApiAuthMode mode;
    const char* storage;
    const char* memberName;
    const char* label;
};

class RestApiAuthModes {
public:
    static const std::vector<RestApiAuthModeInfo>& all();  // in declaration order
    static const RestApiAuthModeInfo& info(RestApiAuthMode mode);
    // The first mode whose storage string or member name equals the text exactly; else none.
    static RestApiAuthMode fromStorage(const std::optional<std::string>& text);
};

// The saved form of one REST API import. It never holds a credential: only the name of a saved
// secret, and `{{...}}` placeholders in the address and the header name.
struct RestApiImportConfig {
    int version = 1;
    std::string url;
    RestApiAuthMode authMode = RestApiAuthMode::none;
    std::string apiKeyHeaderName = "X-API-Key";
    std::optional<std::string> secretName;
    std::vector<std::string> recordsPath;  // empty: the root is the array
    std::string tableName;
    std::vector<std::string> columnNames;
    std::vector<std::string> sourceKeys;
    std::vector<std::string> columnTypes;
    std::vector<std::string> columnDateFormats;
    std::vector<std::string> columnDateTimeFormats;
    std::vector<int> columnDecimals;
    bool columnDecimalsExplicit = false;  // travels with the value, never written
    bool everyKeyListed = false;          // as JsonImportConfig's

    // The required fields; the per-column formats and decimals get their defaults.
    static RestApiImportConfig make(std::string url, RestApiAuthMode authMode, std::string tableName,
                                    std::vector<std::string> columnNames, std::vector<std::string> columnTypes,
                                    std::vector<std::string> recordsPath, std::vector<std::string> sourceKeys);

    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;
    // toJson without the table name, which the command carries in INTO.
    nlohmann::ordered_json toCommandPayloadJson() const;
    std::string toCommandPayloadJsonString() const;
    // Throws JsonTypeError (or the JSON reader's error) for text that is not such an object.
    static RestApiImportConfig fromJson(const nlohmann::ordered_json& object);
    static RestApiImportConfig fromJsonString(const std::string& text);
    RestApiImportConfig copyWith(const std::string& newTableName) const;
};

// The JSON row importer's settings for the records of one REST API reply.
JsonImportConfig restApiConfigToJsonColumnConfig(const RestApiImportConfig& config);
// The other way: the import a wizard saves, its records path and columns as its column settings
// built them, at the address with the authentication chosen.
RestApiImportConfig restApiConfigFromJsonColumns(const JsonImportConfig& columns, std::string url,
                                                 RestApiAuthMode authMode, std::string apiKeyHeaderName,
                                                 std::optional<std::string> secretName);

}  // namespace fernhollow
