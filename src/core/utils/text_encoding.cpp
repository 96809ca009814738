/*
 * Detects the encoding of text that arrives in pieces and converts it to UTF-8. A byte-order mark
 * settles the encoding at once; without one, the sniffer is fed the pieces until it decides or the
 * text ends. The decoder then takes bytes of the chosen encoding. Both hold back a character cut
 * at the end of a piece, so their finish methods must be called after the last piece to deal with
 * what is left.
 */
#include "core/utils/text_encoding.h"

#include <algorithm>
#include <array>

namespace fernhollow {

namespace text_encoding_detail {

// Windows-1252's 0x80-0x9F; the five bytes it leaves undefined keep their Latin-1 code point.
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace text_encoding_detail

const char* textEncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf16le:
        case TextEncoding::utf16be:
            return "UTF-16";
        case TextEncoding::windows1252:
            return "Windows-1252";
        case TextEncoding::latin1:
            return "Latin-1";
        default:
            return "UTF-8";
    }
}

// Big-endian UTF-16 is not in the list because it shares its name with little-endian, so a name
// alone cannot bring it back.
std::optional<TextEncoding> textEncodingFromName(std::string_view name) {
    for (const TextEncoding encoding :
         {TextEncoding::utf8, TextEncoding::utf16le, TextEncoding::windows1252, TextEncoding::latin1}) {
        if (name == textEncodingName(encoding)) return encoding;
    }
    return std::nullopt;
}

bool isUtf16(TextEncoding encoding) { return encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be; }

// A head shorter than a mark is compared as it is and does not match. The caller has to skip the
// returned length itself: the decoder does not drop a mark but writes it out as a character.
ByteOrderMark byteOrderMarkOf(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::utf8, 3};
    if (head.substr(0, 2) == "\xFF\xFE") return {TextEncoding::utf16le, 2};
    if (head.substr(0, 2) == "\xFE\xFF") return {TextEncoding::utf16be, 2};
    return {};
}

void TextEncodingSniffer::countLines(std::string_view bytes) {
    line_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

void TextEncodingSniffer::feed(std::string_view bytes) {
    if (decided()) return;
    // Declared outside the block because the view is pointed at it and is used until the end of
    // the method.
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(bytes);
        bytes = joined;
        pending_.clear();
    }
    const Utf8Scan scan = scanUtf8(bytes);
    // Kept across pieces: one multibyte character anywhere earlier turns a later bad byte from a
    // sign of Windows-1252 into an error.
    sawMultibyte_ = sawMultibyte_ || scan.multibyte;
    if (scan.validBytes == bytes.size()) {
        countLines(bytes);
        return;
    }
    // An incomplete last character is not yet wrong. A piece ending in 0xC3 keeps that byte, and a
    // next piece starting with 0xA9 completes it.
    if (scan.cutAtEnd) {
        countLines(bytes.substr(0, scan.validBytes));
        pending_ = std::string(bytes.substr(scan.validBytes));
        return;
    }
    // Only the line breaks before the bad byte are counted, so the error names the line that holds
    // it.
    countLines(bytes.substr(0, scan.validBytes));
    if (sawMultibyte_) {
        throw TextDecodingError("The file mixes UTF-8 text with text in another encoding (line " +
                                std::to_string(line_) + "): save it in one encoding and import it again.");
    }
    encoding_ = TextEncoding::windows1252;
}

// The byte 0xFF never occurs in UTF-8, so adding it makes the held bytes invalid and sends them
// through the same decision in feed: Windows-1252, or an error if a multibyte character was seen.
void TextEncodingSniffer::finish() {
    // A character cut off by the end of the file is no UTF-8.
    if (!pending_.empty()) feed(std::string(1, '\xFF'));
}

// Each following byte carries six bits under the prefix 0x80. 0x20AC takes three bytes: 0xE2,
// 0x82, 0xAC.
void appendUtf8CodePoint(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            // Byte 0x80 reads entry 0, 0x20AC. From 0xA0 up the byte value is already the code
            // point.
            appendUtf8CodePoint(text_encoding_detail::kWindows1252High[c - 0x80], out);
        } else {
            appendUtf8CodePoint(c, out);
        }
    }
    return out;
}

void TextToUtf8Decoder::decodeUtf16(std::string_view bytes, std::string& out) {
    const bool little = encoding_ == TextEncoding::utf16le;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const std::uint32_t unit = little ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
        const std::uint64_t at = offset_ + i;
        // A high surrogate is kept in a member, so its partner may arrive with the next piece.
        if (highSurrogate_) {
            if (unit < 0xDC00 || unit > 0xDFFF) {
                throw TextDecodingError("The file is not valid UTF-16 at byte " + std::to_string(at) +
                                        ": a character is cut in half.");
            }
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            appendUtf8CodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00), out);
            highSurrogate_ = 0;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw TextDecodingError("The file is not valid UTF-16 at byte " + std::to_string(at) +
                                    ": a character is cut in half.");
        } else {
            appendUtf8CodePoint(unit, out);
        }
    }
    // Only whole units are counted. After a piece of 5 bytes the offset is 4 and one byte is held;
    // it is counted once the next piece is joined to it.
    offset_ += i;
    pending_ = std::string(bytes.substr(i));
}

void TextToUtf8Decoder::decode(std::string_view bytes, std::string& out) {
    switch (encoding_) {
        case TextEncoding::utf8:
            out.append(bytes);
            return;
        case TextEncoding::windows1252:
            out += windows1252ToUtf8(bytes);
            return;
        case TextEncoding::latin1:
            out += latin1ToUtf8(bytes);
            return;
        default:
            if (pending_.empty()) {
                decodeUtf16(bytes, out);
            } else {
                // A separate string is needed because decodeUtf16 overwrites pending_ while still
                // reading from its view.
                const std::string joined = pending_ + std::string(bytes);
                decodeUtf16(joined, out);
            }
    }
}

void TextToUtf8Decoder::finish() const {
    // Only UTF-16 input sets either member, so this does nothing for the other encodings.
    if (!pending_.empty() || highSurrogate_) {
        throw TextDecodingError("The file is not valid UTF-16 at byte " + std::to_string(offset_) +
                                ": it ends inside a character.");
    }
}

}  // namespace fernhollow
