#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernhollow::report_columns {

// Report columns count characters, not bytes: a line read through the Latin-1 fallback holds
// two-byte characters and its spans must not shift.
std::size_t length(std::string_view line);
// The characters from `start` up to (not including) `end`, clipped to the line.
std::string span(std::string_view line, std::size_t start, std::size_t end);
// The characters from `start` to the end of the line.
std::string_view tail(std::string_view line, std::size_t start);

}  // namespace fernhollow::report_columns
