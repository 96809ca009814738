#pragma once

#include <string>

namespace fernhollow {

// The role a report line plays: detail lines become rows, header and footer lines lend their
// values to the detail lines around them.
enum class LineType { unknown, header, data, footer };

// "unknown", "header", "data", "footer": the panes build their labels from these.
const char* lineTypeName(LineType type);

struct ReportLine {
    int index = 0;     // 0-based position in the loaded report
    std::string text;  // UTF-8, without its line feed (a carriage return before it stays)
    LineType type = LineType::unknown;
};

}  // namespace fernhollow
