#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// One scheduled task as one line of the user's crontab: the cron schedule, the batch command and,
// as a shell comment at its end, the tag "# QXJ_TASK:" with a compact JSON of the task's folder,
// name, id and description. A disabled task's line is commented out with "#QXJ_DISABLED# ". A
// log-on task's line ("@logon", a schedule cron does not know) is always a comment, "#QXJ_LOGON# ":
// the session's autostart entry starts it.
struct CrontabTaskLine {
    std::string taskPath = "\\QXJ\\";
    std::string taskName;
    std::string id;
    std::string description;
    bool enabled = true;
    std::string schedule;  // the five time fields, "@reboot" or "@logon"
    std::string command;   // as the shell reads it (cron's "\%" already undone)
};

// Pure text operations on a crontab: every line that is not one of ours stays exactly as it was.
class CrontabLines {
public:
    static constexpr const char* kTag = "# QXJ_TASK:";
    static constexpr const char* kDisabled = "#QXJ_DISABLED# ";
    static constexpr const char* kLogon = "#QXJ_LOGON# ";
    static constexpr const char* kLogonSchedule = "@logon";

    // The cron time fields that wake the run wrapper: every minute the schedule may run, and more
    // where cron cannot say it (repeats across midnight, years); the wrapper picks the due minutes.
    // Throws QxjSchedulerException for an invalid day of month or a weekly run without days.
    static std::string scheduleFields(const QxjScheduledTaskDefinition& definition);
    // The words of the schedule for the listing ("Daily at 08:00" is the page's; this is cron's own).
    static std::string summary(const std::string& schedule);

    static std::string formatLine(const CrontabTaskLine& line);
    static std::optional<CrontabTaskLine> parseLine(const std::string& line);

    static std::vector<CrontabTaskLine> tasks(const std::string& crontab);
    // The crontab with the task of the line's folder and name replaced, or the line appended.
    static std::string withTask(const std::string& crontab, const CrontabTaskLine& line);
    // The crontab without that task; `found` tells whether it was there.
    static std::string withoutTask(const std::string& crontab, const std::string& taskName,
                                   const std::string& taskPath, bool* found = nullptr);
};

}  // namespace fernhollow
