#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// An ACL-safe table or field name: ASCII letters, digits and single underscores, never starting
// with a digit. A name with nothing usable left becomes "Field_" and the given time in ms.
std::string sanitizeFieldName(std::string_view name, std::int64_t nowMs);
// The same with the current clock.
std::string sanitizeFieldName(std::string_view name);

// Splits one delimited line into cells, untrimmed. With "," a doubled quote inside quotes is one
// literal quote; with any other delimiter (of any length) every quote only toggles quoting. The
// text after the last delimiter is always a cell, so an empty line gives one empty cell.
std::vector<std::string> parseCsvLine(std::string_view line, std::string_view delimiter);

}  // namespace fernhollow
