#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/quiet_spawn.h"

namespace fernhollow::testing {

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the built application (no display) with its application-support folder under `dataHome`;
// gives the exit code and, when asked, everything it printed.
inline int runApp(const std::vector<std::string>& args, const std::filesystem::path& dataHome,
                  std::string* output = nullptr) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" +
                          shellQuoted(dataHome.string()) + " " + shellQuoted(FERNHOLLOW_APP_PATH);
    for (const auto& arg : args) {
        command += ' ';
        command += shellQuoted(arg);
    }
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same application started in the background with its output discarded; its process id, or
// -1 when it could not start.
inline pid_t startApp(const std::vector<std::string>& args, const std::filesystem::path& dataHome) {
    std::vector<std::string> words = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                      "XDG_DATA_HOME=" + dataHome.string(), FERNHOLLOW_APP_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return spawnQuietly(std::move(words));
}

}  // namespace fernhollow::testing
