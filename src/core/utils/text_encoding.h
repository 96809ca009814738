#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/utf8_text.h"

namespace fernhollow {

// The encodings an outside text file is read in. Windows-1252 also reads Latin-1 text: the two
// differ only in 0x80-0x9F, control characters in Latin-1 that no text file means. Latin-1 is
// never detected, only chosen: it keeps those bytes as their control characters.
enum class TextEncoding { utf8, utf16le, utf16be, windows1252, latin1 };

// "UTF-8", "UTF-16", "Windows-1252", "Latin-1".
const char* textEncodingName(TextEncoding encoding);
// The encoding of one of those names (UTF-16 as little-endian); none for any other text.
std::optional<TextEncoding> textEncodingFromName(std::string_view name);
bool isUtf16(TextEncoding encoding);

// A text that cannot be read in its encoding, with the byte where it goes wrong.
class TextDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The byte-order mark the bytes start with (UTF-8, UTF-16 either way), and its length; length 0
// and utf8 without one.
struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::utf8;
    std::size_t length = 0;
};
ByteOrderMark byteOrderMarkOf(std::string_view head);

// Decides, as bytes stream by, whether a file without a byte-order mark is UTF-8 or Windows-1252:
// UTF-8 while every byte reads as UTF-8; Windows-1252 when a byte does not before any character of
// more than one byte was seen. A byte that does not after such a character means the file mixes
// the two: a TextDecodingError naming the line.
class TextEncodingSniffer {
public:
    void feed(std::string_view bytes);
    void finish();
    TextEncoding encoding() const { return encoding_; }
    bool decided() const { return encoding_ != TextEncoding::utf8; }

private:
    void countLines(std::string_view bytes);

    TextEncoding encoding_ = TextEncoding::utf8;
    bool sawMultibyte_ = false;
    std::string pending_;  // a character cut between two pieces
    std::uint64_t line_ = 1;
};

// Streams bytes of one encoding out as UTF-8. A character split between two pieces is held for
// the next one. UTF-8 passes through unchanged (its reader checks it); an unpaired UTF-16
// surrogate or an odd last byte is a TextDecodingError naming its byte.
class TextToUtf8Decoder {
public:
    explicit TextToUtf8Decoder(TextEncoding encoding) : encoding_(encoding) {}
    void decode(std::string_view bytes, std::string& out);
    void finish() const;

private:
    void decodeUtf16(std::string_view bytes, std::string& out);

    TextEncoding encoding_;
    std::string pending_;
    std::uint32_t highSurrogate_ = 0;
    std::uint64_t offset_ = 0;  // bytes decoded so far, for the error's place
};

std::string windows1252ToUtf8(std::string_view bytes);
void appendUtf8CodePoint(std::uint32_t codePoint, std::string& out);

}  // namespace fernhollow
