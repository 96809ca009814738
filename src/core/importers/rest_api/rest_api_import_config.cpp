/*
 * Moves the settings of a REST API import between the struct, its saved JSON and the JSON row
 * importer's settings. One table of authentication modes serves both writing and reading, so the
 * two directions cannot drift apart. The converters copy field by field: a new setting has to be
 * added to toJson and fromJson, and a column setting also to both functions at the end.
 */
#include "core/importers/rest_api/rest_api_import_config.h"

#include "core/importers/import_config_json.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

using namespace import_config_json;

// The static table is built on first use and lives until the program ends, so references into it
// stay valid.
const std::vector<RestApiAuthModeInfo>& RestApiAuthModes::all() {
    static const std::vector<RestApiAuthModeInfo> modes = {
        {RestApiAuthMode::none, "none", "none", "None"},
        {RestApiAuthMode::apiKeyHeader, "api_key_header", "apiKeyHeader", "API key (header)"},
        {RestApiAuthMode::bearerToken, "bearer_token", "bearerToken", "Bearer token"},
        {RestApiAuthMode::basicAuth, "basic_auth", "basicAuth", "Username & password (Basic)"},
    };
    return modes;
}

const RestApiAuthModeInfo& RestApiAuthModes::info(RestApiAuthMode mode) {
    for (const auto& entry : all()) {
        if (entry.mode == mode) return entry;
    }
    // A value without an entry is treated as the first one, `none`.
    return all().front();
}

// Both "api_key_header" and "apiKeyHeader" give the API key mode. A missing text, an unknown one
// or one in different case gives `none` instead of an error.
RestApiAuthMode RestApiAuthModes::fromStorage(const std::optional<std::string>& text) {
    if (!text) return RestApiAuthMode::none;
    for (const auto& entry : all()) {
        if (*text == entry.storage || *text == entry.memberName) return entry.mode;
    }
    return RestApiAuthMode::none;
}

RestApiImportConfig RestApiImportConfig::make(std::string url, RestApiAuthMode authMode, std::string tableName,
                                              std::vector<std::string> columnNames, std::vector<std::string> columnTypes,
                                              std::vector<std::string> recordsPath, std::vector<std::string> sourceKeys) {
    RestApiImportConfig config;
    config.url = std::move(url);
    config.authMode = authMode;
    config.tableName = std::move(tableName);
    config.columnNames = std::move(columnNames);
    config.columnTypes = std::move(columnTypes);
    config.recordsPath = std::move(recordsPath);
    config.sourceKeys = std::move(sourceKeys);
    // The sizes come from `config`, not from the parameters, which have been moved from by now.
    // Three columns get three empty formats, which keeps these lists parallel to the names.
    config.columnDateFormats.assign(config.columnNames.size(), "");
    config.columnDateTimeFormats.assign(config.columnNames.size(), "");
    config.columnDecimals = defaultColumnDecimals(config.columnNames, config.columnTypes);
    return config;
}

// The ordered JSON type keeps insertion order, so the order of these assignments is the key order
// of the saved text.
nlohmann::ordered_json RestApiImportConfig::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["url"] = url;
    // Only the storage string is written, so a configuration read with "bearerToken" is saved
    // again with "bearer_token".
    json["authMode"] = RestApiAuthModes::info(authMode).storage;
    json["apiKeyHeaderName"] = apiKeyHeaderName;
    // An empty secret name is left out just like a missing one.
    if (secretName && !secretName->empty()) json["secretName"] = *secretName;
    json["recordsPath"] = recordsPath;
    json["tableName"] = tableName;
    json["columnNames"] = columnNames;
    json["sourceKeys"] = sourceKeys;
    json["columnTypes"] = columnTypes;
    json["columnDateFormats"] = columnDateFormats;
    json["columnDateTimeFormats"] = columnDateTimeFormats;
    json["columnDecimals"] = columnDecimals;
    // Written only when set, so the key's absence stands for false.
    if (everyKeyListed) json["everyKeyListed"] = true;
    return json;
}

std::string RestApiImportConfig::toJsonString() const { return toJson().dump(); }

// Starts from toJson, so a key added there reaches the command payload too.
nlohmann::ordered_json RestApiImportConfig::toCommandPayloadJson() const {
    nlohmann::ordered_json json = toJson();
    json.erase("tableName");
    return json;
}

std::string RestApiImportConfig::toCommandPayloadJsonString() const { return toCommandPayloadJson().dump(); }

// Only a value that is not an object is refused here directly. A missing address or table name
// becomes an empty string, and the importer rejects a blank address or an empty column list when
// the import runs.
RestApiImportConfig RestApiImportConfig::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    if (!object.is_object()) throw JsonTypeError("REST API import configuration is not a JSON object");
    RestApiImportConfig config;
    readColumnLists(config, object);
    config.version = truncatedInt(object, "version").value_or(1);
    config.url = optionalString(object, "url").value_or("");
    config.tableName = optionalString(object, "tableName").value_or("");
    // The same fallback as the struct's own default, so a configuration without this key behaves
    // like a newly created one.
    config.apiKeyHeaderName = optionalString(object, "apiKeyHeaderName").value_or("X-API-Key");
    config.secretName = optionalString(object, "secretName");
    config.authMode = RestApiAuthModes::fromStorage(optionalString(object, "authMode"));
    readRecordsPathAndSourceKeys(config, object);
    return config;
}

RestApiImportConfig RestApiImportConfig::fromJsonString(const std::string& text) {
    return fromJson(parseConfigObject(text, "REST API"));
}

RestApiImportConfig RestApiImportConfig::copyWith(const std::string& newTableName) const {
    return withTableName(*this, newTableName);
}

// Carries over only what concerns records and columns; the address, authentication and secret name
// stay behind. The version is set to 1 whatever `config.version` holds, and the file path is left
// for the caller, which puts the address there for messages.
JsonImportConfig restApiConfigToJsonColumnConfig(const RestApiImportConfig& config) {
    JsonImportConfig json;
    json.version = 1;
    json.recordsPath = config.recordsPath;
    json.tableName = config.tableName;
    json.columnNames = config.columnNames;
    json.sourceKeys = config.sourceKeys;
    json.columnTypes = config.columnTypes;
    json.columnDateFormats = config.columnDateFormats;
    json.columnDateTimeFormats = config.columnDateTimeFormats;
    json.columnDecimals = config.columnDecimals;
    json.columnDecimalsExplicit = config.columnDecimalsExplicit;
    json.everyKeyListed = config.everyKeyListed;
    return json;
}

RestApiImportConfig restApiConfigFromJsonColumns(const JsonImportConfig& columns, std::string url,
                                                 RestApiAuthMode authMode, std::string apiKeyHeaderName,
                                                 std::optional<std::string> secretName) {
    RestApiImportConfig config;
    config.url = std::move(url);
    config.authMode = authMode;
    config.apiKeyHeaderName = std::move(apiKeyHeaderName);
    // Without authentication the secret name is dropped, so the saved import does not refer to a
    // secret it has no use for.
    config.secretName = authMode == RestApiAuthMode::none ? std::nullopt : std::move(secretName);
    config.recordsPath = columns.recordsPath;
    config.tableName = columns.tableName;
    config.columnNames = columns.columnNames;
    config.sourceKeys = columns.sourceKeys;
    config.columnTypes = columns.columnTypes;
    config.columnDateFormats = columns.columnDateFormats;
    config.columnDateTimeFormats = columns.columnDateTimeFormats;
    config.columnDecimals = columns.columnDecimals;
    // Set to true whatever the flag in `columns` says, so the decimals copied above count as
    // explicit from here on.
    config.columnDecimalsExplicit = true;
    config.everyKeyListed = columns.everyKeyListed;
    return config;
}

}  // namespace fernhollow
