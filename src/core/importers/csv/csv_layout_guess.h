#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/csv/csv_import_preview_model.h"

namespace fernhollow {

// How a file's first lines look laid out: the separator, the lines to ignore (title lines above
// the header), and whether the first record after them names the columns.
struct CsvLayoutGuess {
    std::optional<CsvSeparator> separator;  // none without lines
    int ignoreLines = 0;
    bool header = true;
    // Why the first record was taken for data, where its form settles it (firstRowNamelessReason).
    std::optional<std::string> headerReason;
};

// The guess for `lines` (a file's head) from line `skip` on, the user's own lines to ignore. Up
// to five lines of at most one value above the first line of more are a title, and ignored. The first record is data, not a header, when a cell of it reads as the type
// the records below give its column (a number, a date) and none of it reads otherwise.
CsvLayoutGuess guessCsvLayout(const std::vector<std::string>& lines, std::size_t skip, char quote = '"');

}  // namespace fernhollow
