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

// A CSV wizard import replayed from its logged statements (a script, a batch run):
// once `statement` has made the table from the staged text, the wizard's conversion check runs
// over that text. A loss is a warning through `warn` and a command-log row under `source`, never
// a failure; the staged text is dropped once read. Any other statement is left alone.
void checkReplayedCsvImport(DuckDbManager& manager, const std::string& statement, const std::string& source,
                            const std::function<void(const std::string&)>& warn);

}  // namespace fernhollow
