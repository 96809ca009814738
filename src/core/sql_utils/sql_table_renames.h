#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fernhollow {

// SQL text with the tables it names pointed at their new names (`renames`: lower-case old name ->
// new name; names are compared ignoring case, as the database does). Only a name in a table's place
// changes: after FROM, JOIN, INTO, UPDATE, TABLE, COPY, DESCRIBE or SUMMARIZE, after a comma of a
// FROM list, with or without "main." before it, and a table name that qualifies a column
// ("ledger.amount"). String literals, comments, longer identifiers, function calls and columns keep
// their text. A bare name stays bare where the new name allows it; a quoted one stays quoted.
std::string renameSqlTables(std::string_view sql, const std::map<std::string, std::string>& renames);

}  // namespace fernhollow
