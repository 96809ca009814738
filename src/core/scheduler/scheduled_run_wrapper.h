#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/scheduler/scheduled_run_history.h"
#include "core/scheduler/scheduler_service.h"

namespace fernhollow {

// What cron (or the log-on entry) starts: `fernhollow --scheduled-run <task id>`. It finds its task
// in the crontab, runs it only when the schedule says so (cron cannot say start dates, years,
// repeats across midnight or the end of a repetition), starts the batch run of the task's flow or
// script without a shell, and records the run's start, end and exit code in the run history.
class ScheduledRunWrapper {
public:
    static constexpr const char* kOption = "--scheduled-run";
    // Exit codes of the wrapper itself; a run that started ends with the batch run's code.
    static constexpr int kTaskNotFound = 4;
    static constexpr int kTaskUnreadable = 2;
    static constexpr int kCouldNotStart = 127;

    ScheduledRunWrapper(CrontabProcess& crontab, ScheduledRunHistory& history, std::string batchExecutable,
                        ScheduleClockTime (*clock)() = &ScheduleClockTime::now)
        : crontab_(crontab), history_(history), executable_(std::move(batchExecutable)), clock_(clock) {}

    int run(const std::string& taskId, std::ostream& console);
    // A wrapper started from a terminal says when its task is not due; one started by cron keeps
    // quiet about the minutes it was woken for nothing.
    void setInteractive(bool interactive) { interactive_ = interactive; }

    // Starts `executable` with `arguments` (no shell), waits, and gives its exit code; 128 + the
    // signal when it was killed; kCouldNotStart when it could not be started.
    static int runProgram(const std::string& executable, const std::vector<std::string>& arguments);

private:
    CrontabProcess& crontab_;
    ScheduledRunHistory& history_;
    std::string executable_;
    ScheduleClockTime (*clock_)();
    bool interactive_ = false;
};

}  // namespace fernhollow
