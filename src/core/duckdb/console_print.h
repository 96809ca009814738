#pragma once

#include <string>

#include "core/utils/console_log.h"

namespace fernhollow {

// The gateway's warnings and errors ("Warning: ...", "Error ..."): to standard error. Lines that
// only tell what happened go through logInfo.
void consolePrint(const std::string& line);

}  // namespace fernhollow
