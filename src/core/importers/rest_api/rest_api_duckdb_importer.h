#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/rest_api/rest_api_client.h"
#include "core/importers/rest_api/rest_api_import_config.h"

namespace fernhollow {

class DuckDbManager;

// One REST API reply into a table: the records at the saved path go through the JSON row
// importer, which builds the table aside and swaps it in only when every row is in.
// Provenance follows success; the command-log row too when `writeCommandLog` is set, with what
// did not convert (also handed to `conversionCheck` when given).
int64_t importRestApiConfigToDuckDb(DuckDbManager& manager, const RestApiImportConfig& config,
                                    const std::string& logSource = "rest_api_import", bool writeCommandLog = true,
                                    const std::optional<std::string>& originFlowId = std::nullopt,
                                    SecretHostPolicy hostPolicy = SecretHostPolicy::requireSaved,
                                    ConversionCheck* conversionCheck = nullptr);

}  // namespace fernhollow
