#include "core/importers/odbc/odbc_wizard_session.h"

#include <map>

#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_login.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::vector<OdbcDataSourceInfo> OdbcWizardSession::dataSourcesFor(const std::vector<OdbcDataSourceInfo>& all,
                                                                  const std::string& driverName) {
    if (config_text::isBlank(driverName)) return all;
    const std::string driver = config_text::toLower(driverName);
    std::vector<OdbcDataSourceInfo> out;
    for (const OdbcDataSourceInfo& source : all) {
        const std::string own = config_text::toLower(source.driver);
        if (own == driver || config_text::contains(own, driver) || config_text::contains(driver, own)) {
            out.push_back(source);
        }
    }
    return out;
}

OdbcImportConfig OdbcWizardSession::configOf(const OdbcConnectionInputs& inputs) {
    const auto present = [](const std::string& text) {
        return config_text::isBlank(text) ? std::nullopt : std::optional<std::string>(config_text::trim(text));
    };
    OdbcImportConfig config;
    config.connectionMode = inputs.mode == "manual" ? "manual" : "dsn";
    config.driverName = config_text::trim(inputs.driverName);
    if (config.connectionMode == "dsn") {
        config.dsnName = present(inputs.dsnName);
        config.dsnDriver = present(inputs.dsnDriver);
    } else {
        config.host = present(inputs.host);
        config.port = present(inputs.port);
        config.database = present(inputs.database);
    }
    config.dbqPath = present(inputs.dbqPath);
    config.uid = present(inputs.uid);
    config.secretName = inputs.secretName;
    // A template names where the password comes from; a password itself is never kept.
    if (!inputs.secretName && config_text::contains(inputs.typedPassword, "{{")) {
        config.passwordTemplate = config_text::trim(inputs.typedPassword);
    }
    config.connectionStringDisplay = displayConnectionString(inputs);
    return config;
}

std::string OdbcWizardSession::displayConnectionString(const OdbcConnectionInputs& inputs) {
    OdbcImportConfig config;
    config.connectionMode = inputs.mode == "manual" ? "manual" : "dsn";
    config.driverName = inputs.driverName;
    config.dsnName = inputs.dsnName;
    config.dsnDriver = inputs.dsnDriver;
    config.host = inputs.host;
    config.port = inputs.port;
    config.database = inputs.database;
    if (!config_text::isBlank(inputs.dbqPath)) config.dbqPath = inputs.dbqPath;
    config.uid = inputs.uid;
    const bool hasPassword = inputs.secretName || !inputs.typedPassword.empty();
    try {
        return buildOdbcConnectionStringFromConfig(config, std::nullopt, std::nullopt,
                                                   hasPassword ? std::optional<std::string>("********") : std::nullopt,
                                                   std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        return "";
    }
}

bool OdbcWizardSession::typedPasswordIsNotKept(const OdbcConnectionInputs& inputs) {
    return !inputs.secretName && !inputs.typedPassword.empty() && !config_text::contains(inputs.typedPassword, "{{");
}

void OdbcWizardSession::connect(const OdbcConnectionInputs& inputs, DuckDbManager* project) {
    disconnect();
    const OdbcImportConfig config = configOf(inputs);
    if (!project && odbcConfigHasPlaceholders(config)) {
        throw OdbcException("Open a Fernhollow project to resolve {{variables}} and {{secrets}}.");
    }
    OdbcLogin login;
    if (project) {
        login = resolveOdbcLogin(*project, config);
    } else {
        login.config = config;
    }
    if (!login.password && typedPasswordIsNotKept(inputs)) login.password = inputs.typedPassword;
    const OdbcImportConfig& resolved = login.config;
    const std::string text = buildOdbcConnectionStringFromConfig(resolved, resolved.database, resolved.host,
                                                                 login.password, resolved.port, resolved.uid);
    auto connection = std::make_unique<OdbcConnection>();
    connection->connect(text, login.maskedValues());
    if (project) login.bindSecrets(*project);
    quote_ = connection->identifierQuoteChar();
    dbms_ = connection->dbmsName();
    connection_ = std::move(connection);
    inputs_ = inputs;
}

void OdbcWizardSession::disconnect() { connection_.reset(); }

std::vector<std::string> OdbcWizardSession::tables() {
    if (!connection_) return {};
    return parseCatalogTableNames(connection_->listTables());
}

std::vector<OdbcSourceColumn> OdbcWizardSession::columns(const std::string& table) {
    if (!connection_) return {};
    std::vector<OdbcSourceColumn> columns;
    try {
        columns = parseCatalogColumns(connection_->listColumns(table));
    } catch (const OdbcException&) {
    }
    if (!columns.empty()) return columns;
    const OdbcResultSet preview = connection_->query("SELECT * FROM " + quoteOdbcIdentifier(table, quote_), 1);
    for (const std::string& name : preview.columns) columns.emplace_back(name, "VARCHAR");
    return columns;
}

void OdbcWizardSession::attachSampleValues(const std::string& table, std::vector<OdbcSourceColumn>& columns) {
    if (!connection_ || columns.empty()) return;
    OdbcResultSet preview;
    try {
        preview = connection_->query("SELECT * FROM " + quoteOdbcIdentifier(table, quote_), 5);
    } catch (const std::exception&) {
        return;
    }
    std::map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < preview.columns.size(); ++i) positions.emplace(config_text::toLower(preview.columns[i]), i);
    for (OdbcSourceColumn& column : columns) {
        const auto found = positions.find(config_text::toLower(column.sourceName));
        if (found == positions.end()) continue;
        for (const auto& row : preview.rows) {
            if (found->second < row.size() && row[found->second]) {
                column.sampleValue = *row[found->second];
                break;
            }
        }
    }
}

std::optional<long long> OdbcWizardSession::rowCount(const std::string& table) {
    if (!connection_) return std::nullopt;
    try {
        const OdbcResultSet result =
            connection_->query("SELECT COUNT(*) AS cnt FROM " + quoteOdbcIdentifier(table, quote_), 1);
        if (result.rows.empty()) return 0;
        if (result.rows[0].empty() || !result.rows[0][0]) return std::nullopt;
        return std::stoll(*result.rows[0][0]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

OdbcImportConfig OdbcWizardSession::mappedConfig(const std::string& table, const std::string& destination,
                                                const std::vector<OdbcSourceColumn>& columns,
                                                std::optional<long long> rowLimit) const {
    OdbcImportConfig config = configOf(inputs_);
    config.sourceTable = table;
    config.tableName = destination;
    config.sourceSql = buildMappedSelectSql(columns, table, quote_);
    if (rowLimit && *rowLimit > 0) config.rowLimit = *rowLimit;
    for (const OdbcSourceColumn& column : columns) {
        if (!column.isMapped()) continue;
        config.sourceColumns.push_back(column.sourceName);
        config.destinationColumns.push_back(config_text::trim(column.destinationName));
        config.sourceColumnTypes.push_back(column.sourceType);
        config.columnTypes.push_back(odbcImportTypeToDuckDb(column.importTypeKey, column.decimals));
    }
    return config;
}

int64_t OdbcWizardSession::importTable(DuckDbManager& manager, const std::string& table,
                                       const std::string& destination, const std::vector<OdbcSourceColumn>& columns,
                                       std::optional<long long> rowLimit, ConversionCheck* losses) {
    if (!connection_) throw OdbcException("Not connected to an ODBC data source.");
    const OdbcImportConfig config = mappedConfig(table, destination, columns, rowLimit);
    OdbcImportRequest request;
    request.columnTypes = config.columnDuckTypesByDestination();
    request.sql = odbcReplaySql(config, odbcRowLimitStyleFor(dbms_));
    request.tableName = destination;
    if (config.hasRowLimit()) request.maxRows = *config.rowLimit;
    return importOdbcQueryToDuckDb(manager, *connection_, config, request, losses).rowCount();
}

}  // namespace fernhollow
