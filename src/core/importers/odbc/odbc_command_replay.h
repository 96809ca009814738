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
// Writes no command-log row of the import unless asked (the executor logs a replayed command).
int64_t importOdbcConfigToDuckDb(DuckDbManager& manager, const OdbcImportConfig& config, const std::string& logSource,
                                 const std::optional<std::string>& originFlowId = std::nullopt,
                                 ConversionCheck* check = nullptr, bool writeCommandLog = false);

// IMPORT ODBC commands and ODBC Import Data tasks run through the replay.
void registerOdbcImporter();

}  // namespace fernhollow
