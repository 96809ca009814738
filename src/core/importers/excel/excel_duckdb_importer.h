#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/excel_import_config.h"
#include "core/duckdb/import_conversion_check.h"

namespace fernhollow {

class DuckDbManager;

// Carries out an Excel import with the application's own streaming workbook reader: the sheet's
// rows go through DuckDB's appender a chunk at a time into a table built aside, which replaces
// `config.tableName` only when every row is in. Blank rows between rows with values are kept.
// Provenance and (when asked) the command-log row are written after success only; their failures
// are printed warnings. Throws with a message on failure; the old table is then untouched.
// `conversionCheck`, when given, receives the cells that did not convert to their column's type
// and the columns the sheet gained that were read past; `readPast` holds those of the task's
// earlier runs (sheetColumnPlaces).
class ExcelDuckDbImporter {
public:
    static int64_t importExcelConfigToDuckDb(DuckDbManager& manager, const ExcelImportConfig& config,
                                             const std::string& logSource,
                                             const std::optional<std::string>& originFlowId = std::nullopt,
                                             const std::optional<std::string>& originScriptId = std::nullopt,
                                             bool writeCommandLog = true,
                                             ConversionCheck* conversionCheck = nullptr,
                                             const std::vector<std::string>& readPast = {});

    // The older IMPORT EXCEL INTO <t> FROM '<file>' SHEET '<s>' form: names and types from the
    // sheet's header and first rows, then the import above (always logged).
    static int64_t importExcelPseudoSqlToDuckDb(DuckDbManager& manager, const std::string& filePath, int ignoreRows,
                                                const std::string& logSource,
                                                const std::optional<std::string>& originFlowId,
                                                const std::optional<std::string>& originScriptId,
                                                const std::string& sheetName, const std::string& tableName,
                                                bool header);
};

}  // namespace fernhollow
