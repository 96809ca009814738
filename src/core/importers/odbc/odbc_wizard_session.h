#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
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
    std::optional<std::string> driverVersion;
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

// Where the saved secret of the connection inputs may be sent, and where they would send it.
struct OdbcSecretBinding {
    std::string secretName;
    std::vector<std::string> allowedTargets;  // none until a connection with it worked
    std::string target;                       // the place the inputs connect to
    bool refused() const {
        return !allowedTargets.empty() &&
               std::find(allowedTargets.begin(), allowedTargets.end(), target) == allowedTargets.end();
    }
};

// What the wizard opens on: the installed drivers and data sources.
struct OdbcEngineListing {
    std::vector<OdbcDriverInfo> drivers;
    std::vector<OdbcDataSourceInfo> dataSources;
};

// The wizard's work without a window: discovery, one open connection, the source's tables and
// columns, and the import of one mapped table.
class OdbcWizardSession {
public:
    static std::vector<OdbcDriverInfo> drivers() { return OdbcConnection::listDrivers(); }
    static std::vector<OdbcDataSourceInfo> dataSources() { return OdbcConnection::listDataSources(); }
    // Loads the driver manager from `libraryFile` and lists what it knows; throws
    // OdbcLibraryMissingException with the user's text when it cannot be loaded.
    static OdbcEngineListing startEngine(const std::string& libraryFile = OdbcLibrary::kDefaultFile);

    // What the connection settings lack, by the field it concerns ("driver", "dbq", "host",
    // "database", "dsn"); empty when they are complete. `fileDriver` tells that the chosen driver
    // (or data source) reads a file: `accessFile` for Access, else an Excel workbook.
    static std::map<std::string, std::string> connectionProblems(const OdbcConnectionInputs& inputs, bool fileDriver,
                                                                 bool accessFile);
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
    // The binding of the inputs' saved secret in `project`; none without a saved secret.
    static std::optional<OdbcSecretBinding> secretBinding(DuckDbManager& project, const OdbcConnectionInputs& inputs);
    // Allows the inputs' saved secret for the place they connect to as well.
    static void allowSecretHere(DuckDbManager& project, const OdbcConnectionInputs& inputs);
    bool isConnected() const { return connection_ && connection_->isConnected(); }
    void disconnect();

    // The tables of every schema the user can read, as listed ("schema.name", or the name alone
    // where the source has no schemas). The other calls take a table as listed here.
    std::vector<std::string> tables();
    // Where the last listing's tables came from, or why it found none.
    const std::optional<std::string>& listingNote() const { return listingNote_; }
    // The kind of source the inputs reach: the driver's, or a data source named for Excel or Access.
    static OdbcDriverKind sourceKind(const OdbcConnectionInputs& inputs);
    // The listed table of that text; a name not listed stands for itself, without a schema.
    OdbcTableName tableNamed(const std::string& listed) const;
    // The destination proposed for a listed table: its name, without the schema.
    std::string defaultDestination(const std::string& listed) const;
    // The catalog's columns; when it gives none, the names of a one-row reading, as text.
    std::vector<OdbcSourceColumn> columns(const std::string& table);
    // COUNT(*) of the table; none when the source refuses it.
    std::optional<long long> rowCount(const std::string& table);
    // The first non-null value of each column among the table's first rows; failures leave none.
    void attachSampleValues(const std::string& table, std::vector<OdbcSourceColumn>& columns);

    // The saved form of importing the mapped columns of `table` into `destination` (no password).
    OdbcImportConfig mappedConfig(const std::string& table, const std::string& destination,
                                  const std::vector<OdbcSourceColumn>& columns, std::optional<long long> rowLimit,
                                  std::optional<long long> batchSize = std::nullopt) const;
    // Imports the mapped columns of `table` into `destination` and returns the rows.
    // `progress` is told the rows read so far after each block.
    int64_t importTable(DuckDbManager& manager, const std::string& table, const std::string& destination,
                        const std::vector<OdbcSourceColumn>& columns, std::optional<long long> rowLimit,
                        ConversionCheck* losses, std::function<void(int64_t)> progress = {});
    // Imports what a config of mappedConfig describes, over this session's connection.
    int64_t importTable(DuckDbManager& manager, const OdbcImportConfig& config, ConversionCheck* losses,
                        std::function<void(int64_t)> progress = {});

    // The choices a saved config made for its columns, put back on the columns read again: each
    // saved column its destination and type, each column it left out skipped.
    static void restoreColumnChoices(const OdbcImportConfig& saved, std::vector<OdbcSourceColumn>& columns);

    const OdbcConnectionInputs& inputs() const { return inputs_; }
    // The saved secret's user name when the connection took it for a blank Username.
    const std::optional<std::string>& secretUser() const { return secretUser_; }

private:
    std::unique_ptr<OdbcConnection> connection_;
    OdbcConnectionInputs inputs_;
    std::optional<std::string> secretUser_;
    std::optional<std::string> listingNote_;
    std::string quote_;
    std::string dbms_;
    std::map<std::string, OdbcTableName> listed_;
};

}  // namespace fernhollow
