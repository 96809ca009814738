#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

class DuckDbManager;

// After a flow's script: each Parquet Import Data task of `ran` whose import `imported` says
// completed, and whose fields convert a column to a number, date or date-time, gets the
// conversion check over the file's own values; a loss is a warning through `warn`, a command-log
// row under `source` and the task's conversionWarning, never a failure.
void checkParquetImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& ran,
                             const std::function<bool(const AnalyticsTask&)>& imported, const std::string& source,
                             const std::function<void(const std::string&)>& warn);

}  // namespace fernhollow
