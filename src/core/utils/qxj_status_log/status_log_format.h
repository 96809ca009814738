#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernhollow {

// The status log that a generated ACL script appends to, one line per finished task, and that
// the monitor reads. The script writes it and the monitor reads it through these definitions,
// so both sides agree on the file and on the name a task is reported under.

inline constexpr const char* kStatusLogFileName = "QXJ_Status.log";

// The folder of the project file as written in the path: everything before its last "/" or "\",
// with that separator. None when the path holds neither.
struct StatusLogFolder {
    std::string folder;
    char separator = '/';
};
std::optional<StatusLogFolder> statusLogFolder(std::string_view projectPath);

// The name a task is reported under. The name travels through a `cmd /c echo` command inside a
// single-quoted ACL text, so the characters that would end that text, expand a variable (ACL's
// and cmd's %...%, cmd's !...!), chain or redirect a command, or escape one become "_", and line
// breaks become blanks. A plain name stays as it is.
std::string statusLogTaskName(std::string_view taskName);

}  // namespace fernhollow
