#include "core/importers/csv/csv_table_import.h"

#include <string_view>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/sql_generators/csv_reader_file.h"

namespace fernhollow {

namespace {

constexpr const char* kLogSource = "csv_import";
// The file's text as read, kept beside the typed table until the conversion check has read it.
constexpr const char* kCsvImportStageTable = "temp.fh_csv_import_stage";

// DuckDB's reader could not type a cell: the one failure the text-cast statement does not share.
bool isReaderConversionError(const std::exception& error) {
    return std::string_view(error.what()).find("Conversion Error") != std::string_view::npos;
}

}  // namespace

ConversionCheck runCsvTableImport(DuckDbManager& manager, const CsvTableImport& import) {
    const CsvReaderFile file = csvFileForReader(import.path);
    const auto build = [&](bool readerTypesNumbers) {
        return buildCsvStagedImportSql(import.columns, import.samples, import.delimiter, file.path, import.ignoreRows,
                                       import.table, std::nullopt, kCsvImportStageTable, readerTypesNumbers,
                                       import.header);
    };
    struct StageDropper {
        DuckDbManager& manager;
        ~StageDropper() {
            try {
                manager.execute(std::string("DROP TABLE IF EXISTS ") + kCsvImportStageTable);
            } catch (const std::exception&) {
                // The temporary table goes with the connection anyway.
            }
        }
    } dropStage{manager};
    CsvStagedImportSql staged = build(true);
    bool done = false;
    if (staged.readerTypesNumbers) {
        try {
            manager.runLoggedCommand(kLogSource, staged.stage + ";\n" + staged.create);
            done = true;
        } catch (const std::exception& error) {
            if (isQueryCancelledError(error) || !isReaderConversionError(error)) throw;
            if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
            staged = build(false);
        }
    }
    if (!done) manager.runLoggedCommand(kLogSource, staged.stage + ";\n" + staged.create);
    return runConversionCheck(manager, kCsvImportStageTable, staged.checked);
}

}  // namespace fernhollow
