#pragma once

namespace fernhollow {

// An import builds its table aside under a name that starts with this and puts it in the target's
// place only once every row is in. A process killed before that leaves the table aside behind; the
// next open of the project drops it (DuckDB's lock on the file says no import is under way then).
inline constexpr const char* kImportAsideTablePrefix = "__fernhollow_import_";

}  // namespace fernhollow
