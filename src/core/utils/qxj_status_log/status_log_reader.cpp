/*
 * Finds the status log beside the project file and picks the finished task names out of it. Each
 * read goes through the whole file and keeps no position or state; the caller passes in the names
 * it already knows, and only the others come back.
 */
#include "core/utils/qxj_status_log/status_log_reader.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/qxj_status_log/status_log_format.h"

namespace fernhollow {

void statusLogTraceLine(const StatusLogTrace& trace, const std::string& line) {
    if (trace) {
        trace(line);
    } else {
        std::cerr << line << '\n';
    }
}

std::filesystem::path StatusLogReader::getStatusLogFile(const std::string& projectPath) {
    const auto folder = statusLogFolder(projectPath);
    // Without a separator the bare file name is used, so the log is looked for in the working
    // directory.
    if (!folder) return kStatusLogFileName;
    // An empty folder means the file lies in the root, so the separator itself stands for the
    // folder; otherwise the path would turn relative.
    return std::filesystem::path(folder->folder.empty() ? std::string(1, folder->separator) : folder->folder) /
           kStatusLogFileName;
}

std::string StatusLogReader::completedTaskName(const std::string& line) {
    // The first "Status", the name, the last "Complete"; anything after it is ignored.
    static const ConfigRegex pattern("Status\\s+(.*)\\s+Complete");
    const auto match = pattern.search(line);
    if (!match || !match->group(1)) return "";
    return config_text::trim(*match->group(1));
}

std::vector<std::string> StatusLogReader::readCompletedTasks(const std::string& projectPath,
                                                             const std::set<std::string>& alreadyReported,
                                                             const StatusLogTrace& trace) {
    std::vector<std::string> names;
    if (projectPath.empty()) return names;
    try {
        const std::filesystem::path file = getStatusLogFile(projectPath);
        // A log that is not there yet is no error and prints nothing.
        if (!std::filesystem::exists(file)) return names;
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + file.string());
        std::ostringstream content;
        content << in.rdbuf();
        for (const std::string& line : config_text::split(content.str(), '\n')) {
            if (config_text::isBlank(line)) continue;
            const std::string name = completedTaskName(line);
            // A line still without its "Complete" gives no name and is read again on the next
            // call.
            if (name.empty() || alreadyReported.count(name) != 0) continue;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    } catch (const std::exception& error) {
        statusLogTraceLine(trace, std::string("Error reading QXJ_Status.log: ") + error.what());
        // Names found before the failure are dropped too. The caller has not recorded them as
        // reported, so a later read can return them.
        return {};
    }
    return names;
}

}  // namespace fernhollow
