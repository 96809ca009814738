/*
 * Runs one REST API import from configuration to finished table. The cheap configuration checks
 * come first, so a configuration without an address or columns fails before a request is sent. The
 * reply body is then parsed, the records array is found in it, and the JSON row importer gets that
 * array with two callbacks, one for provenance and one for the command log. Both callbacks capture
 * local variables by reference, so they may run only while the import call is in progress.
 */
#include "core/importers/rest_api/rest_api_duckdb_importer.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/importers/rest_api/rest_api_client.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// Wraps the parser's error so that the message says the bad JSON came from the REST API reply.
Json decodeReply(const std::string& body) {
    try {
        return readJsonDocument(body);
    } catch (const JsonSyntaxError& error) {
        throw FernhollowException(std::string("The REST API reply is not valid JSON: ") + error.what());
    }
}

// A failure here goes to the trace log only, because missing provenance must not turn a successful
// import into a failed one.
void recordRestApiImportMetadata(DuckDbManager& manager, const RestApiImportConfig& config, const std::string& source,
                                 const std::optional<std::string>& flowId) {
    try {
        // The flow id is kept only for these two sources; with "rest_api_import" a given id is
        // dropped.
        const bool flow = source == "Visual Flow" || source == "Flow";
        TableMetadataRegistry::recordCreation(source, buildImportRestApiSqlCommand(config), manager, config.tableName,
                                              flow ? flowId : std::nullopt);
    } catch (const std::exception& error) {
        logTrace(logText("Warning: Failed to record REST API import table metadata: ", error.what()));
    }
}

}  // namespace

int64_t importRestApiConfigToDuckDb(DuckDbManager& manager, const RestApiImportConfig& config,
                                    const std::string& logSource, bool writeCommandLog,
                                    const std::optional<std::string>& originFlowId, SecretHostPolicy hostPolicy,
                                    ConversionCheck* conversionCheck) {
    if (config_text::isBlank(config.url)) throw FernhollowException("REST API URL is required.");
    if (config.columnNames.empty()) throw FernhollowException("REST API import has no columns configured.");
    const std::string body = RestApiClient(hostPolicy).fetchJsonBody(manager, config);
    const Json document = decodeReply(body);
    // The result points into `document`, which therefore has to stay alive until the row importer
    // returns.
    const Json* records = JsonTabularParser::resolveNodeAtPath(document, config.recordsPath);
    if (!records || !records->is_array()) throw FernhollowException("REST API records path does not resolve to an array.");
    // An empty array is an error, raised before the row importer is called, so no table work
    // starts for it.
    if (records->empty()) throw FernhollowException("REST API returned no rows at the selected path.");
    auto provenance = [&] { recordRestApiImportMetadata(manager, config, logSource, originFlowId); };
    ConversionCheck losses;
    // The summary is made when the callback runs, not here, so it shows what the import has put in
    // `losses` by then.
    auto log = [&](int64_t rows) {
        if (manager.logger()) {
            manager.logger()->logRestApiImport(config.tableName, buildImportRestApiSqlCommand(config), rows, logSource,
                                               conversionCheckSummary(losses));
        }
    };
    JsonImportConfig columns = restApiConfigToJsonColumnConfig(config);
    columns.filePath = config.url;  // what a message about the records' columns names
    const int64_t rows =
        JsonDuckDbImporter::importJsonArrayToDuckDb(manager, columns, *records, log, provenance, writeCommandLog, &losses);
    // Reached only on success; when the import throws, the caller's object is left as it was.
    if (conversionCheck) *conversionCheck = losses;
    return rows;
}

}  // namespace fernhollow
