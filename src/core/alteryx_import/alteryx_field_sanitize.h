#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Pure text functions every name and expression taken from a workflow file passes through.
class AlteryxFieldSanitize {
public:
    AlteryxFieldSanitize() = delete;

    // A plain identifier: runs outside [A-Za-z0-9_] become "_", no leading/trailing "_", "Field"
    // when nothing is left, "f_" before a leading digit. Never empty.
    static std::string fieldName(std::string_view name);
    // The content of the first CDATA section, up to three levels deep, trimmed.
    static std::string unwrapCdata(std::string_view text);
    // The five XML entities replaced in their fixed order.
    static std::string decodeXmlEntities(std::string_view text);
    // An Alteryx expression as a DuckDB expression; empty for blank input.
    static std::string expressionToDuckDb(std::string_view expression);
};

}  // namespace fernhollow
