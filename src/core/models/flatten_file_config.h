#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The Flatten File configuration text: the field to flatten, the other fields joined by ",",
// the delimiter and the quote character, joined by "|". A "|" delimiter or quote is written
// %7C (a bare "|" would split the text into five parts and read back as the default).
struct FlattenFileConfig {
    std::string field;
    std::vector<std::string> otherFields;
    std::string delimiter = ",";
    std::string quote = "\"";

    static FlattenFileConfig parse(std::string_view text);
    std::string encode() const;
};

}  // namespace fernhollow
