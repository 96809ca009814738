#pragma once

#include <optional>
#include <string>

#include "core/sql_generators/csv_reader_file.h"

namespace fernhollow {

// An Import Data task's CSV settings as read from its inputData.
struct ImportDataInput {
    std::optional<std::string> csvPath;
    std::string delimiter = ",";
    int linesToSkip = 0;
    bool header = true;  // false: the first line is data
    CsvTextShape shape{};
};

// Blank text, a wizard code ("PRINT_REPORT", "EXCEL", "REST_API", "JSON", "GOOGLE_SHEETS", "ODBC") and a
// Parquet source give no path; "CSV|..." is decoded by decodeCsvImportTaskInputData (no path when it
// does not decode); any other text is itself the path, with "," and 0.
ImportDataInput parseImportDataInput(const std::string& inputData);

}  // namespace fernhollow
