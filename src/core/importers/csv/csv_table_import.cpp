#include "core/importers/csv/csv_table_import.h"

#include <string_view>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {

namespace {

constexpr const char* kLogSource = "csv_import";

// DuckDB's reader could not type a cell: the one failure the text-cast statement does not share.
bool isReaderConversionError(const std::exception& error) {
    return std::string_view(error.what()).find("Conversion Error") != std::string_view::npos;
}

}  // namespace

void runCsvTableImport(DuckDbManager& manager, const CsvTableImport& import) {
    const auto typedByReader = buildCsvImportSqlTypedByReader(import.columns, import.samples, import.delimiter,
                                                             import.path, import.ignoreRows, import.table,
                                                             import.encoding);
    if (typedByReader) {
        try {
            manager.runLoggedCommand(kLogSource, *typedByReader);
            return;
        } catch (const std::exception& error) {
            if (isQueryCancelledError(error) || !isReaderConversionError(error)) throw;
            if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
        }
    }
    manager.runLoggedCommand(kLogSource, buildCreateOrReplaceTableFromCsvSql(import.columns, import.delimiter, import.path,
                                                                            import.ignoreRows, import.table,
                                                                            import.encoding));
}

}  // namespace fernhollow
