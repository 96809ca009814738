#pragma once

#include <string>

#include "core/models/unpivot_config.h"

namespace fernhollow {

// Why an Unpivot configuration cannot be saved yet; the empty text when it can. The two new
// column names are compared without letter case: DuckDB does not tell "Month" from "month", so
// such a pair would collide when the task runs.
std::string unpivotValidationMessage(const UnpivotConfig& config);

}  // namespace fernhollow
