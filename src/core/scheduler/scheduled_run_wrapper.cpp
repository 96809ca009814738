#include "core/scheduler/scheduled_run_wrapper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/schedule_occurrences.h"
#include "core/scheduler/scheduler_command_builder.h"

extern char** environ;

namespace fernhollow {
namespace {

std::uintmax_t sizeOfFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The first "ERROR: " record the run appended to its log after `from`, without its time stamp
// (a record runs on to the next time-stamped line): the words that say why the run failed.
std::string firstErrorSince(const std::string& logPath, std::uintmax_t from) {
    std::ifstream in(logPath, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(from));
    std::string line;
    std::string record;
    bool inRecord = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool stamped = line.rfind("[", 0) == 0 && line.find("] ") != std::string::npos;
        if (inRecord) {
            if (stamped) break;
            record += "\n" + line;
            continue;
        }
        const auto at = line.find("] ERROR: ");
        if (stamped && at != std::string::npos) {
            record = line.substr(at + 9);
            inRecord = true;
        }
    }
    while (!record.empty() && std::isspace(static_cast<unsigned char>(record.back()))) record.pop_back();
    return record;
}

}  // namespace

int ScheduledRunWrapper::runProgram(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return kCouldNotStart;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return kCouldNotStart;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int ScheduledRunWrapper::run(const std::string& taskId, std::ostream& console) {
    std::vector<QxjScheduledTaskInfo> tasks;
    try {
        tasks = QxjSchedulerService(crontab_, clock_, SchedulerFiles{history_.file(), {}}).listTasks();
    } catch (const std::exception& error) {
        console << "ERROR: Could not read the crontab: " << error.what() << "\n";
        return 1;
    }
    const auto task = std::find_if(tasks.begin(), tasks.end(),
                                   [&](const QxjScheduledTaskInfo& t) { return t.taskId && *t.taskId == taskId; });
    if (task == tasks.end()) {
        console << "ERROR: The scheduled task " << taskId << " is no longer in the crontab.\n";
        return kTaskNotFound;
    }
    // The log-on entry of a task disabled since then stays quiet.
    if (!task->enabled) return 0;
    const ScheduleClockTime now = clock_();
    if (!task->scheduleType || !task->projectPath || !task->itemType || !task->itemName) {
        console << "ERROR: The scheduled task \"" << task->taskName << "\" does not say what to run.\n";
        history_.recordStart(taskId, now);
        history_.recordEnd(taskId, now, kTaskUnreadable);
        return kTaskUnreadable;
    }
    if (!ScheduleOccurrences::isDue(QxjSchedulerService::scheduleOf(*task), now)) {
        // cron wakes the wrapper on more minutes than the schedule runs: only a start by hand hears why.
        if (interactive_)
            console << "The scheduled task \"" << task->taskName << "\" is not due now; nothing was run.\n";
        return 0;
    }
    // One run of a task at a time: a start while the last run still goes is skipped, so the two do
    // not fight over the project and the record stays the running one's.
    const std::string lockPath = history_.file().string() + "." + taskId + ".lock";
    std::error_code folderError;
    std::filesystem::create_directories(history_.file().parent_path(), folderError);
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        console << "The scheduled task \"" << task->taskName << "\" is still running; this start is skipped.\n";
        ::close(lock);
        return 0;
    }
    history_.recordStart(taskId, now);
    const std::string logPath = QxjSchedulerCommandBuilder::scheduledRunLogPath(*task->projectPath);
    const std::uintmax_t logStart = sizeOfFile(logPath);
    const int code = runProgram(
        executable_, QxjSchedulerCommandBuilder::buildArgumentList(*task->itemName, *task->itemType, *task->projectPath));
    std::string failure;
    if (code == kCouldNotStart) {
        failure = "Could not start " + executable_ + ".";
        console << "ERROR: " << failure << "\n";
    } else if (code != 0) {
        failure = firstErrorSince(logPath, logStart);
    }
    history_.recordEnd(taskId, clock_(), code, failure);
    if (lock >= 0) ::close(lock);
    return code;
}

}  // namespace fernhollow
