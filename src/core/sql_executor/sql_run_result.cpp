/*
 * Stores the rows of a run under statement keys, turns the result into JSON and sorts it into
 * stopped, error or success.
 */
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

// A linear search over a vector keeps execution order; a replaced entry holds its old position.
void SqlRunResult::putQueryResult(const std::string& key, DbRows rows) {
    for (auto& entry : queryResults) {
        if (entry.first == key) {
            entry.second = std::move(rows);
            return;
        }
    }
    queryResults.emplace_back(key, std::move(rows));
}

// Null means that the key is absent; a statement that returned no rows can still have an entry.
// The pointer may dangle once putQueryResult adds an entry.
const DbRows* SqlRunResult::queryResult(const std::string& key) const {
    for (const auto& entry : queryResults) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

namespace {

nlohmann::ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}

}  // namespace

nlohmann::ordered_json SqlRunResult::toJson() const {
    nlohmann::ordered_json rowsByStatement = nlohmann::ordered_json::object();
    for (const auto& [key, rows] : queryResults) {
        auto list = nlohmann::ordered_json::array();
        for (const auto& row : rows) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (std::size_t i = 0; i < row.size(); ++i) {
                // NULL stays a JSON null and other values become text, so 42 is written as "42".
                // If two columns share a name, the later value wins.
                object[row.columnName(i)] =
                    isNull(row.value(i)) ? nlohmann::ordered_json() : nlohmann::ordered_json(dbValueText(row.value(i)));
            }
            list.push_back(std::move(object));
        }
        rowsByStatement[key] = std::move(list);
    }
    nlohmann::ordered_json json;
    json["successCount"] = successCount;
    json["errorCount"] = errorCount;
    json["errors"] = errors;
    json["queryResults"] = std::move(rowsByStatement);
    json["firstError"] = optionalText(firstError);
    json["failedStatementNumber"] = failedStatementNumber ? nlohmann::ordered_json(*failedStatementNumber) : nullptr;
    json["hasError"] = hasError;
    json["abortedByUser"] = abortedByUser;
    json["stoppedOnError"] = stoppedOnError;
    json["failedTaskName"] = optionalText(failedTaskName);
    return json;
}

RunOutcome classifyRunOutcome(const SqlRunResult& result) {
    // Tested first because an interrupted run also carries hasError and would otherwise be
    // reported as an error.
    if (result.abortedByUser) return RunOutcome::stopped;
    if (result.hasError || result.errorCount > 0) return RunOutcome::error;
    return RunOutcome::success;
}

}  // namespace fernhollow
