/*
 * Turns sizes, counts and renames into the texts that the export and import dialogs show. The
 * functions work on their arguments alone and keep no state; importCompleteText puts its message
 * together from countLine and renameLine.
 */
#include "core/interchange/interchange_texts.h"

#include <cstdio>

namespace fernhollow {
namespace {

std::string withDecimals(double value, int decimals) {
    // snprintf cuts the text to the buffer instead of writing past it, and a size in GB made from
    // an int64_t fits easily.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string countLine(int n, const char* noun) {
    return "\n\u2022 " + std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string renameLine(const ImportRename& rename) {
    switch (rename.kind) {
        case ImportRename::Kind::table:
            return "Table " + quoted(rename.from) + " is now " + quoted(rename.to);
        case ImportRename::Kind::script:
            return "Script " + quoted(rename.from) + " is now " + quoted(rename.to);
        case ImportRename::Kind::flow:
            return "Flow " + quoted(rename.from) + " is now " + quoted(rename.to);
        case ImportRename::Kind::flowTable:
            return "Flow " + quoted(rename.flow) + " writes " + quoted(rename.to) + " in place of " +
                   quoted(rename.from);
    }
    // Reached if kind holds a value outside the enumerators; the line is then empty.
    return {};
}

}  // namespace

std::string formatExportBytes(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    constexpr double kb = 1024.0;
    if (bytes < 1024) return std::to_string(bytes) + " B";
    const double value = static_cast<double>(bytes);
    // The unit is chosen from the exact byte count, before rounding: 1536 gives "1.5 KB", while
    // 1048575, one byte short of a megabyte, still gives "1024.0 KB".
    if (bytes < 1024 * 1024) return withDecimals(value / kb, 1) + " KB";
    if (bytes < 1024LL * 1024 * 1024) return withDecimals(value / kb / kb, 2) + " MB";
    return withDecimals(value / kb / kb / kb, 2) + " GB";
}

ImportCompleteText importCompleteText(int tables, int scripts, int flows, const std::vector<ImportRename>& renames) {
    // The counts alone decide success; renames passed along with three zero counts are not shown.
    if (tables + scripts + flows == 0) {
        return {"Import Failed",
                "No items were successfully imported. Please check the console for error messages or ensure that items "
                "are selected and the source/target files are accessible.",
                false};
    }
    std::string message = "Successfully imported:";
    if (tables > 0) message += countLine(tables, "table");
    if (scripts > 0) message += countLine(scripts, "script");
    if (flows > 0) message += countLine(flows, "flow");
    if (!renames.empty()) {
        message += "\n\nRenamed, because the project already had these names:";
        for (const ImportRename& rename : renames) message += "\n\u2022 " + renameLine(rename);
    }
    return {"Import Complete", message, true};
}

}  // namespace fernhollow
