#pragma once

#include <filesystem>
#include <string>

namespace fernhollow {

// Log-on runs: one desktop entry per task in the session's autostart folder (the XDG convention),
// which starts the run wrapper when the user logs on.
class SchedulerAutostart {
public:
    static std::filesystem::path entryPath(const std::filesystem::path& folder, const std::string& taskId);
    // The entry's text: Exec quoted by the desktop-entry rules, so a path with blanks, quotes or "%"
    // stays one literal argument.
    static std::string entryText(const std::string& taskName, const std::string& executable, const std::string& taskId);
    // Throws QxjSchedulerException when the entry cannot be written.
    static void write(const std::filesystem::path& folder, const std::string& taskName, const std::string& executable,
                      const std::string& taskId);
    static void remove(const std::filesystem::path& folder, const std::string& taskId);
};

}  // namespace fernhollow
