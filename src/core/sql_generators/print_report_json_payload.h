#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// The print-report definition as the IMPORT PRINT REPORT command carries it, and the table an
// Import Data task's report goes into.

// The definition without the top-level "formatVersion" and "sourceType" and without "toFil" and
// "toTable" in its "import" object, encoded with two-space indentation; the text unchanged when it
// is not a JSON object.
std::string printReportJsonForSqlCommand(const std::string& definition);

// The trimmed import.toTable when it is not blank; none otherwise (also for text that is not JSON).
std::optional<std::string> tableNameFromPrintReportJson(const std::optional<std::string>& definition);

// A name the user gave the task wins over the definition's table; a name that only repeats the
// task name does not. Without a table in the definition: the trimmed output name, else the task's
// automatic table name.
std::string resolvePrintReportOutputTableName(const std::string& outputTableName, const std::string& definition,
                                              const std::string& taskName);

}  // namespace fernhollow
