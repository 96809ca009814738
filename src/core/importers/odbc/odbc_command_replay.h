#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/duckdb/import_conversion_check.h"

namespace fernhollow {

class DuckDbManager;
struct OdbcImportConfig;

// Repeats a saved ODBC import without a window: resolves placeholders and the password, connects,
// checks that the source statement only reads, limits it in the source's own form and imports.
// A replayed command writes no command-log row of its own (the executor logs the command); a
// flow's task is logged, and its table recorded, as the flow's own step.
int64_t importOdbcConfigToDuckDb(DuckDbManager& manager, const OdbcImportConfig& config, const std::string& logSource,
                                 const std::optional<std::string>& originFlowId = std::nullopt,
                                 ConversionCheck* check = nullptr, bool flowTask = false);

// IMPORT ODBC commands and ODBC Import Data tasks run through the replay.
void registerOdbcImporter();

}  // namespace fernhollow
