#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"

namespace fernhollow {

class DuckDbManager;

// What the connection step holds: the saved parts of a config, and a password typed for this
// session only (never saved).
struct OdbcConnectionInputs {
    std::string mode = "dsn";  // "dsn" or "manual"
    std::string driverName;
    std::string dsnName;
    std::string dsnDriver;
    std::string host;
    std::string port;
    std::string database;
    std::string dbqPath;
    std::string uid;
    std::optional<std::string> secretName;
    std::string typedPassword;
};

// The wizard's work without a window: discovery, one open connection, the source's tables and
// columns, and the import of one mapped table.
class OdbcWizardSession {
public:
    static std::vector<OdbcDriverInfo> drivers() { return OdbcConnection::listDrivers(); }
    static std::vector<OdbcDataSourceInfo> dataSources() { return OdbcConnection::listDataSources(); }
    // The data sources of a driver: its name and the source's driver equal or hold one another.
    static std::vector<OdbcDataSourceInfo> dataSourcesFor(const std::vector<OdbcDataSourceInfo>& all,
                                                          const std::string& driverName);

    // The config the inputs describe (no password in it).
    static OdbcImportConfig configOf(const OdbcConnectionInputs& inputs);
    // The connection string as shown: the password as "********".
    static std::string displayConnectionString(const OdbcConnectionInputs& inputs);

    // True when a password typed in plain is used for this connection only: it is never saved,
    // so a replay of what the inputs describe connects without it.
    static bool typedPasswordIsNotKept(const OdbcConnectionInputs& inputs);

    // Connects: placeholders and saved secrets are resolved in `project` (the open project, or
    // null without one), a password typed in plain is used as it stands. Throws the failure,
    // redacted.
    void connect(const OdbcConnectionInputs& inputs, DuckDbManager* project);
    bool isConnected() const { return connection_ && connection_->isConnected(); }
    void disconnect();

    std::vector<std::string> tables();
    // The catalog's columns; when it gives none, the names of a one-row reading, as text.
    std::vector<OdbcSourceColumn> columns(const std::string& table);
    // COUNT(*) of the table; none when the source refuses it.
    std::optional<long long> rowCount(const std::string& table);
    // The first non-null value of each column among the table's first rows; failures leave none.
    void attachSampleValues(const std::string& table, std::vector<OdbcSourceColumn>& columns);

    // The saved form of importing the mapped columns of `table` into `destination` (no password).
    OdbcImportConfig mappedConfig(const std::string& table, const std::string& destination,
                                  const std::vector<OdbcSourceColumn>& columns, std::optional<long long> rowLimit) const;
    // Imports the mapped columns of `table` into `destination` and returns the rows.
    int64_t importTable(DuckDbManager& manager, const std::string& table, const std::string& destination,
                        const std::vector<OdbcSourceColumn>& columns, std::optional<long long> rowLimit,
                        ConversionCheck* losses);

    const OdbcConnectionInputs& inputs() const { return inputs_; }

private:
    std::unique_ptr<OdbcConnection> connection_;
    OdbcConnectionInputs inputs_;
    std::string quote_;
    std::string dbms_;
};

}  // namespace fernhollow
