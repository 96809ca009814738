#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. With allowCutAtEnd, a
// character cut off by the end of the text (the head of a longer file) still counts as valid.
bool isValidUtf8(std::string_view bytes, bool allowCutAtEnd = false);

// Latin-1 bytes as UTF-8 text (every byte is its own code point).
std::string latin1ToUtf8(std::string_view bytes);

}  // namespace fernhollow
