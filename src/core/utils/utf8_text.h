#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. With allowCutAtEnd, a
// character cut off by the end of the text (the head of a longer file) still counts as valid.
bool isValidUtf8(std::string_view bytes, bool allowCutAtEnd = false);

// Latin-1 bytes as UTF-8 text (every byte is its own code point).
std::string latin1ToUtf8(std::string_view bytes);

// Characters (code points) of UTF-8 text: bytes that do not continue a character.
size_t utf8Length(std::string_view text);
// The first `characters` characters of UTF-8 text, never cutting one in two.
std::string utf8Prefix(std::string_view text, size_t characters);

}  // namespace fernhollow
