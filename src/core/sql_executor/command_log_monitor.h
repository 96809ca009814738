#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

class DuckDbManager;

// Follows a tracked run through the command log: each finished row of the run's flow moves the
// status of the task it belongs to. A row's step id names its task exactly (Task1 is never
// Task10); of several tasks with that name the one that started last owns it; each row counts
// once. A row never marks any other task, so tasks that did not run are never completed.
class CommandLogMonitor {
public:
    using SetStatus = std::function<void(AnalyticsTask&, TaskStatus)>;

    CommandLogMonitor(DuckDbManager& manager, std::vector<AnalyticsTask*> tasks, std::optional<std::string> flowId,
                      SetStatus setStatus);

    // Reads the database clock; rows from then on belong to this run.
    void start();
    void stop();
    bool isMonitoring() const { return monitoring_; }
    // The run loop tells which task it starts, so rows of same-named tasks go to the right one.
    void noteTaskStarted(const AnalyticsTask& task);
    // One poll; errors are traced and ignored.
    void poll();
    // A poll when a second has passed since the start or the last poll, as a timer would make it: each
    // poll has the finished log rows written first, a commit that a run of quick tasks need not make
    // after every task.
    void pollIfDue();

private:
    AnalyticsTask* ownerOf(const std::string& stepId) const;

    DuckDbManager& manager_;
    std::vector<AnalyticsTask*> tasks_;
    std::optional<std::string> flowId_;
    SetStatus setStatus_;
    std::optional<std::string> startTime_;  // TIMESTAMP literal text
    std::set<int64_t> appliedLogIds_;
    std::vector<const AnalyticsTask*> started_;
    bool monitoring_ = false;
    std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace fernhollow
