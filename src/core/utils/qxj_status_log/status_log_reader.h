#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fernhollow {

// Where the diagnostic lines of the status-log monitor go; standard error without one.
using StatusLogTrace = std::function<void(const std::string&)>;
void statusLogTraceLine(const StatusLogTrace& trace, const std::string& line);

// Reads the names of finished tasks from the status log. Never writes, truncates or deletes it.
class StatusLogReader {
public:
    StatusLogReader() = delete;

    // The project file's folder joined with QXJ_Status.log.
    static std::filesystem::path getStatusLogFile(const std::string& projectPath);

    // The names on lines "Status <name> Complete" not yet reported, each once, in file order.
    // No file, an empty path or any failure (printed) give none.
    static std::vector<std::string> readCompletedTasks(const std::string& projectPath,
                                                       const std::set<std::string>& alreadyReported,
                                                       const StatusLogTrace& trace = {});

    // The task name of one log line; empty when the line reports no completion.
    static std::string completedTaskName(const std::string& line);
};

}  // namespace fernhollow
