/*
 * Converts the saved description of a JSON import to and from JSON. toJson and fromJson do the
 * work, partly through helpers shared with other code, and the string forms wrap them. A key
 * written on one side must be read under the same name on the other.
 */
#include "core/importers/json_import_config.h"

#include "core/importers/import_config_json.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

using namespace import_config_json;

nlohmann::ordered_json JsonImportConfig::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["filePath"] = filePath;
    json["recordsPath"] = recordsPath;
    json["tableName"] = tableName;
    json["columnNames"] = columnNames;
    json["sourceKeys"] = sourceKeys;
    json["columnTypes"] = columnTypes;
    json["columnDateFormats"] = columnDateFormats;
    json["columnDateTimeFormats"] = columnDateTimeFormats;
    json["columnDecimals"] = columnDecimals;
    // Left out when false, so that absence and false mean the same.
    if (everyKeyListed) json["everyKeyListed"] = true;
    return json;
}

std::string JsonImportConfig::toJsonString() const { return toJson().dump(); }

JsonImportConfig JsonImportConfig::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    // Checked before the helpers below look up keys in it.
    if (!object.is_object()) throw JsonTypeError("JSON import configuration is not a JSON object");
    JsonImportConfig config;
    readColumnLists(config, object);
    config.filePath = requireString(object, "filePath");
    config.tableName = requireString(object, "tableName");
    // Without a usable version the configuration counts as version 1, whereas filePath and
    // tableName are required.
    config.version = truncatedInt(object, "version").value_or(1);
    readRecordsPathAndSourceKeys(config, object);
    return config;
}

JsonImportConfig JsonImportConfig::fromJsonString(const std::string& text) {
    return fromJson(parseConfigObject(text, "JSON"));
}

JsonImportConfig JsonImportConfig::copyWith(const std::string& newTableName) const {
    return withTableName(*this, newTableName);
}

}  // namespace fernhollow
