#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The text trimmed, each run of characters outside [A-Za-z0-9_] made one "_", runs of "_"
// collapsed and "_" trimmed from both ends ("" when nothing is left).
std::string identifierToken(const std::string& text);

// Table column names from headers: trimmed, runs of anything but letters and digits (of any
// script) and "_" made one "_", runs of "_"
// collapsed, "_" trimmed from both ends, "Column_<n>" for what is left empty, "c_" before a
// leading digit; a repeat becomes "<name>_<m>" for its m-th use. The JSON importer counts repeats
// without regard to case (DuckDB's own rule for names); the older Excel command form with it.
std::vector<std::string> sanitizeImportColumnNames(const std::vector<std::string>& names, bool caseSensitive = false);
// Whether that rule keeps nothing of `header` (no letter or digit: "&", "!", "--"), so that
// the column gets a made-up name "Column_<n>".
bool headerNamesNothing(const std::string& header);

}  // namespace fernhollow
