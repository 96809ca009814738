/*
 * Turns finished command-log rows into task status changes for one run. start() takes a time from
 * the database and clears what an earlier run left, noteTaskStarted() records the order in which
 * tasks begin, and poll() reads the rows since that time, finds each row's task through ownerOf()
 * and reports the new state through the setStatus_ callback. A poll does nothing before a
 * successful start() or after stop().
 */
#include "core/sql_executor/command_log_monitor.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

CommandLogMonitor::CommandLogMonitor(DuckDbManager& manager, std::vector<AnalyticsTask*> tasks,
                                     std::optional<std::string> flowId, SetStatus setStatus)
    : manager_(manager), tasks_(std::move(tasks)), flowId_(std::move(flowId)), setStatus_(std::move(setStatus)) {}

void CommandLogMonitor::start() {
    appliedLogIds_.clear();
    started_.clear();
    try {
        // The log's ts_utc is written by the database's clock; compare with the same clock.
        auto rows = manager_.query("SELECT CAST(now() AS TIMESTAMP) AS started");
        if (!rows.empty()) startTime_ = dbValueText(rows.front().value(0));
    } catch (const std::exception& error) {
        logTrace(logText("Error checking command_log: ", error.what()));
    }
    // Without a start time the query has no lower bound, so a failed clock read leaves monitoring
    // off after a stop().
    monitoring_ = startTime_.has_value();
    lastPoll_ = std::chrono::steady_clock::now();
}

void CommandLogMonitor::stop() {
    monitoring_ = false;
    appliedLogIds_.clear();
    startTime_.reset();
}

// Keeps the address only, so the task must stay alive until the next start() clears the list.
void CommandLogMonitor::noteTaskStarted(const AnalyticsTask& task) { started_.push_back(&task); }

AnalyticsTask* CommandLogMonitor::ownerOf(const std::string& stepId) const {
    for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
        if ((*it)->name == stepId) {
            // started_ holds const pointers; the search by address yields the mutable one and
            // ignores a task outside tasks_.
            for (auto* task : tasks_) {
                if (task == *it) return task;
            }
        }
    }
    // No started task has this name, so the first match in tasks_ order is taken.
    for (auto* task : tasks_) {
        if (task->name == stepId) return task;
    }
    return nullptr;
}

void CommandLogMonitor::pollIfDue() {
    if (std::chrono::steady_clock::now() - lastPoll_ >= std::chrono::seconds(1)) poll();
}

void CommandLogMonitor::poll() {
    // Set before the early return, so a poll that does nothing also restarts the one-second wait.
    lastPoll_ = std::chrono::steady_clock::now();
    if (!monitoring_ || !startTime_ || !manager_.isOpen()) return;
    const std::string flowFilter =
        flowId_ && !flowId_->empty() ? "flow_id = '" + sql_text::escapeSingleQuotes(*flowId_) + "'"
                                     : "(flow_id IS NULL OR flow_id = '')";
    try {
        const auto rows = manager_.query(
            "SELECT log_id, step_id, status, error_message FROM qxj_meta.command_log WHERE " + flowFilter +
            " AND step_id IS NOT NULL AND status IN ('success', 'error') AND ts_utc >= TIMESTAMP '" + *startTime_ +
            "' ORDER BY ts_utc ASC, log_id ASC");
        for (const auto& row : rows) {
            const std::string stepId = dbValueText(row.get("step_id"));
            if (stepId.empty()) continue;
            auto logId = dbValueInteger(row.get("log_id"));
            // Each poll reads all rows since the start again; insert() reports false for an id
            // already handled.
            if (!logId || !appliedLogIds_.insert(*logId).second) continue;
            AnalyticsTask* task = ownerOf(stepId);
            if (!task) continue;
            const std::string status = dbValueText(row.get("status"));
            if (status == "success") {
                // A task the run has marked already is left alone: a late poll re-sends no states.
                if (task->status != TaskStatus::failed && task->status != TaskStatus::completed)
                    setStatus_(*task, TaskStatus::completed);
            } else {
                // An error also overrides a completed state: success then error for one task ends
                // as failed, and so does error then success.
                setStatus_(*task, TaskStatus::failed);
                for (auto* other : tasks_) {
                    if (other != task && other->status == TaskStatus::inProgress) setStatus_(*other, TaskStatus::notProcessed);
                }
            }
        }
    } catch (const std::exception& error) {
        logTrace(logText("Error checking command_log: ", error.what()));
    }
}

}  // namespace fernhollow
