#include "core/duckdb/console_print.h"

#include <iostream>

namespace fernhollow {

void consolePrint(const std::string& line) { std::clog << line << '\n'; }

}  // namespace fernhollow
