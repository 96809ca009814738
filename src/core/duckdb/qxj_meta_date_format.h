#pragma once

#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

// Short "YYYY-MM-DD HH:MM" local-time text of a qxj_meta time value (a timestamp or text); "N/A" when absent.
std::string formatQxjMetaDateTime(const DbValue& value);
std::string formatQxjMetaDateTime(const std::string& text);

}  // namespace fernhollow
