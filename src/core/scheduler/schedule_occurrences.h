#pragma once

#include <optional>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// When a schedule runs, on the user's local clock, to the minute. cron only wakes the run wrapper at
// a superset of these minutes; the wrapper asks `isDue` and the page asks `nextRun`.
//
// Each start of the schedule (the start time on every day it names, from the start date on) begins a
// repetition when one is set: every interval, until "stop repeating after" runs out or the next start
// comes, so a repeat without an end goes on across midnight. Start-up and log-on runs have no times.
class ScheduleOccurrences {
public:
    // Minutes since 1970-01-01 00:00 of the clock's fields (seconds dropped), and back.
    static long long minuteOf(const ScheduleClockTime& time);
    static ScheduleClockTime clockOf(long long minute);
    // 1 = Monday ... 7 = Sunday.
    static int weekday(const ScheduleDate& date);

    // Whether `now`'s minute is one of the schedule's runs. Start-up and log-on runs are due from
    // their start date on.
    static bool isDue(const QxjScheduledTaskDefinition& schedule, const ScheduleClockTime& now);
    // The first run after `now`'s minute; none for start-up and log-on runs and for a finished one-time run.
    static std::optional<ScheduleClockTime> nextRun(const QxjScheduledTaskDefinition& schedule,
                                                    const ScheduleClockTime& now);
    // The repeat interval in minutes, when the schedule repeats.
    static std::optional<int> repeatMinutes(const QxjScheduledTaskDefinition& schedule);
};

}  // namespace fernhollow
