/*
 * Saves and loads the settings of an ODBC import as JSON and turns them into a connection string.
 * The builders collect "key=value" attributes in a list, pass values through odbcConnectionValue,
 * add the credentials last and join everything with semicolons. The connection mode picks the DSN
 * or the manual builder, and in both a database file changes which attributes are written. The
 * password comes in as an argument, since the config has no field for a plain one.
 * odbcConnectionTarget describes the same destination as text, without user or password.
 */
#include "core/importers/odbc/odbc_import_config.h"

#include <filesystem>

#include "core/importers/import_config_json.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

namespace odbc_import_config_detail {

// An empty text is left out like an absent one, so a field holding "" comes back from a save and
// load as nullopt.
void putOdbcKey(nlohmann::ordered_json& json, const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) json[key] = *value;
}

void putOdbcList(nlohmann::ordered_json& json, const char* key, const std::vector<std::string>& list) {
    if (!list.empty()) json[key] = list;
}

std::vector<std::string> odbcListOrEmpty(const nlohmann::ordered_json& object, const char* key) {
    return import_config_json::optionalStringList(object, key).value_or(std::vector<std::string>{});
}

// A missing key and an explicit null both give nullopt. A fraction loses its decimals towards
// zero, so 12.9 is read as 12, while a number written as text, such as "12", throws.
std::optional<long long> odbcTruncatedLong(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (found->is_number_integer()) return found->get<long long>();
    if (found->is_number()) return static_cast<long long>(found->get<double>());
    throw JsonTypeError(std::string("\"") + key + "\" is not a number");
}

bool odbcIsBlank(const std::optional<std::string>& value) { return !value || config_text::isBlank(*value); }

// The path is made absolute against the process's working directory, and "." and ".." are resolved
// in the text alone, so the file need not exist. The result uses forward slashes. When the
// absolute path cannot be formed, the trimmed input is returned instead of throwing.
std::string odbcAbsolutePath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(std::filesystem::path(config_text::trim(path)), error);
    if (error) return config_text::trim(path);
    return absolute.lexically_normal().generic_string();
}

std::string odbcJoined(const std::vector<std::string>& attributes) {
    std::string out;
    for (const std::string& attribute : attributes) out += attribute + ";";
    return out;
}

// The user name is trimmed but the password is not, because blanks may belong to it: a password of
// one space is sent as "PWD={ }". A blank user name or an empty password adds no attribute at all.
void odbcAddCredentials(std::vector<std::string>& attributes, const std::optional<std::string>& uid,
                    const std::optional<std::string>& password) {
    if (!odbcIsBlank(uid)) attributes.push_back("UID=" + odbcConnectionValue(config_text::trim(*uid)));
    if (password && !password->empty()) attributes.push_back("PWD=" + odbcConnectionValue(*password));
}

std::string odbcLowered(const std::string& text) { return config_text::toLower(text); }

}  // namespace odbc_import_config_detail

// Mode, driver name, source table, destination and SQL are written even when empty; the optional
// fields and the lists appear only when they hold something. Keys keep the order of insertion.
nlohmann::ordered_json OdbcImportConfig::toJson() const {
    using namespace odbc_import_config_detail;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["connectionMode"] = connectionMode;
    json["driverName"] = driverName;
    putOdbcKey(json, "driverVersion", driverVersion);
    putOdbcKey(json, "dsnName", dsnName);
    putOdbcKey(json, "dsnDriver", dsnDriver);
    putOdbcKey(json, "host", host);
    putOdbcKey(json, "port", port);
    putOdbcKey(json, "database", database);
    putOdbcKey(json, "uid", uid);
    putOdbcKey(json, "secretName", secretName);
    // Text without "{{" would be a literal password rather than a template, so it is dropped here
    // and does not reach the saved JSON.
    if (passwordTemplate && config_text::contains(*passwordTemplate, "{{")) json["passwordTemplate"] = *passwordTemplate;
    putOdbcKey(json, "dbqPath", dbqPath);
    putOdbcKey(json, "connectionStringDisplay", connectionStringDisplay);
    json["sourceTable"] = sourceTable;
    json["tableName"] = tableName;
    json["sourceSql"] = sourceSql;
    if (rowLimit) json["rowLimit"] = *rowLimit;
    if (batchSize) json["batchSize"] = *batchSize;
    putOdbcList(json, "sourceColumns", sourceColumns);
    putOdbcList(json, "destinationColumns", destinationColumns);
    putOdbcList(json, "sourceColumnTypes", sourceColumnTypes);
    putOdbcList(json, "columnTypes", columnTypes);
    return json;
}

std::string OdbcImportConfig::toJsonString() const { return toJson().dump(); }

// Missing keys fall back to the struct's defaults and unknown keys are ignored. The password
// template is taken as it stands; the test for "{{" is made when it is saved or resolved.
OdbcImportConfig OdbcImportConfig::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    using namespace odbc_import_config_detail;
    if (!object.is_object()) throw JsonTypeError("ODBC import configuration is not a JSON object");
    OdbcImportConfig config;
    config.version = static_cast<int>(odbcTruncatedLong(object, "version").value_or(1));
    config.connectionMode = optionalString(object, "connectionMode").value_or("manual");
    config.driverName = optionalString(object, "driverName").value_or("");
    config.driverVersion = optionalString(object, "driverVersion");
    config.dsnName = optionalString(object, "dsnName");
    config.dsnDriver = optionalString(object, "dsnDriver");
    config.host = optionalString(object, "host");
    config.port = optionalString(object, "port");
    config.database = optionalString(object, "database");
    config.uid = optionalString(object, "uid");
    config.secretName = optionalString(object, "secretName");
    config.passwordTemplate = optionalString(object, "passwordTemplate");
    config.dbqPath = optionalString(object, "dbqPath");
    config.connectionStringDisplay = optionalString(object, "connectionStringDisplay");
    config.sourceTable = optionalString(object, "sourceTable").value_or("");
    config.tableName = optionalString(object, "tableName").value_or("");
    config.sourceSql = optionalString(object, "sourceSql").value_or("");
    config.rowLimit = odbcTruncatedLong(object, "rowLimit");
    config.batchSize = odbcTruncatedLong(object, "batchSize");
    config.sourceColumns = odbcListOrEmpty(object, "sourceColumns");
    config.destinationColumns = odbcListOrEmpty(object, "destinationColumns");
    config.sourceColumnTypes = odbcListOrEmpty(object, "sourceColumnTypes");
    config.columnTypes = odbcListOrEmpty(object, "columnTypes");
    return config;
}

OdbcImportConfig OdbcImportConfig::fromJsonString(const std::string& text) {
    return fromJson(import_config_json::parseConfigObject(text, "ODBC"));
}

// An argument that is given but empty still replaces: newHost "" leaves the host as an empty text,
// not as nullopt.
OdbcImportConfig OdbcImportConfig::copyWith(const std::optional<std::string>& newHost,
                                            const std::optional<std::string>& newPort,
                                            const std::optional<std::string>& newDatabase,
                                            const std::optional<std::string>& newUid,
                                            const std::optional<std::string>& newTableName,
                                            const std::optional<std::string>& newSourceSql) const {
    OdbcImportConfig copy = *this;
    if (newHost) copy.host = newHost;
    if (newPort) copy.port = newPort;
    if (newDatabase) copy.database = newDatabase;
    if (newUid) copy.uid = newUid;
    if (newTableName) copy.tableName = *newTableName;
    if (newSourceSql) copy.sourceSql = *newSourceSql;
    return copy;
}

OdbcImportConfig OdbcImportConfig::copyWith(const std::string& newTableName) const {
    return copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, newTableName, std::nullopt);
}

std::map<std::string, std::string> OdbcImportConfig::columnDuckTypesByDestination() const {
    std::map<std::string, std::string> out;
    // The two lists are matched by position, and entries beyond the shorter one are ignored. Names
    // {" Id ", "Name"} with types {"BIGINT", ""} give only "id" -> "BIGINT", as a blank name or
    // type is skipped.
    const std::size_t n = std::min(destinationColumns.size(), columnTypes.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = config_text::trim(destinationColumns[i]);
        const std::string type = config_text::trim(columnTypes[i]);
        if (!name.empty() && !type.empty()) out[config_text::toLower(name)] = type;
    }
    return out;
}

// Blanks at either end also call for braces, so that they stay part of the value. For example,
// "a;b}" becomes "{a;b}}}": the brace inside is doubled, then the whole is wrapped. An empty value
// is returned unchanged, and the check for it must come before front() and back(), which need at
// least one character.
std::string odbcConnectionValue(const std::string& value) {
    bool needsBraces = value.empty() ? false : (config_text::isBlankChar(value.front()) ||
                                                config_text::isBlankChar(value.back()));
    for (char c : value) {
        if (c == ';' || c == '{' || c == '}' || c == '=' || c == '\n' || c == '\r') needsBraces = true;
    }
    if (!needsBraces) return value;
    return "{" + config_text::replaceAll(value, "}", "}}") + "}";
}

std::string buildOdbcConnectionString(const std::string& dsnName, const std::string& driverName,
                                      const std::optional<std::string>& dbqPath,
                                      const std::optional<std::string>& uid,
                                      const std::optional<std::string>& password) {
    using namespace odbc_import_config_detail;
    // The driver name is matched by substring in lower case. Outside the Excel and Access file
    // case it only steers this choice and is not written, because the DSN names the driver itself.
    const std::string driver = odbcLowered(driverName);
    const bool excel = config_text::contains(driver, "excel");
    const bool access = config_text::contains(driver, "access");
    const bool hasFile = !odbcIsBlank(dbqPath);
    std::vector<std::string> attributes;
    if (hasFile && (excel || access)) {
        attributes.push_back("Driver=" + ("{" + config_text::replaceAll(driverName, "}", "}}") + "}"));
        attributes.push_back("DBQ=" + odbcConnectionValue(odbcAbsolutePath(*dbqPath)));
        if (excel) {
            attributes.insert(attributes.end(), {"READONLY=1", "HDR=YES", "IMEX=1"});
        } else if (odbcIsBlank(uid)) {
            attributes.push_back("UID=Admin");
        }
    } else {
        attributes.push_back("DSN=" + odbcConnectionValue(dsnName));
        if (hasFile) attributes.push_back("DBQ=" + odbcConnectionValue(odbcAbsolutePath(*dbqPath)));
    }
    odbcAddCredentials(attributes, uid, password);
    return odbcJoined(attributes);
}

// A database file takes the place of server, port and database, which are then ignored. Without
// one, driver "X", host "db1", port "5432" and database "sales" give
// "Driver={X};Server=db1;Port=5432;Database=sales;" before any credentials.
std::string buildManualOdbcConnectionString(const std::string& driverName, const std::string& host,
                                            const std::string& port, const std::string& database,
                                            const std::optional<std::string>& dbqPath,
                                            const std::optional<std::string>& uid,
                                            const std::optional<std::string>& password) {
    using namespace odbc_import_config_detail;
    std::vector<std::string> attributes{"Driver={" + config_text::replaceAll(driverName, "}", "}}") + "}"};
    if (!odbcIsBlank(dbqPath)) {
        attributes.push_back("DBQ=" + odbcConnectionValue(config_text::trim(*dbqPath)));
    } else {
        const std::string h = config_text::trim(host);
        const std::string p = config_text::trim(port);
        // A port is written only along with a host; a port alone is dropped.
        if (!h.empty()) {
            // unixODBC drivers take the port as an attribute of its own, not after a comma.
            attributes.push_back("Server=" + odbcConnectionValue(h));
            if (!p.empty()) attributes.push_back("Port=" + odbcConnectionValue(p));
        }
        const std::string d = config_text::trim(database);
        if (!d.empty()) attributes.push_back("Database=" + odbcConnectionValue(d));
    }
    odbcAddCredentials(attributes, uid, password);
    return odbcJoined(attributes);
}

// An override counts as given even when empty: uid "" hides the config's user name, and the string
// then gets no user from the config. In DSN mode the host, port and database are not used, whether
// they come from the arguments or the config.
std::string buildOdbcConnectionStringFromConfig(const OdbcImportConfig& config,
                                                const std::optional<std::string>& database,
                                                const std::optional<std::string>& host,
                                                const std::optional<std::string>& password,
                                                const std::optional<std::string>& port,
                                                const std::optional<std::string>& uid) {
    const std::optional<std::string> user = uid ? uid : config.uid;
    if (config.connectionMode == "dsn") {
        const std::string dsn = config_text::trim(config.dsnName.value_or(""));
        if (dsn.empty()) throw FernhollowException("ODBC CONFIG is missing dsnName.");
        // A blank dsnDriver falls back to driverName. One of them is required even for a DSN,
        // since the builder needs it to recognise Excel and Access.
        const std::string driver = config_text::trim(
            config.dsnDriver && !config_text::isBlank(*config.dsnDriver) ? *config.dsnDriver : config.driverName);
        if (driver.empty()) throw FernhollowException("ODBC CONFIG is missing driver name for DSN connection.");
        return buildOdbcConnectionString(dsn, driver, config.dbqPath, user, password);
    }
    const std::string driver = config_text::trim(config.driverName);
    if (driver.empty()) throw FernhollowException("ODBC CONFIG is missing driverName.");
    return buildManualOdbcConnectionString(driver, host.value_or(config.host.value_or("")),
                                           port.value_or(config.port.value_or("")),
                                           database.value_or(config.database.value_or("")), config.dbqPath, user,
                                           password);
}

// The text serves as a key for comparing destinations, so the same place must always give the same
// spelling. Driver "X", host " DB1 " and port "5432" give "X at db1:5432"; only the host is
// lower-cased. Changing this format would make it differ from targets stored earlier.
std::string odbcConnectionTarget(const OdbcImportConfig& config) {
    using namespace odbc_import_config_detail;
    if (config.connectionMode == "dsn") return "DSN " + config_text::trim(config.dsnName.value_or(""));
    const std::string driver = config_text::trim(config.driverName);
    if (!odbcIsBlank(config.dbqPath)) return driver + " file " + odbcAbsolutePath(*config.dbqPath);
    std::string target = driver + " at " + odbcLowered(config_text::trim(config.host.value_or("")));
    const std::string port = config_text::trim(config.port.value_or(""));
    if (!port.empty()) target += ":" + port;
    return target;
}

}  // namespace fernhollow
