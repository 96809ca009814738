#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/db_value.h"

namespace fernhollow {

// What every SQL run returns. The task tracker fills the last two fields.
struct SqlRunResult {
    int successCount = 0;
    int errorCount = 0;
    std::vector<std::string> errors;
    // "Statement <n>" -> the rows that statement returned, in execution order.
    std::vector<std::pair<std::string, DbRows>> queryResults;
    std::optional<std::string> firstError;
    std::optional<int> failedStatementNumber;
    bool hasError = false;
    bool abortedByUser = false;
    bool stoppedOnError = false;
    std::optional<std::string> failedTaskName;
    // After a failure, the tasks left unrun in order: those fed by the failed task and the others.
    std::vector<std::string> notRunDownstreamTaskNames;
    std::vector<std::string> notRunIndependentTaskNames;
    // The failing statement was interrupted by the user's Stop (not part of the map form).
    bool statementCancelled = false;
    // The import tasks that completed with values that did not convert, in run order.
    std::vector<std::string> conversionWarningTaskNames;
    // The files the run's delimited exports wrote, where their names are known before the run.
    std::vector<std::string> writtenFiles;
    // The "WARNING: ..." lines of imports replayed from a script whose values did not all convert.
    std::vector<std::string> importWarnings;
    // Per import task that read past columns its source gained: "Task "<name>": New columns in ...".
    std::vector<std::string> newColumnWarnings;

    // Adds rows under a key, replacing an earlier entry of the same key in place.
    void putQueryResult(const std::string& key, DbRows rows);
    const DbRows* queryResult(const std::string& key) const;

    // The result as a map with the keys above; rows as lists of column -> text.
    nlohmann::ordered_json toJson() const;
};

// How a run ended, as the callers report it.
enum class RunOutcome { success, stopped, error };

RunOutcome classifyRunOutcome(const SqlRunResult& result);

}  // namespace fernhollow
