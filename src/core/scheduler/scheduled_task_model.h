#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// When a scheduled run starts. The member name is the stored form; the label is what screens show.
enum class QxjScheduleType { oneTime, daily, weekly, monthly, atStartup, atLogon };

struct QxjScheduleTypeInfo {
    QxjScheduleType type;
    const char* member;
    const char* label;
};
const std::vector<QxjScheduleTypeInfo>& qxjScheduleTypes();
const char* scheduleTypeMember(QxjScheduleType type);
const char* scheduleTypeLabel(QxjScheduleType type);
// The type whose member name is exactly `member`.
std::optional<QxjScheduleType> scheduleTypeFromMember(std::string_view member);

enum class QxjScheduleItemType { flow, script };
const char* scheduleItemTypeMember(QxjScheduleItemType type);  // "flow", "script"
const char* scheduleItemTypeLabel(QxjScheduleItemType type);   // "Flow", "Script"
// "flow" or "script" in any case; anything else gives none.
std::optional<QxjScheduleItemType> scheduleItemTypeFromJson(std::optional<std::string_view> text);

// A calendar date and a time of day as the user's clock shows them (no zone).
struct ScheduleDate {
    int year = 2000, month = 1, day = 1;
    bool operator==(const ScheduleDate&) const = default;
};
struct ScheduleTimeOfDay {
    int hour = 0, minute = 0;
    bool operator==(const ScheduleTimeOfDay&) const = default;
};
struct ScheduleClockTime {
    ScheduleDate date;
    ScheduleTimeOfDay time;
    int second = 0;
    bool operator==(const ScheduleClockTime&) const = default;
    // The machine's local clock now.
    static ScheduleClockTime now();
};

// Conversions between the dialog, the stored start text and the listing's timestamps.
class SchedulerLocalTime {
public:
    // "yyyy-MM-dd HH:mm"
    static std::string formatStartAt(const ScheduleDate& date, const ScheduleTimeOfDay& time);
    // "yyyy-MM-dd HH:mm", "... HH:mm:ss", "...'T'HH:mm:ss" or "...'T'HH:mm:ss.SSS"; seconds dropped.
    static std::optional<std::pair<ScheduleDate, ScheduleTimeOfDay>> parseStartAt(std::optional<std::string_view> text);
    static std::optional<ScheduleClockTime> parsePcTimestamp(std::optional<std::string_view> text);
};

// What the edit dialog saves.
struct QxjScheduledTaskDefinition {
    std::string taskName;
    std::string executable;
    std::string projectPath;
    QxjScheduleItemType itemType = QxjScheduleItemType::flow;
    std::string itemName;
    QxjScheduleType scheduleType = QxjScheduleType::daily;
    ScheduleDate startDate;
    ScheduleTimeOfDay startTime{8, 0};
    bool enabled = true;
    std::vector<int> daysOfWeek;  // 1 = Monday ... 7 = Sunday, ascending
    std::optional<int> dayOfMonth;
    std::optional<int> repeatEveryMinutes;
    std::optional<int> repeatEveryHours;
    std::optional<int> repetitionDurationHours;

    // The first message that keeps it from being saved, or none. `now` is the local clock.
    std::optional<std::string> validate(const ScheduleClockTime& now) const;
    std::string startAtLocal() const { return SchedulerLocalTime::formatStartAt(startDate, startTime); }
};

// One listed scheduled task.
struct QxjScheduledTaskInfo {
    std::string taskName;
    std::string taskPath = "\\QXJ\\";
    std::optional<std::string> taskId;  // what the run wrapper and the run history know the task by
    std::optional<std::string> projectPath;
    std::optional<QxjScheduleItemType> itemType;
    std::optional<std::string> itemName;
    std::string scheduleSummary;
    bool enabled = true;
    std::optional<ScheduleClockTime> lastRunTime;
    std::optional<ScheduleClockTime> nextRunTime;
    std::optional<int> lastRunResult;
    std::string lastRunFailure;  // why the last run failed, in its log's words; empty otherwise
    std::optional<QxjScheduleType> scheduleType;
    std::optional<std::string> startAtLocal;
    std::vector<int> daysOfWeek;
    std::optional<int> dayOfMonth;
    std::optional<int> repeatEveryMinutes;
    std::optional<int> repeatEveryHours;
    std::optional<int> repetitionDurationHours;

    // "QXJ - <name>" (a legacy root task whose name has the prefix keeps it).
    std::string displayName() const;
    // "—", "Success (0)" or "Code <n>".
    std::string lastRunResultLabel() const;
    std::optional<std::pair<ScheduleDate, ScheduleTimeOfDay>> parsedStartAt() const {
        return SchedulerLocalTime::parseStartAt(startAtLocal);
    }
};

}  // namespace fernhollow
