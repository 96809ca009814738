#pragma once

#include <exception>
#include <string>

namespace fernhollow {

// The text form of a failure as runs report it: "DuckDbException: <m>" for the database,
// "FormatException: <m>" for malformed commands, "ExportExcelValidationException: <m>", the message
// alone for unresolved placeholders, "Exception: <m>" for anything else.
std::string failureText(const std::exception& error);

// A run's failure as a person reads it: the database's own words, without the layers the run
// wrapped them in on the way ("Exception: ", "DuckDB error: ", "DuckDbException: ", "Statement
// <n>: ", "Error executing logged command: ") and without the lines about where in the generated
// script it stopped, which a flow's user never sees ("Script ... failed at global statement ...",
// "Call stack ...", "=== DuckDB Error ===").
std::string readableRunFailure(const std::string& text);

}  // namespace fernhollow
