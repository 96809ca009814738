/*
 * Answers whether a schedule is due at a given minute and when it runs next. Dates become day
 * numbers counted from 1970-01-01 and times become minutes on the same scale, so all comparisons
 * are plain integer arithmetic without time zones. Both questions first look for the latest start
 * at or before now, then count repetitions from it, and nextRun falls back to the next start.
 * Startup and log-on schedules have no minute of their own and are handled before any of this.
 */
#include "core/scheduler/schedule_occurrences.h"

#include <algorithm>

namespace fernhollow {
namespace schedule_occurrences_detail {

constexpr long long kMinutesPerDay = 24 * 60;
// A monthly run on the 31st waits at most two months; a year covers every schedule with room.
constexpr long long kSearchDays = 400;

// Counts years from March so that the leap day comes last, in eras of 400 years or 146097 days.
// For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day 306 of that year; this adds
// up to 719468, and subtracting that constant gives day 0.
long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. Here mp counts months from March as 0, so 10 and 11 are January
// and February and belong to the next calendar year.
ScheduleDate civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

long long dayOf(const ScheduleDate& date) { return daysFromCivil(date.year, date.month, date.day); }

bool timed(const QxjScheduledTaskDefinition& s) {
    return s.scheduleType != QxjScheduleType::atStartup && s.scheduleType != QxjScheduleType::atLogon;
}

// Whether the schedule starts on `day` (a day number).
bool startsOn(const QxjScheduledTaskDefinition& s, long long day) {
    const long long first = dayOf(s.startDate);
    if (day < first) return false;
    const ScheduleDate date = civilFromDays(day);
    switch (s.scheduleType) {
        case QxjScheduleType::oneTime:
            return day == first;
        case QxjScheduleType::daily:
            return true;
        case QxjScheduleType::weekly:
            return std::find(s.daysOfWeek.begin(), s.daysOfWeek.end(), ScheduleOccurrences::weekday(date)) !=
                   s.daysOfWeek.end();
        case QxjScheduleType::monthly:
            // A month without that day has no start: the 31st skips April.
            return s.dayOfMonth && date.day == *s.dayOfMonth;
        case QxjScheduleType::atStartup:
        case QxjScheduleType::atLogon:
            break;
    }
    return false;
}

long long startMinute(const QxjScheduledTaskDefinition& s, long long day) {
    return day * kMinutesPerDay + s.startTime.hour * 60 + s.startTime.minute;
}

// The latest start at or before `minute`.
std::optional<long long> startAtOrBefore(const QxjScheduledTaskDefinition& s, long long minute) {
    // Rounds down for minutes before 1970 as well, where plain division would round towards zero:
    // minute -1 lies on day -1.
    const long long today = minute >= 0 ? minute / kMinutesPerDay : (minute - kMinutesPerDay + 1) / kMinutesPerDay;
    const long long first = dayOf(s.startDate);
    // Today's start may still lie ahead. At 07:00 a daily 08:00 schedule finds yesterday's start,
    // whose repetition can still be running.
    for (long long day = today; day >= std::max(first, today - kSearchDays); --day)
        if (startsOn(s, day) && startMinute(s, day) <= minute) return startMinute(s, day);
    return std::nullopt;
}

// The first start after `minute`.
std::optional<long long> startAfter(const QxjScheduledTaskDefinition& s, long long minute) {
    const long long today = minute >= 0 ? minute / kMinutesPerDay : (minute - kMinutesPerDay + 1) / kMinutesPerDay;
    const long long from = std::max(today, dayOf(s.startDate));
    for (long long day = from; day <= from + kSearchDays; ++day)
        if (startsOn(s, day) && startMinute(s, day) > minute) return startMinute(s, day);
    return std::nullopt;
}

// Where the repetition begun at `start` ends (exclusive); none when it never does.
std::optional<long long> repetitionEnd(const QxjScheduledTaskDefinition& s, long long start) {
    // The next start cuts off the repetition before it. A daily 08:00 run with a duration of 30
    // hours ends at 08:00 the next day, with 10 hours at 18:00. A one-time run without a duration
    // has no end.
    std::optional<long long> end = startAfter(s, start);
    if (s.repetitionDurationHours.value_or(0) >= 1) {
        const long long stop = start + static_cast<long long>(*s.repetitionDurationHours) * 60;
        end = end ? std::min(*end, stop) : stop;
    }
    return end;
}

}  // namespace schedule_occurrences_detail

namespace sod = schedule_occurrences_detail;

// Seconds are dropped, so every moment within a minute counts as that minute.
long long ScheduleOccurrences::minuteOf(const ScheduleClockTime& time) {
    return sod::dayOf(time.date) * sod::kMinutesPerDay + time.time.hour * 60 + time.time.minute;
}

ScheduleClockTime ScheduleOccurrences::clockOf(long long minute) {
    const long long day = minute >= 0 ? minute / sod::kMinutesPerDay : (minute - sod::kMinutesPerDay + 1) / sod::kMinutesPerDay;
    const long long rest = minute - day * sod::kMinutesPerDay;
    return {sod::civilFromDays(day), {static_cast<int>(rest / 60), static_cast<int>(rest % 60)}, 0};
}

// Gives 1 for Monday to 7 for Sunday: day 0 yields (0 + 7 + 3) % 7 + 1 = 4. The added 7 keeps the
// remainder from going negative before 1970.
int ScheduleOccurrences::weekday(const ScheduleDate& date) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((sod::dayOf(date) % 7) + 7 + 3) % 7) + 1;
}

std::optional<int> ScheduleOccurrences::repeatMinutes(const QxjScheduledTaskDefinition& s) {
    // Monthly runs carry the hidden repeat fields of the dialog but do not repeat.
    if (s.scheduleType != QxjScheduleType::oneTime && s.scheduleType != QxjScheduleType::daily &&
        s.scheduleType != QxjScheduleType::weekly)
        return std::nullopt;
    if (s.repeatEveryHours.value_or(0) >= 1) return *s.repeatEveryHours * 60;
    if (s.repeatEveryMinutes.value_or(0) >= 1) return *s.repeatEveryMinutes;
    return std::nullopt;
}

bool ScheduleOccurrences::isDue(const QxjScheduledTaskDefinition& s, const ScheduleClockTime& now) {
    // The time of day doesn't matter for these; they are due from the start date on.
    if (!sod::timed(s)) return sod::dayOf(now.date) >= sod::dayOf(s.startDate);
    const long long minute = minuteOf(now);
    const auto start = sod::startAtOrBefore(s, minute);
    if (!start) return false;
    if (*start == minute) return true;
    const auto every = repeatMinutes(s);
    // From 08:00 every 45 minutes with a duration of 2 hours, 08:45 and 09:30 are due; 10:15 fits
    // the step but lies past the end at 10:00.
    if (!every || (minute - *start) % *every != 0) return false;
    const auto end = sod::repetitionEnd(s, *start);
    return !end || minute < *end;
}

std::optional<ScheduleClockTime> ScheduleOccurrences::nextRun(const QxjScheduledTaskDefinition& s,
                                                              const ScheduleClockTime& now) {
    if (!sod::timed(s)) return std::nullopt;
    const long long minute = minuteOf(now);
    const auto every = repeatMinutes(s);
    if (const auto start = sod::startAtOrBefore(s, minute); start && every) {
        // Always later than now, even when now is itself a run: with a start at 08:00 every 45
        // minutes, both 08:45 and 08:50 give 09:30.
        const long long next = *start + ((minute - *start) / *every + 1) * *every;
        const auto end = sod::repetitionEnd(s, *start);
        // A repetition at or past the end doesn't count, and the search goes on to the next start.
        if (!end || next < *end) return clockOf(next);
    }
    if (const auto start = sod::startAfter(s, minute)) return clockOf(*start);
    return std::nullopt;
}

}  // namespace fernhollow
