/*
 * Converts schedule types, item types and start times between their stored text and their typed
 * form, and checks a task definition before it is saved. Start times have one parser,
 * parseStartAt, which the timestamp reader builds on and which accepts what formatStartAt prints.
 * Text that does not fit gives none instead of an exception. Validation compares clock readings
 * given by the caller, so it does not read the clock itself.
 */
#include "core/scheduler/scheduled_task_model.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::trim;

bool blank(const std::string& text) { return trim(text).empty(); }

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Seconds of a wall-clock reading, counted as if it were UTC: only differences are used.
long long wallSeconds(const ScheduleClockTime& at) {
    // Going through UTC leaves out daylight-saving jumps: 01:30 to 03:30 is 7200 seconds on any
    // date.
    std::tm tm{};
    tm.tm_year = at.date.year - 1900;
    tm.tm_mon = at.date.month - 1;
    tm.tm_mday = at.date.day;
    tm.tm_hour = at.time.hour;
    tm.tm_min = at.time.minute;
    tm.tm_sec = at.second;
    return static_cast<long long>(timegm(&tm));
}

bool validDate(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index into the table.
    if (month < 1 || month > 12 || day < 1) return false;
    // Century years are leap only when divisible by 400: 29 February passes in 2000 and 2024 but
    // not in 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

const std::vector<QxjScheduleTypeInfo>& qxjScheduleTypes() {
    // The rows must stand in the order of the enum, because the two lookups below use the enum
    // value as the row index. A new type needs its row at the same position.
    static const std::vector<QxjScheduleTypeInfo> types = {
        {QxjScheduleType::oneTime, "oneTime", "One time"},
        {QxjScheduleType::daily, "daily", "Daily"},
        {QxjScheduleType::weekly, "weekly", "Weekly"},
        {QxjScheduleType::monthly, "monthly", "Monthly"},
        {QxjScheduleType::atStartup, "atStartup", "On Windows startup"},
        {QxjScheduleType::atLogon, "atLogon", "On user logon"},
    };
    return types;
}

const char* scheduleTypeMember(QxjScheduleType type) { return qxjScheduleTypes()[static_cast<size_t>(type)].member; }
const char* scheduleTypeLabel(QxjScheduleType type) { return qxjScheduleTypes()[static_cast<size_t>(type)].label; }

std::optional<QxjScheduleType> scheduleTypeFromMember(std::string_view member) {
    // The match is case-sensitive: "daily" is found, "Daily" gives none.
    for (const auto& info : qxjScheduleTypes())
        if (member == info.member) return info.type;
    return std::nullopt;
}

const char* scheduleItemTypeMember(QxjScheduleItemType type) {
    return type == QxjScheduleItemType::script ? "script" : "flow";
}
const char* scheduleItemTypeLabel(QxjScheduleItemType type) {
    return type == QxjScheduleItemType::script ? "Script" : "Flow";
}

std::optional<QxjScheduleItemType> scheduleItemTypeFromJson(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string lower = toLower(std::string(*text));
    if (lower == "flow") return QxjScheduleItemType::flow;
    if (lower == "script") return QxjScheduleItemType::script;
    return std::nullopt;
}

ScheduleClockTime ScheduleClockTime::now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0, hence the two offsets.
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min}, tm.tm_sec};
}

std::string SchedulerLocalTime::formatStartAt(const ScheduleDate& date, const ScheduleTimeOfDay& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.year, date.month, date.day, time.hour,
                  time.minute);
    return text;
}

std::optional<std::pair<ScheduleDate, ScheduleTimeOfDay>> SchedulerLocalTime::parseStartAt(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string value = trim(std::string(*text));
    if (value.empty()) return std::nullopt;
    // The accepted shapes, as digits (d) and literal characters.
    static const char* const shapes[] = {"dddd-dd-dd dd:dd", "dddd-dd-dd dd:dd:dd", "dddd-dd-ddTdd:dd:dd",
                                         "dddd-dd-ddTdd:dd:dd.ddd"};
    for (const char* shape : shapes) {
        const std::string_view s(shape);
        if (value.size() != s.size()) continue;
        bool fits = true;
        // Digits are compared by range, other characters literally. This also rules out signs and
        // blanks inside a number, so stoi below cannot fail.
        for (size_t i = 0; i < s.size() && fits; ++i)
            fits = s[i] == 'd' ? (value[i] >= '0' && value[i] <= '9') : value[i] == s[i];
        if (!fits) continue;
        const auto number = [&](size_t at, size_t length) { return std::stoi(value.substr(at, length)); };
        const ScheduleDate date{number(0, 4), number(5, 2), number(8, 2)};
        const ScheduleTimeOfDay time{number(11, 2), number(14, 2)};
        // Once a shape fits, a bad value ends the search: "2025-02-30 08:00" gives none here.
        if (!validDate(date.year, date.month, date.day) || time.hour > 23 || time.minute > 59) return std::nullopt;
        // Only the shapes longer than 16 characters have seconds at position 17. They are checked
        // although the result drops them, so "2025-03-01 08:05:60" is refused.
        if (s.size() > 16 && number(17, 2) > 59) return std::nullopt;
        return std::make_pair(date, time);
    }
    return std::nullopt;
}

std::optional<ScheduleClockTime> SchedulerLocalTime::parsePcTimestamp(std::optional<std::string_view> text) {
    const auto parsed = parseStartAt(text);
    if (!parsed) return std::nullopt;
    // The seconds are zero even when the text names them: "2025-03-01T08:05:42" becomes 08:05:00.
    return ScheduleClockTime{parsed->first, parsed->second, 0};
}

// The checks run in order and the first failure wins, so an empty path is reported as a missing
// selection before the file system is asked.
std::optional<std::string> QxjScheduledTaskDefinition::validate(const ScheduleClockTime& now) const {
    if (blank(taskName)) return "Enter a task name.";
    if (blank(executable)) return "QXJ executable path is required.";
    if (blank(projectPath)) return "Select a QXJ project (.qxj).";
    if (!endsWith(toLower(projectPath), ".qxj")) return "Project path must be a .qxj file.";
    std::error_code error;
    // With an error code, a path that cannot be examined is reported as not found instead of
    // throwing.
    if (!std::filesystem::exists(projectPath, error)) return "Project file not found: " + projectPath;
    if (blank(itemName)) return std::string("Select a ") + scheduleItemTypeMember(itemType) + ".";
    if (scheduleType == QxjScheduleType::weekly && daysOfWeek.empty()) return "Select at least one day of the week.";
    if (scheduleType == QxjScheduleType::monthly && (!dayOfMonth || *dayOfMonth < 1 || *dayOfMonth > 31))
        return "Enter a valid day of the month (1\u201331).";
    // The start has no seconds, so a minute of slack keeps the current minute valid. For a start
    // at 10:00, saving at 10:00:45 or 10:01:00 passes, while 10:01:01 is refused.
    if (scheduleType == QxjScheduleType::oneTime && wallSeconds({startDate, startTime, 0}) < wallSeconds(now) - 60)
        return "One-time schedule must be in the future.";
    return std::nullopt;
}

std::string QxjScheduledTaskInfo::displayName() const {
    static const std::string prefix = "QXJ - ";
    if (taskPath != "\\QXJ\\" && taskName.rfind(prefix, 0) == 0) return taskName;
    return prefix + taskName;
}

std::string QxjScheduledTaskInfo::lastRunResultLabel() const {
    // No result is kept apart from result 0, which means success.
    if (!lastRunResult) return "\u2014";
    if (*lastRunResult == 0) return "Success (0)";
    return "Code " + std::to_string(*lastRunResult);
}

}  // namespace fernhollow
