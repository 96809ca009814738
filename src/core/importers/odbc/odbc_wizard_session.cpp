/*
 * Carries an ODBC import from the connection inputs to the written table. connect resolves the
 * inputs and keeps the open connection, its quote character, its database name and the inputs,
 * which the later calls read. tables then fills the map from displayed text to schema and name,
 * and columns, rowCount and mappedConfig look their table up in it, so the listing should run
 * before them. mappedConfig turns the chosen columns into a config, and importTable replays that
 * config over the same connection. Calls that only inform the user give an empty result without a
 * connection, while importing throws.
 */
#include "core/importers/odbc/odbc_wizard_session.h"

#include <algorithm>
#include <map>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_failure.h"
#include "core/importers/odbc/odbc_login.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/importers/odbc/odbc_table_listing.h"
#include "core/importers/odbc/odbc_typed_cells.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace odbc_wizard_session_detail {

// The rows of a column listing that belong to `table`: the driver reads the names as patterns,
// where "_" stands for any character.
OdbcResultSet onlyRowsOf(OdbcResultSet listing, const OdbcTableName& table) {
    // The positions are found by header, since drivers name the schema column in two ways. A
    // column that is not there leaves its position empty, and its test then removes nothing.
    std::optional<std::size_t> schemaColumn;
    std::optional<std::size_t> nameColumn;
    for (std::size_t i = 0; i < listing.columns.size(); ++i) {
        const std::string header = config_text::toUpper(listing.columns[i]);
        if (header == "TABLE_SCHEM" || header == "TABLE_OWNER") schemaColumn = i;
        if (header == "TABLE_NAME") nameColumn = i;
    }
    const auto differs = [](const std::vector<std::optional<std::string>>& row, std::optional<std::size_t> column,
                            const std::string& wanted) {
        // A missing or null cell does not count as different, so a row is dropped only when it
        // clearly names another table. Asking for "A_B" may also return the rows of "AXB", which
        // differ here and go.
        return column && *column < row.size() && row[*column] && *row[*column] != wanted;
    };
    std::erase_if(listing.rows, [&](const auto& row) {
        // The schema is compared only when the table has one, so a name without a schema keeps the
        // rows of that name in every schema.
        return differs(row, nameColumn, table.name) || (!table.schema.empty() && differs(row, schemaColumn, table.schema));
    });
    return listing;
}

}  // namespace odbc_wizard_session_detail

using namespace odbc_wizard_session_detail;

std::vector<OdbcDataSourceInfo> OdbcWizardSession::dataSourcesFor(const std::vector<OdbcDataSourceInfo>& all,
                                                                  const std::string& driverName) {
    if (config_text::isBlank(driverName)) return all;
    const std::string driver = config_text::toLower(driverName);
    std::vector<OdbcDataSourceInfo> out;
    for (const OdbcDataSourceInfo& source : all) {
        const std::string own = config_text::toLower(source.driver);
        // Names match in either direction and without regard to case, so a source whose driver is
        // "SQL Server" is also offered for a driver called "SQL Server Native".
        if (own == driver || config_text::contains(own, driver) || config_text::contains(driver, own)) {
            out.push_back(source);
        }
    }
    return out;
}

OdbcEngineListing OdbcWizardSession::startEngine(const std::string& libraryFile) {
    // The driver manager has to be loaded before the two listings, which ask it for their entries.
    OdbcLibrary::ensureLoaded(libraryFile.c_str());
    return {drivers(), dataSources()};
}

std::map<std::string, std::string> OdbcWizardSession::connectionProblems(const OdbcConnectionInputs& inputs,
                                                                         bool fileDriver, bool accessFile) {
    std::map<std::string, std::string> problems;
    if (config_text::isBlank(inputs.driverName)) {
        problems["driver"] = "Select a driver.";
        // Without a driver the other fields cannot be judged, so this problem is reported alone.
        // The later checks add up: a file driver in DSN mode can lack both its file and its DSN.
        return problems;
    }
    if (fileDriver && config_text::isBlank(inputs.dbqPath)) {
        problems["dbq"] = accessFile ? "Choose an Access database file." : "Choose an Excel workbook.";
    }
    if (inputs.mode == "manual") {
        // A file driver reads its file: it has no server to name.
        if (!fileDriver && config_text::isBlank(inputs.host)) problems["host"] = "Host is required.";
        if (!fileDriver && config_text::isBlank(inputs.database)) problems["database"] = "Database name is required.";
    } else if (config_text::isBlank(inputs.dsnName)) {
        problems["dsn"] = "Select a DSN.";
    }
    return problems;
}

// Builds the config that connect, secretBinding and mappedConfig start from, so all three see the
// same trimmed values. Blank texts become none, and any mode other than "manual" counts as "dsn".
OdbcImportConfig OdbcWizardSession::configOf(const OdbcConnectionInputs& inputs) {
    const auto present = [](const std::string& text) {
        return config_text::isBlank(text) ? std::nullopt : std::optional<std::string>(config_text::trim(text));
    };
    OdbcImportConfig config;
    config.connectionMode = inputs.mode == "manual" ? "manual" : "dsn";
    config.driverName = config_text::trim(inputs.driverName);
    config.driverVersion = inputs.driverVersion;
    // Only the fields of the chosen mode are carried over, so a host typed before switching to a
    // DSN does not reach the config.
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

// Fills its own config from the inputs rather than calling configOf, which calls this method and
// would recurse without end.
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
    // Tells only whether there is a password. The mask has a fixed length, so it does not reveal
    // the length of what was typed, and a template is masked as well.
    const bool hasPassword = inputs.secretName || !inputs.typedPassword.empty();
    try {
        return buildOdbcConnectionStringFromConfig(config, std::nullopt, std::nullopt,
                                                   hasPassword ? std::optional<std::string>("********") : std::nullopt,
                                                   std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        // Inputs the string cannot be built from show as an empty text, so configOf does not fail
        // on them.
        return "";
    }
}

bool OdbcWizardSession::typedPasswordIsNotKept(const OdbcConnectionInputs& inputs) {
    // The "{{" test mirrors the one in configOf: a typed password is either kept there as a
    // template or used once as plain text. Change both together.
    return !inputs.secretName && !inputs.typedPassword.empty() && !config_text::contains(inputs.typedPassword, "{{");
}

void OdbcWizardSession::connect(const OdbcConnectionInputs& inputs, DuckDbManager* project) {
    // The old connection is closed first, so a failed attempt leaves the session disconnected. The
    // inputs and listing of the earlier connection stay in their fields until they are replaced.
    disconnect();
    const OdbcImportConfig config = configOf(inputs);
    // Placeholders need a project to resolve them, so this is refused before any driver is
    // contacted.
    if (!project && odbcConfigHasPlaceholders(config)) {
        // Said apart when the password alone holds one.
        OdbcImportConfig withoutPassword = config;
        withoutPassword.passwordTemplate.reset();
        // If no placeholder remains once the password template is removed, the password held the
        // only one, and the message can say so.
        const bool passwordOnly = !odbcConfigHasPlaceholders(withoutPassword);
        throw OdbcFailure(passwordOnly ? "Open a Fernhollow project to resolve {{secrets}} in the password."
                                       : "Open a Fernhollow project to resolve {{variables}} and {{secrets}}.");
    }
    OdbcLogin login;
    if (project) {
        login = resolveOdbcLogin(*project, config);
    } else {
        login.config = config;
    }
    // A typed password fills in only when the login brought none. One containing "{{" is never
    // sent as it stands.
    if (!login.password && typedPasswordIsNotKept(inputs)) login.password = inputs.typedPassword;
    const OdbcImportConfig& resolved = login.config;
    // The string is built from the resolved config, not from the inputs, whose fields may still
    // hold placeholders.
    const std::string text = buildOdbcConnectionStringFromConfig(resolved, resolved.database, resolved.host,
                                                                 login.password, resolved.port, resolved.uid);
    auto connection = std::make_unique<OdbcConnection>();
    try {
        // The login's masked values go along with the string, so the connection knows which texts
        // to hide.
        connection->connect(text, login.maskedValues());
    } catch (const OdbcException& error) {
        throw formatOdbcFailure(error.what(), "Connection");
    }
    // Reached only after the connection has opened, so a failed attempt binds no secret to its
    // target.
    if (project) login.bindSecrets(*project);
    quote_ = connection->identifierQuoteChar();
    dbms_ = connection->dbmsName();
    // The session takes the connection last, after everything that can throw on it. An exception
    // before this line destroys the local connection and leaves none open.
    connection_ = std::move(connection);
    inputs_ = inputs;
    // The saved secret's user name, used for a blank one, is what the saved import keeps too.
    secretUser_ = login.secretUser;
    // mappedConfig builds from inputs_, so writing the name back here is what carries it into the
    // saved config.
    if (secretUser_) inputs_.uid = *secretUser_;
}

// Pairs the place these inputs lead to with the places already allowed for the secret, which is
// what refused() compares. Nothing is changed in the project.
std::optional<OdbcSecretBinding> OdbcWizardSession::secretBinding(DuckDbManager& project,
                                                                  const OdbcConnectionInputs& inputs) {
    if (!inputs.secretName || config_text::isBlank(*inputs.secretName)) return std::nullopt;
    OdbcSecretBinding binding;
    binding.secretName = config_text::trim(*inputs.secretName);
    binding.target = odbcConnectionTarget(configOf(inputs));
    binding.allowedTargets = OdbcSecretTargets::targetsOf(project, binding.secretName);
    return binding;
}

void OdbcWizardSession::allowSecretHere(DuckDbManager& project, const OdbcConnectionInputs& inputs) {
    // Does nothing when the inputs name no saved secret.
    if (const auto binding = secretBinding(project, inputs)) {
        OdbcSecretTargets::allow(project, binding->secretName, binding->target);
    }
}

// Drops the connection alone. The inputs, the listed tables and the note remain, so mappedConfig
// still works on them afterwards.
void OdbcWizardSession::disconnect() { connection_.reset(); }

OdbcDriverKind OdbcWizardSession::sourceKind(const OdbcConnectionInputs& inputs) {
    const OdbcDriverKind kind = odbcDriverKind(inputs.driverName);
    // The driver's own kind decides when it is Excel or Access, and in manual mode in any case.
    // Otherwise the data source's name and driver are asked, since the selected driver may not
    // reveal that the DSN reads a file.
    if (kind == OdbcDriverKind::excel || kind == OdbcDriverKind::access || inputs.mode != "dsn") return kind;
    const OdbcDataSourceInfo source{inputs.dsnName, inputs.dsnDriver};
    if (source.isExcelDriver()) return OdbcDriverKind::excel;
    if (source.isAccessDriver()) return OdbcDriverKind::access;
    return kind;
}

std::vector<std::string> OdbcWizardSession::tables() {
    if (!connection_) return {};
    std::vector<std::string> out;
    // The old listing is cleared before the source is asked, so if the listing throws, no table of
    // an earlier one remains.
    listed_.clear();
    listingNote_.reset();
    OdbcConnection& connection = *connection_;
    // The calls hold the connection by reference, which is fine because this object does not
    // outlive the method.
    const OdbcCatalogSource source{
        [&connection](const std::optional<std::string>& catalog) { return connection.listTables(catalog); },
        [&connection](const std::string& sql) { return connection.query(sql); }};
    OdbcTableListing listing = listOdbcSourceTables(source, sourceKind(inputs_), inputs_.dbqPath);
    listingNote_ = listing.note;
    for (OdbcTableName& table : listing.tables) {
        const std::string text = table.display();
        // Two tables with the same displayed text keep the first, because the text is the key by
        // which the other calls find them. The text is made before the table is moved into the
        // map.
        if (listed_.emplace(text, std::move(table)).second) out.push_back(text);
    }
    return out;
}

OdbcTableName OdbcWizardSession::tableNamed(const std::string& listed) const {
    const auto found = listed_.find(listed);
    // A name that was not listed is not split at its dot: "sales.orders" then means a table of
    // that whole name without a schema.
    return found != listed_.end() ? found->second : OdbcTableName{"", listed};
}

std::string OdbcWizardSession::defaultDestination(const std::string& listed) const {
    return sanitizeDestinationTableName(tableNamed(listed).name);
}

// Asks the catalog first and falls back to reading one row when it refuses or returns no columns.
// The catalog's refusal is swallowed, but a refusal of the fallback query reaches the caller.
std::vector<OdbcSourceColumn> OdbcWizardSession::columns(const std::string& table) {
    if (!connection_) return {};
    std::vector<OdbcSourceColumn> columns;
    const OdbcTableName name = tableNamed(table);
    try {
        // The rows must be filtered before they are parsed, or the columns of similarly named
        // tables would be mixed in.
        columns = parseCatalogColumns(onlyRowsOf(connection_->listColumns(name.schema, name.name), name));
    } catch (const OdbcException&) {
    }
    if (columns.empty()) {
        const OdbcResultSet preview = connection_->query("SELECT * FROM " + name.quoted(quote_), 1);
        // A result set gives names here but no types, so each column is proposed as VARCHAR.
        for (const std::string& name : preview.columns) columns.emplace_back(name, "VARCHAR");
    }
    // Each column proposed under a name DuckDB takes without quotes.
    for (OdbcSourceColumn& column : columns) column.destinationName = sanitizeDestinationColumnName(column.sourceName);
    return columns;
}

void OdbcWizardSession::attachSampleValues(const std::string& table, std::vector<OdbcSourceColumn>& columns) {
    if (!connection_ || columns.empty()) return;
    OdbcResultSet preview;
    try {
        preview = connection_->query("SELECT * FROM " + tableNamed(table).quoted(quote_), 5);
    } catch (const std::exception&) {
        // Samples are an extra for the mapping, so any failure leaves the columns as they were.
        return;
    }
    std::map<std::string, std::size_t> positions;
    // Columns are matched by lower-cased name rather than by position, since the catalog and the
    // query may order them differently. Of two equal names the first position stays.
    for (std::size_t i = 0; i < preview.columns.size(); ++i) positions.emplace(config_text::toLower(preview.columns[i]), i);
    for (OdbcSourceColumn& column : columns) {
        const auto found = positions.find(config_text::toLower(column.sourceName));
        if (found == positions.end()) continue;
        for (const auto& row : preview.rows) {
            // Takes the first value that is not null among the rows read. With null, null, "7" the
            // sample is "7", and a column of nulls gets none.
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
            connection_->query("SELECT COUNT(*) AS cnt FROM " + tableNamed(table).quoted(quote_), 1);
        // No row at all counts as 0, while a null or unreadable count gives none, so that the
        // caller can tell an empty table from an unknown size.
        if (result.rows.empty()) return 0;
        if (result.rows[0].empty() || !result.rows[0][0]) return std::nullopt;
        return std::stoll(*result.rows[0][0]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

OdbcImportConfig OdbcWizardSession::mappedConfig(const std::string& table, const std::string& destination,
                                                const std::vector<OdbcSourceColumn>& columns,
                                                std::optional<long long> rowLimit,
                                                std::optional<long long> batchSize) const {
    OdbcImportConfig config = configOf(inputs_);
    config.sourceTable = table;
    config.tableName = destination;
    // The select uses the quoted schema and name found through the listing, while sourceTable
    // above keeps the displayed text.
    config.sourceSql = buildMappedSelectSql(columns, table, tableNamed(table).quoted(quote_), quote_);
    // A limit of zero or less means no limit and is left out.
    if (rowLimit && *rowLimit > 0) config.rowLimit = *rowLimit;
    config.batchSize = batchSize;
    for (const OdbcSourceColumn& column : columns) {
        // The four lists run in parallel, and restoreColumnChoices reads them by one shared index,
        // so a skipped column must be left out of all of them.
        if (!column.isMapped()) continue;
        config.sourceColumns.push_back(column.sourceName);
        config.destinationColumns.push_back(config_text::trim(column.destinationName));
        config.sourceColumnTypes.push_back(column.sourceType);
        config.columnTypes.push_back(column.duckType());
    }
    return config;
}

// Undoes mappedConfig for columns read afresh. Columns are paired by name without regard to case,
// so a changed order in the source does no harm, and a column new since the save counts as
// skipped.
void OdbcWizardSession::restoreColumnChoices(const OdbcImportConfig& saved, std::vector<OdbcSourceColumn>& columns) {
    using Kind = OdbcColumnType::Kind;
    for (OdbcSourceColumn& column : columns) {
        const auto found = std::find_if(saved.sourceColumns.begin(), saved.sourceColumns.end(), [&](const std::string& name) {
            return config_text::equalsIgnoreCase(name, column.sourceName);
        });
        if (found == saved.sourceColumns.end()) {
            column.importTypeKey = "skipped";
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(found - saved.sourceColumns.begin());
        if (i < saved.destinationColumns.size()) column.destinationName = saved.destinationColumns[i];
        // A config with fewer types than columns leaves the proposed type in place, though the
        // destination name above is already restored.
        if (i >= saved.columnTypes.size()) continue;
        try {
            const OdbcColumnType type = odbcColumnTypeOf(saved.columnTypes[i], column.sourceName);
            for (const OdbcImportType& known : odbcImportTypes()) {
                if (known.kind == type.kind) column.importTypeKey = known.key;
            }
            if (type.kind == Kind::decimal) {
                column.decimals = type.scale;
                // The mapping holds whole digits and decimals apart, while the type holds their
                // total: DECIMAL(18, 2) gives 2 decimals and 16 whole digits.
                column.wholeDigits = type.precision - type.scale;
            }
        } catch (const std::exception&) {
            // A type that does not read keeps the one proposed from the source.
        }
    }
}

int64_t OdbcWizardSession::importTable(DuckDbManager& manager, const std::string& table,
                                       const std::string& destination, const std::vector<OdbcSourceColumn>& columns,
                                       std::optional<long long> rowLimit, ConversionCheck* losses,
                                       std::function<void(int64_t)> progress) {
    // Goes through mappedConfig, so a direct import runs exactly what a saved config would
    // describe.
    return importTable(manager, mappedConfig(table, destination, columns, rowLimit), losses, std::move(progress));
}

int64_t OdbcWizardSession::importTable(DuckDbManager& manager, const OdbcImportConfig& config, ConversionCheck* losses,
                                       std::function<void(int64_t)> progress) {
    if (!connection_) throw OdbcException("Not connected to an ODBC data source.");
    OdbcImportRequest request;
    request.columnTypes = config.columnDuckTypesByDestination();
    // The database's name from connect decides how a row limit is written into the SQL.
    request.sql = odbcReplaySql(config, odbcRowLimitStyleFor(dbms_));
    request.tableName = config.tableName;
    // The limit is also given to the importer as a cap on the rows, besides its place in the SQL.
    if (config.hasRowLimit()) request.maxRows = *config.rowLimit;
    request.progress = std::move(progress);
    // A local check is always filled, so losses reach the log even when the caller passes null for
    // `losses`.
    ConversionCheck check;
    const int64_t rows = importOdbcQueryToDuckDb(manager, *connection_, config, request, &check).rowCount();
    // What did not convert is kept beside the import's own row of the command log.
    if (!check.empty() && manager.logger()) {
        manager.logger()->logOdbcImportLoss(config.tableName, "odbc_import", conversionCheckSummary(check));
    }
    // Moved out last, because the log entry above still reads it.
    if (losses) *losses = std::move(check);
    return rows;
}

}  // namespace fernhollow
