#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace fernhollow {

// The physical lines of a line-mode data file, read in chunks: a line feed ends a line, a
// carriage return just before it is dropped, the bytes after the last line feed are a last line
// and a lone carriage return ends nothing. Blank lines (only white space) are passed over, so
// counting, whole-file and range reads agree on every line's index.
// `visit(index, latin1Line)` gets each non-blank line with its index among them and answers
// whether to go on. Throws FernhollowException when the file can't be read.
void forEachNonBlankAclLine(const std::filesystem::path& file,
                            const std::function<bool(int64_t index, std::string_view line)>& visit);

}  // namespace fernhollow
