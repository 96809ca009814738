#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The saved form of one ODBC table import. It never holds a password: only the name of a saved
// secret or a `{{...}}` template.
struct OdbcImportConfig {
    int version = 1;
    std::string connectionMode = "manual";  // "dsn" or "manual"
    std::string driverName;
    std::optional<std::string> driverVersion;
    std::optional<std::string> dsnName;
    std::optional<std::string> dsnDriver;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::optional<std::string> database;
    std::optional<std::string> uid;
    std::optional<std::string> secretName;
    std::optional<std::string> passwordTemplate;  // kept only when it holds "{{"
    std::optional<std::string> dbqPath;
    std::optional<std::string> connectionStringDisplay;
    std::string sourceTable;
    std::string tableName;
    std::string sourceSql;
    std::optional<long long> rowLimit;  // absent, zero or negative: no limit
    std::optional<long long> batchSize;  // rows asked of the driver per fetch; absent: the client's own
    std::vector<std::string> sourceColumns;
    std::vector<std::string> destinationColumns;
    std::vector<std::string> sourceColumnTypes;
    std::vector<std::string> columnTypes;  // DuckDB types by position

    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;
    // Throws JsonTypeError (or the JSON reader's error) for text that is not such an object.
    static OdbcImportConfig fromJson(const nlohmann::ordered_json& object);
    static OdbcImportConfig fromJsonString(const std::string& text);

    // Each given field replaces the old one; a field cannot be cleared this way.
    OdbcImportConfig copyWith(const std::optional<std::string>& newHost, const std::optional<std::string>& newPort,
                              const std::optional<std::string>& newDatabase, const std::optional<std::string>& newUid,
                              const std::optional<std::string>& newTableName,
                              const std::optional<std::string>& newSourceSql) const;
    OdbcImportConfig copyWith(const std::string& newTableName) const;

    // Lower-cased trimmed destination name -> DuckDB type; a later repeat wins.
    std::map<std::string, std::string> columnDuckTypesByDestination() const;
    bool hasRowLimit() const { return rowLimit && *rowLimit > 0; }
};

// One attribute value of a connection string: braced, with "}" doubled, whenever it holds a
// character that could end it or start another attribute, so a value cannot add a key.
std::string odbcConnectionValue(const std::string& value);

// The DSN form. Excel and Access drivers with a database file connect by driver and file.
std::string buildOdbcConnectionString(const std::string& dsnName, const std::string& driverName,
                                      const std::optional<std::string>& dbqPath,
                                      const std::optional<std::string>& uid,
                                      const std::optional<std::string>& password);
// The manual form: driver, then the file or server/database.
std::string buildManualOdbcConnectionString(const std::string& driverName, const std::string& host,
                                            const std::string& port, const std::string& database,
                                            const std::optional<std::string>& dbqPath,
                                            const std::optional<std::string>& uid,
                                            const std::optional<std::string>& password);
// Each given argument overrides the config's own value.
std::string buildOdbcConnectionStringFromConfig(const OdbcImportConfig& config,
                                                const std::optional<std::string>& database,
                                                const std::optional<std::string>& host,
                                                const std::optional<std::string>& password,
                                                const std::optional<std::string>& port,
                                                const std::optional<std::string>& uid);

// Where a config connects, as one text: "DSN <name>" or "<driver> at <host>[:<port>]" or
// "<driver> file <path>". A saved secret is sent only to the place it was first used with.
std::string odbcConnectionTarget(const OdbcImportConfig& config);

}  // namespace fernhollow
