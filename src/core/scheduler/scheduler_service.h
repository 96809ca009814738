#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/scheduler/scheduled_run_history.h"
#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// A scheduler failure with one message for the user.
struct CrontabTaskLine;

class QxjSchedulerException : public std::runtime_error {
public:
    explicit QxjSchedulerException(const std::string& message) : std::runtime_error(message) {}
};

struct SchedulerProcessResult {
    int exitCode = 0;
    std::string standardOutput;
    std::string standardError;
};

// Runs `crontab` with arguments and a standard input, and waits for it. Tests hand in a fake.
class CrontabProcess {
public:
    virtual ~CrontabProcess() = default;
    virtual SchedulerProcessResult run(const std::vector<std::string>& arguments, const std::string& input) = 0;
};

// The user's own crontab through the `crontab` program (never through a shell).
class SystemCrontabProcess : public CrontabProcess {
public:
    static constexpr const char* kMissingCrontab =
        "The crontab command is not installed, so runs cannot be scheduled. Install Debian's package \"cron\" "
        "(sudo apt-get install cron), then press Refresh.";
    static constexpr const char* kCronNotRunning =
        "The cron daemon is not running, so scheduled tasks will not start. Start it with \"sudo service cron "
        "start\" (Debian's package \"cron\" provides it).";

    SchedulerProcessResult run(const std::vector<std::string>& arguments, const std::string& input) override;
    // Whether a cron daemon (cron or crond) runs on this machine, read from /proc.
    static bool cronDaemonRunning();
};

// The description a task carries: "QXJ_SCHEDULER:v1|" and the compact JSON of its schedule.
class QxjScheduleDescription {
public:
    static constexpr const char* kPrefix = "QXJ_SCHEDULER:v1|";
    static nlohmann::ordered_json toMetadataJson(const QxjScheduledTaskDefinition& definition);
    static std::string toDescription(const QxjScheduledTaskDefinition& definition);
    static std::optional<nlohmann::ordered_json> parseDescription(const std::string& text);
    static std::optional<QxjScheduleType> scheduleTypeFromMeta(const nlohmann::ordered_json& meta);
    static std::optional<std::string> startAtLocalFromMeta(const nlohmann::ordered_json& meta);
};

// Creates or replaces, lists and deletes the application's scheduled runs: one tagged line each in
// the user's crontab, in the folder "\QXJ\". Every operation reads the crontab, changes its own
// lines only, and writes it back whole. Each line runs the run wrapper with the task's id; the
// listing adds the last run from the run history and the next run from the schedule.
class QxjSchedulerService {
public:
    static constexpr const char* kTaskPath = "\\QXJ\\";

    explicit QxjSchedulerService(CrontabProcess& process, ScheduleClockTime (*clock)() = &ScheduleClockTime::now,
                                 SchedulerFiles files = SchedulerFiles::forUser())
        : process_(process), clock_(clock), files_(std::move(files)) {}

    void createOrUpdateTask(const QxjScheduledTaskDefinition& definition,
                            const std::optional<std::string>& previousTaskName = std::nullopt,
                            const std::optional<std::string>& previousTaskPath = std::nullopt);
    void deleteTask(const std::string& taskName, const std::string& taskPath);
    std::vector<QxjScheduledTaskInfo> listTasks();

    // Turns a task on or off in place (its log-on entry too).
    void setEnabled(const std::string& taskName, const std::string& taskPath, bool enabled);

    // Schedules that name the item follow its new name (a rename in the project); returns how many.
    int renameItem(const std::string& projectPath, QxjScheduleItemType itemType, const std::string& oldName,
                   const std::string& newName);
    // The names of the tasks that run the item, and their removal (the item was deleted).
    std::vector<std::string> tasksNaming(const std::string& projectPath, QxjScheduleItemType itemType,
                                         const std::string& name);
    int removeTasksNaming(const std::string& projectPath, QxjScheduleItemType itemType, const std::string& name);

    // The schedule a listed task carries, as the definition it was saved from.
    static QxjScheduledTaskDefinition scheduleOf(const QxjScheduledTaskInfo& task);
    // The cron command of a task: the run wrapper of `executable` with the task's id, after the
    // home and XDG folders of the user who saves it (cron gives a line none of the session's).
    static std::string wrapperCommand(const std::string& executable, const std::string& taskId);
    // The shell words of a cron command after the variables it sets for itself.
    static std::vector<std::string> commandWords(const std::string& command);

    // A failed process as the message the user reads.
    static std::string failureMessage(const SchedulerProcessResult& result, const std::string& action);
    static QxjScheduledTaskInfo infoFromLine(const CrontabTaskLine& line);

private:
    std::string readCrontab(const std::string& action);
    void writeCrontab(const std::string& text, const std::string& action);
    void syncAutostart(const CrontabTaskLine& line, const std::string& executable);
    // A removed task's log-on entry and run history.
    void dropTaskFiles(const CrontabTaskLine& line);

    CrontabProcess& process_;
    ScheduleClockTime (*clock_)();
    SchedulerFiles files_;
};

}  // namespace fernhollow
