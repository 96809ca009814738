#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/csv/csv_whole_file_check.h"
#include "core/importers/json_import_config.h"

namespace fernhollow {

class DuckDbManager;

// Carries out a JSON import: the records at the saved path, one row per record, written through
// DuckDB's appender into a table built aside that replaces `config.tableName` only when every
// record is in. Provenance (with the flow id of a flow run) and, when asked, the command-log row
// follow success only; their failures are printed warnings. `conversionCheck`, when given,
// receives the values that did not convert to their column's type.
class JsonDuckDbImporter {
public:
    static int64_t importJsonConfigToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                            const std::string& logSource = "json_import", bool writeCommandLog = true,
                                            const std::optional<std::string>& originFlowId = std::nullopt,
                                            ConversionCheck* conversionCheck = nullptr);

    // The table writer on decoded records (also for the REST API importer). Steps run after the
    // last row: provenance, then the log step when writeCommandLog is set.
    static int64_t importJsonArrayToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                           const nlohmann::ordered_json& records,
                                           const std::function<void(int64_t rows)>& logStep,
                                           const std::function<void()>& provenanceStep, bool writeCommandLog,
                                           ConversionCheck* conversionCheck = nullptr);

    // Every record read against the configuration's column types as the table writer types
    // them, before anything is made: the columns that would lose values, round them or cut a
    // code's leading zero, with how many, the first (its row counted from 1 as the conversion
    // report counts rows) and the choice that keeps every value (position: the configuration's
    // column, 1-based). Touches no database.
    static std::vector<CsvColumnContradiction> checkRecordsAgainstColumns(const JsonImportConfig& config,
                                                                          const nlohmann::ordered_json& records);
    // The same over a document's text as the wizard read it (JSON lines too), the records at
    // config.recordsPath; none when the text is no JSON or the path leads to no array, which the
    // import itself then reports.
    static std::vector<CsvColumnContradiction> checkTextAgainstColumns(const JsonImportConfig& config,
                                                                       const std::string& text);
};

}  // namespace fernhollow
