#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sql_generators/csv_import_sql.h"

namespace fernhollow {

class DuckDbManager;

// A wizard's CSV import into the open project: the columns with the preview's samples of each
// (samples[i] for columns[i]), and how the file is read.
struct CsvTableImport {
    std::vector<CsvColumnImportSpec> columns;
    std::vector<std::vector<std::string>> samples;
    std::string delimiter;
    std::string path;
    int ignoreRows = 0;
    std::string table;
    std::optional<std::string> encoding;
};

// Runs the import as the logged command "csv_import". The statement whose reader types the
// numeric columns runs first when there is one; when the reader cannot convert a cell (one
// further down the file that is no plain number), the text-cast statement runs, which gives the
// same table and reads such a cell as NULL; the failed attempt keeps its error row in the command
// log. Any other failure is thrown as it is, and a Stop never starts the second statement.
void runCsvTableImport(DuckDbManager& manager, const CsvTableImport& import);

}  // namespace fernhollow
