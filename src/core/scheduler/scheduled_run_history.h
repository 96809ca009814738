#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// Where the scheduler keeps its per-user files: the run history (XDG state folder) and the log-on
// entries of the desktop session (XDG autostart folder). Tests point both at folders of their own.
struct SchedulerFiles {
    std::filesystem::path historyFile;
    std::filesystem::path autostartFolder;
    // $XDG_STATE_HOME/fernhollow/scheduled_runs.json (else ~/.local/state/...) and
    // $XDG_CONFIG_HOME/autostart (else ~/.config/autostart).
    static SchedulerFiles forUser();
};

// The last run of one scheduled task, as its run wrapper recorded it.
struct ScheduledRunRecord {
    std::optional<ScheduleClockTime> startedAt;
    std::optional<ScheduleClockTime> endedAt;
    std::optional<int> exitCode;  // none while the run is still going (or when it was killed)
    std::string failure;          // the run's first error line from its log, when it failed
};

// The run history file: a JSON object of task ids to their last run. Every change locks the file,
// reads it, and replaces it whole, so wrappers of several tasks that start in the same minute
// keep each other's records.
class ScheduledRunHistory {
public:
    explicit ScheduledRunHistory(std::filesystem::path file) : file_(std::move(file)) {}

    std::optional<ScheduledRunRecord> find(const std::string& taskId) const;
    void recordStart(const std::string& taskId, const ScheduleClockTime& at);
    void recordEnd(const std::string& taskId, const ScheduleClockTime& at, int exitCode,
                   const std::string& failure = {});
    void forget(const std::string& taskId);

    const std::filesystem::path& file() const { return file_; }

private:
    template <class Change>
    void update(Change change);

    std::filesystem::path file_;
};

}  // namespace fernhollow
