/*
 * Translates scheduled tasks to crontab lines and back. A schedule first becomes cron fields,
 * formatLine joins these with the command and a JSON tag, and parseLine undoes it step by step, so
 * a change to the layout of one has to be matched in the other. The functions on a whole crontab
 * split it into lines, use parseLine to tell our tasks from foreign lines, and join the result
 * again. Nothing here reads or writes the real crontab; text comes in and text goes out.
 */
#include "core/scheduler/crontab_lines.h"

#include <algorithm>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/scheduler/schedule_occurrences.h"
#include "core/scheduler/scheduler_service.h"

namespace fernhollow {
namespace {

std::string join(const std::vector<int>& values) {
    std::string text;
    for (int value : values) {
        if (!text.empty()) text += ',';
        text += std::to_string(value);
    }
    return text;
}

// cron turns an unescaped "%" into a line break; "\%" reads back as "%".
std::string escapePercent(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%') out += '\\';
        out += c;
    }
    return out;
}

std::string unescapePercent(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the backslash is dropped; the next pass appends the "%". A text that held "\%"
        // before escaping was written as "\\%" and comes back as "\%".
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '%') continue;
        out += text[i];
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Each line gets a line break, also a last one that came without it, since cron wants the final
// line ended.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Folder and name together identify a task, compared exactly; the id plays no part.
bool sameTask(const CrontabTaskLine& line, const std::string& name, const std::string& path) {
    return line.taskName == name && line.taskPath == path;
}

}  // namespace

std::string CrontabLines::scheduleFields(const QxjScheduledTaskDefinition& d) {
    const std::string minute = std::to_string(d.startTime.minute);
    const std::string hour = std::to_string(d.startTime.hour);
    // Both checks come before the repeat branch, so a repeating weekly schedule without days is
    // refused as well.
    if (d.scheduleType == QxjScheduleType::weekly && d.daysOfWeek.empty())
        throw QxjSchedulerException("Weekly schedule requires daysOfWeek");
    if (d.scheduleType == QxjScheduleType::monthly && (!d.dayOfMonth || *d.dayOfMonth < 1 || *d.dayOfMonth > 31))
        throw QxjSchedulerException("Invalid dayOfMonth");
    if (const auto every = ScheduleOccurrences::repeatMinutes(d)) {
        // A repetition may cross midnight and other days: wake on every hour at the minutes it can reach.
        const int step = std::gcd(*every, 60);
        // Repeats move the minute of the hour by multiples of this step. A start at minute 5
        // repeating every 45 minutes gives step 15 and "5,20,35,50"; every 120 minutes gives step
        // 60 and minute 5 alone. With step 1 every minute can be reached.
        if (step == 1) return "* * * * *";
        std::vector<int> at;
        for (int m = d.startTime.minute % step; m < 60; m += step) at.push_back(m);
        return join(at) + " * * * *";
    }
    switch (d.scheduleType) {
        case QxjScheduleType::daily:
            return minute + " " + hour + " * * *";
        case QxjScheduleType::weekly: {
            std::vector<int> days;  // cron counts Sunday as 0
            for (int day : d.daysOfWeek) days.push_back(day % 7);
            std::sort(days.begin(), days.end());
            // unique() drops only neighbouring duplicates, hence the sort before it: days 7, 1, 7
            // become 0, 1, 0, then 0, 0, 1, and end as "0,1".
            days.erase(std::unique(days.begin(), days.end()), days.end());
            return minute + " " + hour + " * * " + join(days);
        }
        case QxjScheduleType::monthly:
            return minute + " " + hour + " " + std::to_string(*d.dayOfMonth) + " * *";
        case QxjScheduleType::oneTime:
            // cron has no year: the wrapper runs it in the start year only.
            return minute + " " + hour + " " + std::to_string(d.startDate.day) + " " + std::to_string(d.startDate.month) +
                   " *";
        case QxjScheduleType::atStartup:
            return "@reboot";
        case QxjScheduleType::atLogon:
            break;
    }
    return kLogonSchedule;
}

std::string CrontabLines::summary(const std::string& schedule) { return "cron: " + schedule; }

std::string CrontabLines::formatLine(const CrontabTaskLine& line) {
    nlohmann::ordered_json tag = {{"taskPath", line.taskPath}, {"taskName", line.taskName}};
    // An empty id is left out of the tag, and parseLine reads a missing id back as empty.
    if (!line.id.empty()) tag["id"] = line.id;
    tag["description"] = line.description;
    // Command and tag are escaped together, because cron treats a "%" inside the trailing comment
    // like any other.
    std::string text = line.schedule + " " + escapePercent(line.command + " " + kTag + tag.dump());
    if (line.schedule == kLogonSchedule) text = kLogon + text;
    // The disabled mark goes outside the log-on mark; parseLine strips them in that order.
    return line.enabled ? text : kDisabled + text;
}

std::optional<CrontabTaskLine> CrontabLines::parseLine(const std::string& raw) {
    CrontabTaskLine line;
    std::string text = raw;
    if (text.rfind(kDisabled, 0) == 0) {
        line.enabled = false;
        text = text.substr(std::string(kDisabled).size());
    }
    const bool logon = text.rfind(kLogon, 0) == 0;
    if (logon) text = text.substr(std::string(kLogon).size());
    // With our marks gone, a leading "#" means an ordinary comment.
    if (text.empty() || text[0] == '#') return std::nullopt;
    // The last tag in the line counts, so the same text inside the command doesn't cut it short.
    const size_t tagAt = text.rfind(std::string(" ") + kTag);
    if (tagAt == std::string::npos) return std::nullopt;
    try {
        // Broken JSON and fields of the wrong type both throw and make the line a foreign one;
        // absent fields take their defaults.
        const auto tag = nlohmann::json::parse(unescapePercent(text.substr(tagAt + 1 + std::string(kTag).size())));
        if (!tag.is_object()) return std::nullopt;
        line.taskPath = tag.value("taskPath", std::string(QxjSchedulerService::kTaskPath));
        line.taskName = tag.value("taskName", std::string());
        line.description = tag.value("description", std::string());
        line.id = tag.value("id", std::string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::string body = text.substr(0, tagAt);
    // "@reboot" is one field; the time fields are five.
    size_t at = 0;
    const int fields = body.rfind('@', 0) == 0 ? 1 : 5;
    // Stops at the space behind the last schedule field. In "30 8 * * 1 run" that is position 10,
    // so the schedule is "30 8 * * 1" and the command starts at 11. Fields must be parted by
    // single spaces, as formatLine writes them.
    for (int i = 0; i < fields; ++i) {
        at = body.find(' ', at);
        if (at == std::string::npos) return std::nullopt;
        if (i + 1 < fields) ++at;
    }
    line.schedule = body.substr(0, at);
    // The log-on mark and "@logon" are valid only together; a line with just one of them isn't
    // ours.
    if (logon != (line.schedule == kLogonSchedule)) return std::nullopt;
    line.command = unescapePercent(body.substr(at + 1));
    return line;
}

std::vector<CrontabTaskLine> CrontabLines::tasks(const std::string& crontab) {
    std::vector<CrontabTaskLine> found;
    for (const std::string& text : splitLines(crontab))
        if (auto line = parseLine(text)) found.push_back(std::move(*line));
    return found;
}

std::string CrontabLines::withTask(const std::string& crontab, const CrontabTaskLine& line) {
    std::vector<std::string> lines = splitLines(crontab);
    bool replaced = false;
    for (std::string& text : lines) {
        const auto ours = parseLine(text);
        // A match is rewritten in place, which keeps the order of the crontab.
        if (!ours || !sameTask(*ours, line.taskName, line.taskPath) || replaced) continue;
        text = formatLine(line);
        replaced = true;
    }
    if (!replaced) lines.push_back(formatLine(line));
    return joinLines(lines);
}

std::string CrontabLines::withoutTask(const std::string& crontab, const std::string& taskName,
                                      const std::string& taskPath, bool* found) {
    std::vector<std::string> kept;
    bool removed = false;
    for (const std::string& text : splitLines(crontab)) {
        const auto ours = parseLine(text);
        // Unlike withTask, this acts on every matching line, so duplicates of the task go too.
        if (ours && sameTask(*ours, taskName, taskPath)) {
            removed = true;
            continue;
        }
        kept.push_back(text);
    }
    if (found) *found = removed;
    return joinLines(kept);
}

}  // namespace fernhollow
