#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// The fields an Import Data editor shows for a CSV file before its wizard ran: the header line
// after the ignored lines, typed from up to 99 sample rows (Numeric, Date or Character).
// A text is the message to show instead ("File does not exist: <path>", ...).
std::variant<std::vector<AclField>, std::string> detectCsvFields(const std::string& path, const std::string& delimiter,
                                                                 int linesToIgnore);

// One CSV line split at the delimiter (which may be longer than one character); double quotes
// group, two in a row inside quotes give one.
std::vector<std::string> splitCsvLine(const std::string& line, const std::string& delimiter);

}  // namespace fernhollow
