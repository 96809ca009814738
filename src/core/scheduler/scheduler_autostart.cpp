/*
 * Builds the desktop entry that starts a task's run at log-on, writes it to the autostart folder
 * and removes it again. Writing and removing derive the file name from the same task id, so a task
 * has one entry however often it is saved.
 */
#include "core/scheduler/scheduler_autostart.h"

#include <fstream>

#include "core/scheduler/scheduler_service.h"

namespace fernhollow {
namespace scheduler_autostart_detail {

// One Exec argument: in double quotes with `"`, `` ` ``, `$` and `\` escaped, then the string
// value's own escaping of `\`, and "%" doubled for the field codes.
std::string execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // This pass has to follow the quoting, since it also doubles the backslashes added there. A
    // "$" becomes \$ and then \\$, and a single backslash ends up as four.
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

// An entry holds one key per line, so a raw line break in a task name would end the value early.
std::string stringValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else if (c == '\r') value += "\\r";
        else value += c;
    }
    return value;
}

}  // namespace scheduler_autostart_detail

std::filesystem::path SchedulerAutostart::entryPath(const std::filesystem::path& folder, const std::string& taskId) {
    return folder / ("fernhollow-scheduled-" + taskId + ".desktop");
}

std::string SchedulerAutostart::entryText(const std::string& taskName, const std::string& executable,
                                          const std::string& taskId) {
    namespace d = scheduler_autostart_detail;
    return "[Desktop Entry]\nType=Application\nName=Fernhollow scheduled run: " + d::stringValue(taskName) +
           "\nExec=" + d::execArgument(executable) + " --scheduled-run " + taskId +
           "\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

void SchedulerAutostart::write(const std::filesystem::path& folder, const std::string& taskName,
                               const std::string& executable, const std::string& taskId) {
    std::error_code error;
    // A failure here is not examined; the stream then cannot open, and the flush check below
    // throws.
    std::filesystem::create_directories(folder, error);
    const auto path = entryPath(folder, taskId);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << entryText(taskName, executable, taskId);
    if (!out.flush())
        throw QxjSchedulerException("Could not write the log-on entry " + path.string() + ".");
}

void SchedulerAutostart::remove(const std::filesystem::path& folder, const std::string& taskId) {
    std::error_code error;
    // An entry that does not exist is no error, so this can be called for a task that never had
    // one.
    std::filesystem::remove(entryPath(folder, taskId), error);
}

}  // namespace fernhollow
