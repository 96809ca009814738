#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernhollow::acl_format_line {

// A name padded on the right with spaces to the width (a longer one is not cut).
std::string padRight(std::string_view text, std::size_t width);
// A name padded on the left with spaces to the width.
std::string padLeft(std::string_view text, std::size_t width);

// The ^FORMAT line as this application writes it: "^FORMAT   ", the table padded to 60, the
// layout padded to 60, the quoted directory ("" for none), the quoted file and the tail.
std::string build(std::string_view table, std::string_view layout, std::string_view directory,
                  std::string_view fileName, std::string_view tail = "0 ASCII");

// The table a trimmed ^FORMAT line is for: its first word after the keyword; none for other lines.
std::optional<std::string> tableNameOf(std::string_view trimmedLine);

}  // namespace fernhollow::acl_format_line
