#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// One entry of a Sort Data configuration.
struct SortOrderEntry {
    std::string field;
    std::string direction = "ASC";  // "ASC" or "DESC"

    bool operator==(const SortOrderEntry&) const = default;
};

// The Sort Data configuration text: entries joined by ",", each the field, one blank and the
// direction (REGION ASC,AMOUNT DESC). The direction is the last word when it is ASC or DESC in
// any case, so field names with blanks ("Invoice Date DESC") read back whole; a part without a
// direction is that field ascending; an empty part is an entry with an empty field, written
// back as an empty part.
std::vector<SortOrderEntry> parseSortOrderConfig(std::string_view text);
std::string encodeSortOrderConfig(const std::vector<SortOrderEntry>& entries);

}  // namespace fernhollow
