#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/google_sheets/google_sheets_import_config.h"

namespace fernhollow {

class DuckDbManager;

// Downloads the whole tab again and writes it into `config.tableName` through a table built
// aside, which takes the old table's place only when every row is in. Provenance and (when
// asked) the command-log row follow success. `conversionCheck`, when given, receives the cells
// that did not convert to their column's type (written as NULL).
int64_t importGoogleSheetsConfigToDuckDb(DuckDbManager& manager, const GoogleSheetsImportConfig& config,
                                         const std::string& logSource = "google_sheets_import",
                                         bool writeCommandLog = true,
                                         const std::optional<std::string>& originFlowId = std::nullopt,
                                         const std::optional<std::string>& originScriptId = std::nullopt,
                                         ConversionCheck* conversionCheck = nullptr);

}  // namespace fernhollow
