#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/sql_generators/import_data_input.h"

namespace fernhollow {

// A header name without the spaces around it, also no-break ones (a spreadsheet's padding).
std::string trimmedHeaderName(const std::string& text);
// The column names the wizard gives a CSV header: each cell trimmed, a blank one "Column <n>".
std::vector<std::string> csvWizardColumnNames(const std::vector<std::string>& headerCells);

// How the columns of a file now stand against the columns a task was saved with, by name: gone,
// new, renamed in place, or in another order. Empty when they match.
std::vector<std::string> csvColumnChanges(const std::vector<std::string>& saved, const std::vector<std::string>& now);

// Where each saved column stands among a source's columns now, found by its name: the same name,
// else the one not yet taken that differs only in letter case (DuckDB's names ignore case); -1 for
// a saved column not found.
std::vector<std::ptrdiff_t> columnPlacesByName(const std::vector<std::string>& saved, const std::vector<std::string>& now);

// What stops an import of a source read by name: a saved column gone or renamed, a column the
// source gained (a run never drops a column unsaid), told as csvColumnChanges tells them. Empty
// when the source has the saved columns, in any order and letter case, and no other.
std::vector<std::string> sourceColumnChanges(const std::vector<std::string>& saved, const std::vector<std::string>& now);

// The application's message for a source whose columns changed since its task was saved:
// "The columns of <source> no longer match the import settings: <details>. The table "<table>"
// was kept as it was. Open the Import Data task to review its columns."
// A replayed import has no task: its message says to import the file again instead.
constexpr const char* kImportTaskAdvice = "Open the Import Data task to review its columns.";
constexpr const char* kImportAgainAdvice = "Import the file again to review its columns.";
std::string importColumnsChangedMessage(const std::string& source, const std::string& details,
                                        const std::string& tableName, const char* advice = kImportTaskAdvice);

// How a CSV file's header stands against an Import Data task's saved fields (ignored ones included,
// as they hold the file's places). `samePlaces`: the header names the saved fields in their order
// (without a header: as many columns), so the file can be read by place as the wizard read it.
// `message`: a file the task cannot read as saved (sourceColumnChanges: a saved field gone from the
// header, or a column it gained; without a header: another number of columns), naming the file and
// the columns; none otherwise, also for a file that cannot be read (the reader reports it).
struct CsvSourceShape {
    bool samePlaces = false;
    std::optional<std::string> message;
};
CsvSourceShape csvSourceShape(const std::string& path, const ImportDataInput& csv, const std::vector<AclField>& saved,
                              const std::string& tableName);

}  // namespace fernhollow
