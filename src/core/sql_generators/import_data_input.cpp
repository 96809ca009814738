/*
 * Sorts a task's inputData into its possible forms and fills in the CSV settings when it names a
 * CSV file. The plain path has to be tested last, since any text would pass for one. A result
 * without csvPath keeps the default settings.
 */
#include "core/sql_generators/import_data_input.h"

#include <array>

#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

ImportDataInput parseImportDataInput(const std::string& inputData) {
    static const std::array<const char*, 6> wizardCodes = {"PRINT_REPORT", "EXCEL", "REST_API", "JSON",
                                                           "GOOGLE_SHEETS", "ODBC"};
    ImportDataInput result;
    if (inputData.empty()) return result;
    for (const char* code : wizardCodes) {
        if (inputData == code) return result;
    }
    if (decodeParquetImportTaskInputData(inputData)) return result;
    if (gentext::startsWith(inputData, "CSV|")) {
        if (auto decoded = decodeCsvImportTaskInputData(inputData)) {
            result.csvPath = decoded->path;
            result.delimiter = decoded->delimiter;
            result.linesToSkip = decoded->ignoreRows;
            result.header = decoded->header;
            result.shape = decoded->shape;
        }
        // Returns even when decoding failed, as falling through would take the encoded text for a
        // file name.
        return result;
    }
    result.csvPath = inputData;
    return result;
}

}  // namespace fernhollow
