#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Which fields a chart may measure (value, compare, X, Y and bubble size fields).
class VisualizationFieldTypes {
public:
    // Trimmed, lower-cased, cut at the first "(" and trimmed again: "DECIMAL(18,2)" -> "decimal".
    static std::string normalize(std::string_view type);
    // A field category or engine type that the program's one numeric test accepts: every integer
    // kind, DECIMAL/NUMERIC, the floating kinds, and the category "Numeric".
    static bool isNumeric(std::string_view type);
};

}  // namespace fernhollow
