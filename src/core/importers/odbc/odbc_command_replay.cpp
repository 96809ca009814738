#include "core/importers/odbc/odbc_command_replay.h"

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secret_resolver.h"
#include "core/secrets/secrets_repository.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/app_side_import_registry.h"
#include "core/utils/config_text.h"
#include "core/utils/data_protection.h"
#include "core/utils/fernhollow_exception.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {

namespace odbc_command_replay_detail {

OdbcImportConfig resolvedPlaceholders(const OdbcImportConfig& config, DuckDbManager& manager) {
    return config.copyWith(ImportPlaceholderResolver::resolveOptional(config.host, manager),
                           ImportPlaceholderResolver::resolveOptional(config.port, manager),
                           ImportPlaceholderResolver::resolveOptional(config.database, manager),
                           ImportPlaceholderResolver::resolveOptional(config.uid, manager), std::nullopt,
                           std::nullopt);
}

std::optional<std::string> resolvedPassword(const OdbcImportConfig& config, DuckDbManager& manager) {
    if (config.secretName && !config_text::isBlank(*config.secretName)) {
        const SecretsRepository repository(DpapiSecretEncryption::instance());
        const SecretResolver resolver(repository, DpapiSecretEncryption::instance());
        return resolver.resolveByName(manager, config_text::trim(*config.secretName)).value;
    }
    const std::string pattern = config_text::trim(config.passwordTemplate.value_or(""));
    if (!pattern.empty() && config_text::contains(pattern, "{{")) {
        return ImportPlaceholderResolver::resolve(pattern, manager);
    }
    return std::nullopt;
}

// The saved secrets a password comes from: the named one, and those its template refers to.
std::vector<std::string> passwordSecretNames(const OdbcImportConfig& config) {
    std::vector<std::string> names;
    if (config.secretName && !config_text::isBlank(*config.secretName)) names.push_back(config_text::trim(*config.secretName));
    const std::string text = config.passwordTemplate.value_or("");
    for (std::size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", open + 2)) {
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        if (auto reference = SecretPlaceholderResolver::tryParse(text.substr(open + 2, close - open - 2))) {
            names.push_back(reference->name);
        }
    }
    return names;
}

// The executor logs the statement itself, so the importer writes no command-log row here.
int64_t runImportOdbcCommand(const std::string& command, const AppCommandContext& context) {
    auto config = tryParseOdbcImportConfigFromCommand<OdbcImportConfig>(command);
    if (!config) throw FernhollowException("Expected IMPORT ODBC INTO \"<table>\" FROM CONFIG '<json>'.");
    return importOdbcConfigToDuckDb(context.manager, *config, context.source, context.originFlowId);
}

// A flow's task: the task's output table wins over the saved one, and the import is logged as
// the flow's own step.
int64_t runOdbcImportTask(const AppSideImportRequest& request) {
    OdbcImportConfig config = OdbcImportConfig::fromJsonString(request.savedConfigText);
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
    const std::string refusal = odbcReadOnlyRefusal(stored.sourceSql);
    if (!refusal.empty()) throw FernhollowException(refusal);
    OdbcLibrary::ensureLoaded();

    OdbcImportConfig config = stored;
    std::optional<std::string> password;
    std::vector<std::string> secrets;
    try {
        config = resolvedPlaceholders(stored, manager);
        // Checked before any secret is decrypted for this connection.
        const std::string target = odbcConnectionTarget(config);
        secrets = passwordSecretNames(config);
        for (const std::string& name : secrets) OdbcSecretTargets::requireOrBind(manager, name, target, false);
        password = resolvedPassword(config, manager);
    } catch (const SecretPlaceholderResolutionException& error) {
        throw FernhollowException(error.what());
    } catch (const TaskVariableResolutionException& error) {
        throw FernhollowException(error.what());
    }
    const std::string target = odbcConnectionTarget(config);
    const std::string connectionString =
        buildOdbcConnectionStringFromConfig(config, config.database, config.host, password, config.port, config.uid);
    std::vector<std::string> masked;
    if (password) {
        masked.push_back(*password);
        masked.push_back(odbcConnectionValue(*password));
    }
    OdbcConnection connection;
    connection.connect(connectionString, masked);
    for (const std::string& name : secrets) OdbcSecretTargets::requireOrBind(manager, name, target, true);

    OdbcImportRequest request;
    request.columnTypes = config.columnDuckTypesByDestination();
    request.sql = odbcReplaySql(config, odbcRowLimitStyleFor(connection.dbmsName()));
    request.tableName = tableName;
    if (config.hasRowLimit()) request.maxRows = *config.rowLimit;
    request.writeCommandLog = flowTask;
    if (flowTask) request.createdSource = logSource;
    request.originFlowId = originFlowId;
    ConversionCheck losses;
    const OdbcImportResult result = importOdbcQueryToDuckDb(manager, connection, config.copyWith(tableName), request,
                                                            &losses);
    connection.disconnect();
    if (!losses.empty()) {
        const std::string summary = conversionCheckSummary(losses);
        consolePrint("IMPORT ODBC into \"" + tableName + "\": " + summary);
        if (manager.logger()) manager.logger()->logOdbcImportLoss(tableName, logSource, summary);
    }
    if (check) *check = std::move(losses);
    return result.rowCount();
}

void registerOdbcImporter() {
    AppCommandRegistry::registerHandler(AppCommand::importOdbc, runImportOdbcCommand);
    AppSideImportRegistry::registerImporter("ODBC", runOdbcImportTask);
}

}  // namespace fernhollow
