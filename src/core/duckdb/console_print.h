#pragma once

#include <string>

namespace fernhollow {

// The gateway's diagnostic lines ("Warning: ...", "DuckDB cleanup: ..."): to standard error.
void consolePrint(const std::string& line);

}  // namespace fernhollow
