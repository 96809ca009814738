#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/google_sheets/google_sheets_import_config.h"

namespace fernhollow {

class DuckDbManager;

// Downloads the whole tab again and writes it into `config.tableName` through a table built
// aside, which takes the old table's place only when every row is in. Provenance and (when
// asked) the command-log row follow success. `conversionCheck`, when given, receives the cells
// that did not convert to their column's type (written as NULL), and the columns the tab gained
// that were read past; `readPast` holds those of the task's earlier runs (sheetColumnPlaces).
int64_t importGoogleSheetsConfigToDuckDb(DuckDbManager& manager, const GoogleSheetsImportConfig& config,
                                         const std::string& logSource = "google_sheets_import",
                                         bool writeCommandLog = true,
                                         const std::optional<std::string>& originFlowId = std::nullopt,
                                         const std::optional<std::string>& originScriptId = std::nullopt,
                                         ConversionCheck* conversionCheck = nullptr,
                                         const std::vector<std::string>& readPast = {});

}  // namespace fernhollow
