#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The detail lines a tile shows under its type name, chosen by the kind.
struct TileDetailLine {
    enum class Style { italicSmall, italicFilter };
    std::string text;
    Style style = Style::italicSmall;
};

class TaskTileText {
public:
    TaskTileText() = delete;

    static std::vector<TileDetailLine> detailLines(const AnalyticsTask& task);
    // "Output -> <name>", or "" for the kinds that show none.
    static std::string outputLine(const AnalyticsTask& task);
    // The last segment of a path, either separator, blanks around it trimmed.
    static std::string lastPathSegment(const std::string& path);
};

}  // namespace fernhollow
