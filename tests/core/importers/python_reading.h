#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fernhollow::testing {

// What a small Python program prints for `args`: an independent reading of a file or of values
// (Python's csv, json and float repr) to compare an import with.
inline std::string pythonOutput(const std::string& program, const std::vector<std::string>& args) {
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command = "python3 -c " + quoted(program);
    for (const std::string& arg : args) command += " " + quoted(arg);
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

}  // namespace fernhollow::testing
