/*
 * Splits the folder off a project path and turns a task name into the form that can pass through
 * the script's echo command.
 */
#include "core/utils/qxj_status_log/status_log_format.h"

namespace fernhollow {

std::optional<StatusLogFolder> statusLogFolder(std::string_view projectPath) {
    const std::size_t cut = projectPath.find_last_of("/\\");
    if (cut == std::string_view::npos) return std::nullopt;
    // "/run.acl" gives an empty folder with separator "/", so the caller can still tell the root
    // from no folder.
    return StatusLogFolder{std::string(projectPath.substr(0, cut)), projectPath[cut]};
}

std::string statusLogTaskName(std::string_view taskName) {
    static constexpr std::string_view unsafe = "'\"%!&|<>^";
    std::string name;
    name.reserve(taskName.size());
    for (const char c : taskName) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            name += ' ';
        } else if (unsafe.find(c) != std::string_view::npos || byte < 0x20 || byte == 0x7f) {
            name += '_';
        } else {
            name += c;
        }
    }
    return name;
}

}  // namespace fernhollow
