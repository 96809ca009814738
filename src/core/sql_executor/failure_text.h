#pragma once

#include <exception>
#include <string>

namespace fernhollow {

// The text form of a failure as runs report it: "DuckDbException: <m>" for the database,
// "FormatException: <m>" for malformed commands, "ExportExcelValidationException: <m>", the message
// alone for unresolved placeholders, "Exception: <m>" for anything else.
std::string failureText(const std::exception& error);

}  // namespace fernhollow
