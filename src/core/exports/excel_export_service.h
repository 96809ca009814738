#pragma once

#include <string>
#include <vector>

#include "core/qxj/export_excel_options.h"

namespace fernhollow {

class DuckDbManager;

// Writes one table of the open project, or some of its columns, to a new one-sheet .xlsx file:
// the EXPORT TO EXCEL command. Rows stream from DuckDB into the sheet, so a table of any size
// costs one row of memory. The file appears only once it is whole: a failure leaves a file that
// was there before as it was. Validation failures throw ExportExcelValidationException.
class ExcelExportService {
public:
    // Returns the path written.
    static std::string execute(const ExportExcelOptions& options, DuckDbManager& manager);

    // The table's columns in table order (the name matched ignoring case and double quotes).
    static std::vector<std::string> orderedColumnNames(DuckDbManager& manager, const std::string& tableName);
};

}  // namespace fernhollow
