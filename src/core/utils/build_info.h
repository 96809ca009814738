#pragma once

#include <string>

namespace fernhollow {

// The application's version text, e.g. "1.3.1".
std::string applicationVersion();

// The version DuckDB reports for the linked library, e.g. "v1.4.4".
std::string duckDbLibraryVersion();

}  // namespace fernhollow
