/*
 * Returns the version macro's text and what DuckDB's C API reports.
 */
#include "core/utils/build_info.h"

#include <duckdb.h>

namespace fernhollow {

std::string applicationVersion() { return FERNHOLLOW_VERSION; }

std::string duckDbLibraryVersion() { return duckdb_library_version(); }

}  // namespace fernhollow
