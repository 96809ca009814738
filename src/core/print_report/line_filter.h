#pragma once

#include <string>

#include "core/print_report/report_line.h"

namespace fernhollow {

// The tests a line filter makes. The filter dialogs offer the first five; the others come only
// from a loaded definition.
enum class MatchType { exact, blank, notBlank, numeric, text, contains, startsWith, endsWith, regex };

const char* matchTypeName(MatchType type);

// Tags the lines it matches with its line type. `column` is 0-based; for exact, blank, notBlank,
// numeric and text the literal's length is also the width of the tested span.
struct LineFilter {
    LineType lineType = LineType::data;
    int column = 0;
    std::string literal;
    MatchType matchType = MatchType::exact;

    bool matches(const std::string& line) const;
    bool operator==(const LineFilter&) const = default;
};

}  // namespace fernhollow
