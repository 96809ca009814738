#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

class DuckDbManager;

// After a flow's script: each CSV Import Data task of `order` whose staged text is there (its
// import ran) gets the conversion check over that text; a loss is a warning through `warn` and a
// command-log row under `source` and the task's conversionWarning, never a failure. The staged
// text is dropped either way.
void checkCsvImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& order, const std::string& source,
                         const std::function<void(const std::string&)>& warn);

}  // namespace fernhollow
