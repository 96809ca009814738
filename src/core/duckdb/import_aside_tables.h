#pragma once

#include <string>

#include <duckdb.h>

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

// Appends the first `rows` rows of `chunk` and resets it for the next ones; a refusal is thrown
// with the appender's words.
void appendChunkAside(duckdb_appender appender, duckdb_data_chunk chunk, idx_t rows);

}  // namespace fernhollow
