#pragma once

#include <string>
#include <vector>

#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/import_data_input.h"

namespace fernhollow {

// A date or date-time column saved without its text format (a task written elsewhere than in the
// wizard) gets one format for the whole column, decided from its values as the wizard decides it:
// from the file's head and records spread through the rest. A date column also gets the order of
// day and month its values show, and reads every layout of that order. A column is found by its
// position when it has one, else by its header. Values that do not read are the import's to tell
// (its conversion check). A file that cannot be read leaves the columns as they are.
void decideCsvColumnFormats(std::vector<CsvColumnImportSpec>& specs, const std::string& path,
                            const ImportDataInput& csv);

}  // namespace fernhollow
