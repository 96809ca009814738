/*
 * Two thin entry points, one taking command text and one a flow's task, each build an
 * OdbcImportConfig and hand it to importOdbcConfigToDuckDb, which returns the number of imported
 * rows. That function first makes the checks that need no connection, then loads the ODBC library,
 * resolves the login, connects, builds the limited SQL and imports. The saved config and the
 * resolved one stay apart: the resolved one shapes the connection string and the SQL, the saved
 * one goes on to the importer. registerOdbcImporter ties both entry points to their registries.
 */
#include "core/importers/odbc/odbc_command_replay.h"

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_login.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_command_replay_detail {

// The executor logs the statement itself, so the importer writes no command-log row here.
int64_t runImportOdbcCommand(const std::string& command, const AppCommandContext& context) {
    auto config = tryParseOdbcImportConfigFromCommand<OdbcImportConfig>(command);
    if (!config) throw FernhollowException("Expected IMPORT ODBC INTO \"<table>\" FROM CONFIG '<json>'.");
    // With `check` and `flowTask` left at their defaults, conversion losses are still printed and
    // logged, but not handed back.
    return importOdbcConfigToDuckDb(context.manager, *config, context.source, context.originFlowId);
}

// A flow's task: the task's output table wins over the saved one, and the import is logged as
// the flow's own step.
int64_t runOdbcImportTask(const AppSideImportRequest& request) {
    OdbcImportConfig config = OdbcImportConfig::fromJsonString(request.savedConfigText);
    // With "sales" saved, a target of " orders " imports into "orders", and a target of spaces
    // only keeps "sales".
    if (!config_text::isBlank(request.targetTable)) config = config.copyWith(config_text::trim(request.targetTable));
    return importOdbcConfigToDuckDb(request.manager, config, request.source, request.flowId, request.conversionCheck,
                                    true);
}

}  // namespace odbc_command_replay_detail

using namespace odbc_command_replay_detail;

int64_t importOdbcConfigToDuckDb(DuckDbManager& manager, const OdbcImportConfig& stored, const std::string& logSource,
                                 const std::optional<std::string>& originFlowId, ConversionCheck* check,
                                 bool flowTask) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    const std::string tableName = config_text::trim(stored.tableName);
    if (tableName.empty()) throw FernhollowException("ODBC CONFIG is missing tableName.");
    if (config_text::trim(stored.sourceSql).empty()) throw FernhollowException("ODBC CONFIG is missing sourceSql.");
    // An empty text lets the statement through; any other text is itself the message the user
    // gets.
    const std::string refusal = odbcReadOnlyRefusal(stored.sourceSql);
    if (!refusal.empty()) throw FernhollowException(refusal);
    OdbcLibrary::ensureLoaded();

    const OdbcLogin login = resolveOdbcLogin(manager, stored);
    // A reference into `login`, so `login` must live as long as `config` is read.
    const OdbcImportConfig& config = login.config;
    const std::string connectionString = buildOdbcConnectionStringFromConfig(
        config, config.database, config.host, login.password, config.port, config.uid);
    OdbcConnection connection;
    try {
        connection.connect(connectionString, login.maskedValues());
    } catch (const OdbcException& error) {
        // A login the server refuses (SQLSTATE class 28, or its own words under a connection's
        // 08001): the password is the saved secret's.
        const std::string text = error.what();
        const std::string lower = config_text::toLower(text);
        // The SQLSTATE is matched with its bracket, as in "[28000]", so a bare 28 elsewhere in the
        // message does not count. The phrases are matched in the lower-cased copy, so "Login
        // failed for user" is found too.
        const bool refused = text.find("[28") != std::string::npos || lower.find("authentication failed") != std::string::npos ||
                             lower.find("login failed") != std::string::npos;
        // Without a saved secret there is nothing to point the user to, so the driver's own error
        // goes on unchanged. The test also makes front() below valid.
        if (login.secretNames.empty() || !refused) throw;
        throw OdbcException(text + "\nThe server refused the password of the saved secret \"" + login.secretNames.front() +
                            "\". Update that secret in the Secrets Manager, then run the import again.");
    }
    login.bindSecrets(manager);

    OdbcImportRequest request;
    request.columnTypes = config.columnDuckTypesByDestination();
    // The row limit's form depends on the DBMS name, which is asked of the live connection, so the
    // SQL can only be built after connecting.
    request.sql = odbcReplaySql(config, odbcRowLimitStyleFor(connection.dbmsName()));
    request.tableName = tableName;
    // The importer counts rows against this limit as well: with 100 it stops appending after the
    // hundredth row, even if the source returns more.
    if (config.hasRowLimit()) request.maxRows = *config.rowLimit;
    request.writeCommandLog = flowTask;
    if (flowTask) request.createdSource = logSource;
    request.originFlowId = originFlowId;
    // Collected locally because `check` may be null while the summary below is needed either way.
    ConversionCheck losses;
    // The log keeps the placeholders as saved, never the values they resolved to.
    const OdbcImportResult result = importOdbcQueryToDuckDb(manager, connection, stored.copyWith(tableName), request,
                                                            &losses);
    connection.disconnect();
    if (!losses.empty()) {
        const std::string summary = conversionCheckSummary(losses);
        consolePrint("IMPORT ODBC into \"" + tableName + "\": " + summary);
        if (manager.logger()) manager.logger()->logOdbcImportLoss(tableName, logSource, summary);
    }
    // Moved out last, since the summary above still reads it; when the import throws, the caller's
    // object is left untouched.
    if (check) *check = std::move(losses);
    return result.rowCount();
}

void registerOdbcImporter() {
    AppCommandRegistry::registerHandler(AppCommand::importOdbc, runImportOdbcCommand);
    AppSideImportRegistry::registerImporter("ODBC", runOdbcImportTask);
}

}  // namespace fernhollow
