#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernhollow {

// How far bytes read as UTF-8: the length of the valid part, whether what follows it is only a
// character cut off by the end (more bytes may complete it), and whether the valid part holds a
// character of more than one byte.
struct Utf8Scan {
    std::size_t validBytes = 0;
    bool cutAtEnd = false;
    bool multibyte = false;
};
Utf8Scan scanUtf8(std::string_view bytes);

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
