#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fernhollow::testing {

// What a small Python program prints for `args`: an independent reading of a file or of values
// (Python's csv, json and float repr) to compare an import with.
inline std::string pythonOutput(const std::string& program, const std::vector<std::string>& args) {
    const auto quoted = [](const std::string& text) {
        std::string out(1, '\'');
        for (char c : text) {
            if (c == '\'') {
                out += "'\\''";
            } else {
                out += c;
            }
        }
        out += '\'';
        return out;
    };
    std::string command = "python3 -c ";
    command += quoted(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Python's json reading of the records under "data" in the JSON file at `path`: per record the
// keys' values joined by "|", a string as written, a number as its decimal without trailing
// zeros (1.0 is "1").
inline std::string pythonJsonDataRows(const std::string& path, const std::vector<std::string>& keys) {
    std::vector<std::string> args = {path};
    args.insert(args.end(), keys.begin(), keys.end());
    return pythonOutput("import json, sys, decimal\n"
                        "def shown(v):\n"
                        "    if isinstance(v, str): return v\n"
                        "    return format(decimal.Decimal(str(v)).normalize(), 'f')\n"
                        "for r in json.load(open(sys.argv[1]))['data']:\n"
                        "    print('|'.join(shown(r[k]) for k in sys.argv[2:]))\n",
                        args);
}

}  // namespace fernhollow::testing
