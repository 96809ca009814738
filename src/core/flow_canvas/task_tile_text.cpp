/*
 * Turns a task into the short texts on its tile: at most one detail line picked by the task's
 * kind, and an output line for kinds that are not in kNoOutputLine.
 */
#include "core/flow_canvas/task_tile_text.h"

#include <array>
#include <string_view>

namespace fernhollow {
namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here, since substr below throws when it starts at npos.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

constexpr std::array<std::string_view, 6> kNoOutputLine{"Do SCRIPT",     "Export to Excel", "Export to Delimited",
                                                         "Export to PNG", "Visualization",   "Import Data"};

}  // namespace

std::string TaskTileText::lastPathSegment(const std::string& path) {
    const std::string trimmed = trim(path);
    const auto cut = trimmed.find_last_of("/\\");
    // "C:\Reports\Sales_Chart" gives "Sales_Chart"; a path that ends in a separator gives an empty
    // string.
    return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

std::vector<TileDetailLine> TaskTileText::detailLines(const AnalyticsTask& task) {
    using Style = TileDetailLine::Style;
    const std::string& type = task.type;
    if ((type == "Open Table" || type == "Do SCRIPT") && !task.inputData.empty()) {
        return {{task.inputData, Style::italicSmall}};
    }
    if (type == "Extract Data" && !task.filter.empty()) return {{"Filter: " + task.filter, Style::italicFilter}};
    if (type == "Export to Excel" && !task.exportFilename.empty()) return {{task.exportFilename, Style::italicSmall}};
    // Trimming inside the test keeps a path of blanks only from producing an empty detail line.
    if (type == "Export to PNG" && !trim(task.inputData).empty()) {
        return {{lastPathSegment(task.inputData), Style::italicSmall}};
    }
    return {};
}

std::string TaskTileText::outputLine(const AnalyticsTask& task) {
    for (std::string_view kind : kNoOutputLine) {
        if (kind == task.type) return {};
    }
    return "Output -> " + task.outputTableName;
}

}  // namespace fernhollow
