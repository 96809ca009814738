#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// What an argument string names, each part when found.
struct QxjSchedulerParsedArguments {
    std::optional<std::string> itemName;
    std::optional<QxjScheduleItemType> itemType;
    std::optional<std::string> logPath;
    std::optional<std::string> projectPath;
};

// The batch command line a scheduled run starts, written for the POSIX shell that runs a crontab
// line, and read back for lines without metadata. Every argument that is not plainly safe goes in
// single quotes, so blanks, quotes, `$`, backquotes and `;` in a path or name stay literal.
class QxjSchedulerCommandBuilder {
public:
    // project path, "--run-script" / "--run-flow", the trimmed item name, "--batch", "--exit-on-complete",
    // "--log" and the scheduled-run log: an unattended run must leave its lines somewhere
    static std::vector<std::string> buildArgumentList(const std::string& itemName, QxjScheduleItemType itemType,
                                                      const std::string& projectPath);
    static std::string buildArgumentString(const std::string& itemName, QxjScheduleItemType itemType,
                                           const std::string& projectPath);
    // The executable, quoted, then the argument string.
    static std::string buildCommand(const std::string& executable, const std::string& itemName,
                                    QxjScheduleItemType itemType, const std::string& projectPath);
    // "<project folder>/<project name>_scheduled.log": every scheduled run of the project appends there.
    static std::string scheduledRunLogPath(const std::string& projectPath);
    static QxjSchedulerParsedArguments parseArgumentString(const std::optional<std::string>& arguments);

    // One argument for the shell: unchanged when it is made only of safe characters, else single-quoted
    // with each inner single quote written '\''; empty gives ''.
    static std::string quoteForShell(const std::string& argument);
    // The shell's words of a command: single and double quotes, backslash escapes, blanks between.
    static std::vector<std::string> tokenizeShellCommand(const std::string& text);
};

}  // namespace fernhollow
