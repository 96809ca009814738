#pragma once

#include <string>
#include <vector>

#include "core/importers/csv/csv_import_preview_model.h"

namespace fernhollow {

// One preview cell as the table will hold it: `text` the value's text, empty for NULL; `lost`
// when the file holds text there (`fileText`) that the import leaves empty.
struct CsvPreviewCell {
    std::string text;
    std::string fileText;
    bool lost = false;
};

// The model's preview rows as the import types them: each numeric, date and date-time column is
// cast by the import's own expression, in a throw-away in-memory DuckDB, so a number shows its
// DECIMAL, a date its DATE, and a value that will not convert shows blank. Other columns keep the
// file's text. Should DuckDB refuse the statement, the cells stay as the file has them.
std::vector<std::vector<CsvPreviewCell>> csvPreviewCells(const CsvImportPreviewModel& model,
                                                         const std::vector<std::vector<std::string>>& rows);

}  // namespace fernhollow
