#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

class DuckDbManager;

// After a flow's script: each CSV Import Data task of `order` whose lost cells were set aside (its
// import ran) gets the conversion check over them; a loss is a warning through `warn`, noted on
// the command-log row of the statement that made the table under `source`, and the task's
// conversionWarning, never a failure. The cells set
// aside are dropped either way.
void checkCsvImportTasks(DuckDbManager& manager, const std::vector<AnalyticsTask*>& order, const std::string& source,
                         const std::function<void(const std::string&)>& warn);

// A CSV wizard import replayed from its logged statements (a script, a batch run):
// once `statement` has set aside the cells the casts lost (or, logged by an earlier version, made
// the table from the staged text), the wizard's conversion check runs over them. A loss is a
// warning through `warn`, noted on the row that made the table under `source`, never a failure; what it read is dropped then. Any other statement is left alone.
// A staged CSV read replayed from a log that holds no finishing statements (a flow's import, whose
// statements after the read leave no row): its side columns are set aside, checked as the wizard
// checks them and dropped right after it, so the table is the one the import made. A loss is a
// warning through `warn`. True when `statement` was such a read.
bool finishReplayedCsvRead(DuckDbManager& manager, const std::string& statement, const std::string& source,
                           const std::function<void(const std::string&)>& warn);
// A finishing statement whose import was finished already (finishReplayedCsvRead): its table has
// no side columns left.
bool csvImportAlreadyFinished(DuckDbManager& manager, const std::string& statement);

void checkReplayedCsvImport(DuckDbManager& manager, const std::string& statement, const std::string& source,
                            const std::function<void(const std::string&)>& warn);

}  // namespace fernhollow
