#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/import_data_input.h"

namespace fernhollow {

// A header name without the spaces around it, also no-break ones (a spreadsheet's padding), and
// without a byte-order mark before it.
std::string trimmedHeaderName(const std::string& text);
// "Column <n>": the name the wizard gives a blank header cell.
bool isCsvBlankHeaderName(const std::string& name);
// The column names the wizard gives a CSV header: each cell trimmed, a blank one "Column <n>".
std::vector<std::string> csvWizardColumnNames(const std::vector<std::string>& headerCells);

// How the columns of a file now stand against the columns a task was saved with, by name: gone,
// new, renamed in place, or in another order. Empty when they match.
std::vector<std::string> csvColumnChanges(const std::vector<std::string>& saved, const std::vector<std::string>& now);

// Where each saved column stands among a source's columns now, found by its name: the same name,
// else the one not yet taken that differs only in letter case (DuckDB's names ignore case); -1 for
// a saved column not found.
std::vector<std::ptrdiff_t> columnPlacesByName(const std::vector<std::string>& saved, const std::vector<std::string>& now);

// The columns of a CSV file's head (`lines`, read past `skip` lines ignored) as the wizard finds
// them: the cells of its first line, and a blank one for each place a record further down reaches
// past it, as the wizard gives such a record columns of their own. Empty for a head without lines.
std::vector<std::string> csvHeadColumnCells(const std::vector<std::string>& lines, std::size_t skip,
                                            const std::string& delimiter, char quote);

// How a source's columns stand against those a task reads (`saved`, by the source's own header
// text, "" for a blank one) and, when the task keeps it, every column its wizard saw (`seen`).
// `places`: per saved column its column now, found by name (columnPlacesByName), -1 when gone.
// `changes`: what stops a run, a saved column gone or renamed ("missing ...", "new ..." for the
// columns not seen, ""X" is now "Y""); empty when every saved column was found, however they
// moved. `added`: the columns not seen, which a run reads past with a warning (none without
// `seen`: a task that did not keep them says nothing of columns it does not list). A blank header
// is told as the wizard names it, "Column <n>". A column gone is taken for renamed when the source
// has as many columns as before (`savedWidth`, else one per saved column) and the one in its place
// (`savedPlaces`, else its own) is one the task never knew: neither seen nor among `readPast`, the
// columns its earlier runs read past (as `added` names them). Such a column came beside the others
// before this one went; its place taken is no rename.
struct SourceColumnCheck {
    std::vector<std::ptrdiff_t> places;
    std::vector<std::string> changes;
    std::vector<std::string> added;
};
SourceColumnCheck checkSourceColumns(const std::vector<std::string>& saved,
                                     const std::optional<std::vector<std::string>>& seen,
                                     const std::vector<std::string>& now,
                                     const std::vector<std::size_t>& savedPlaces = {}, std::size_t savedWidth = 0,
                                     const std::vector<std::string>& readPast = {});

// The warning of a run that read past columns its task was not set up with: "New columns in
// <source>, not imported: "Region", "Note"." (", imported: " for those a reader of every column
// took in). `unnamed`: columns without a header, told as given after the named ones
// ("column E from row 60"). Empty without columns.
std::string newColumnsNote(const std::string& source, const std::vector<std::string>& added, bool imported = false,
                           const std::vector<std::string>& unnamed = {});

// The application's message for a source whose columns changed since its task was saved:
// "The columns of <source> no longer match the import settings: <details>. The table "<table>"
// was kept as it was. Open the Import Data task to review its columns."
// A replayed import has no task: its message says to import the file again instead.
constexpr const char* kImportTaskAdvice = "Open the Import Data task to review its columns.";
constexpr const char* kImportAgainAdvice = "Import the file again to review its columns.";
std::string importColumnsChangedMessage(const std::string& source, const std::string& details,
                                        const std::string& tableName, const char* advice = kImportTaskAdvice);
// Such a message as an import under `logSource` gives it: outside a flow's run (a wizard's own
// import, a replay) there is no task to open, and it says to import the file again.
std::string importColumnsChangedMessageFor(const std::string& message, const std::string& logSource);

// The names of the header line (`line` of `head`) that a chosen UTF-8 read from bytes that are not
// (head.invalidText): they hold U+FFFD where the file has other characters, and an import would
// name its columns so. Trimmed, in the header's order; empty when the header reads as written.
std::vector<std::string> csvHeaderNamesNotInItsEncoding(const CsvFileHead& head, std::size_t line,
                                                        const std::string& delimiter, char quote);
// The refusal of such names: "2 column names hold bytes that are not UTF-8, shown as \uFFFD ("A",
// "B"): nothing was imported. Choose the file's encoding." The wizard's, which shows its file; a
// run's or a replay's names the file (`source`) and says the table (`tableName`) was kept, then
// what to do (`advice`).
std::string csvHeaderEncodingRefusal(const std::vector<std::string>& names, const std::string& source = "",
                                     const std::string& tableName = "", const std::string& advice = "");
constexpr const char* kCsvTaskEncodingAdvice = "Choose the file's encoding in the Import Data task.";
constexpr const char* kCsvReplayEncodingAdvice = "Import the file again and choose its encoding.";

// How a CSV file's header stands against an Import Data task's saved fields (ignored ones included,
// as they hold the file's places), each found by its header text (checkSourceColumns; a field named
// "Column <n>" is a blank header cell when the header has no cell of that text). `places`: per saved
// field its column in the file, and `width` the file's columns, for a file read by place (always
// without a header); empty for a file whose head cannot be read (the reader reports it).
// `message`: a file the task cannot read as saved (a field gone or renamed; without a header
// another number of columns; a header a chosen UTF-8 reads with U+FFFD), naming the file and the columns. `added`: the header's columns the wizard did not see (a task whose fields hold the
// file's columns, as the wizard saves them (fieldsListEveryColumnSeen); any other lists what it
// reads and no more, whatever its places). `readPast`: the columns the task's last run read past
// (its stored `added`), none of which is a saved field renamed.
struct CsvSourceShape {
    std::vector<std::ptrdiff_t> places;
    std::size_t width = 0;
    std::vector<std::string> added;
    std::optional<std::string> message;
};
CsvSourceShape csvSourceShape(const std::string& path, const ImportDataInput& csv, const std::vector<AclField>& saved,
                              const std::string& tableName, const std::vector<std::string>& readPast = {});

// Whether fields are every column a wizard saw (CSV, Parquet): in their places 1..n, each carrying
// the source's width n (sourceWidth). A list written by hand or by an older build, placed 1..n too,
// may name only some of its file's columns, and tells nothing of the others.
bool fieldsListEveryColumnSeen(const std::vector<AclField>& fields);

}  // namespace fernhollow
