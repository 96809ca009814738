#pragma once

#include <string>

namespace fernhollow {

class DuckDbManager;

// An import builds its table aside under a name that starts with this and puts it in the target's
// place only once every row is in. A process killed before that leaves the table aside behind; the
// next open of the project drops it (DuckDB's lock on the file says no import is under way then).
inline constexpr const char* kImportAsideTablePrefix = "__fernhollow_import_";

// A fresh name for a table aside in main: the prefix, `kind` and random hexadecimal digits.
std::string importAsideTableName(const std::string& kind = "");

// In one transaction: drops main.`target` when there is one and renames main.`aside` to it.
void replaceTableWithAside(DuckDbManager& manager, const std::string& aside, const std::string& target);

}  // namespace fernhollow
