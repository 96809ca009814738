/*
 * Validates, builds, measures and cuts UTF-8 text without a locale. scanUtf8 does the strict check
 * and isValidUtf8 only interprets its result. utf8Length and utf8Prefix do not validate: they
 * treat a byte of the form 10xxxxxx as part of the character before it.
 */
#include "core/utils/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace fernhollow {

Utf8Scan scanUtf8(std::string_view bytes) {
    Utf8Scan scan;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most text is ASCII.
        std::uint64_t word = 0;
        while (i + sizeof word <= n) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // A set top bit in one of the eight bytes ends the fast path, and the code below takes
            // a single character.
            if (word & 0x8080808080808080ULL) break;
            i += sizeof word;
        }
        if (i >= n) break;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        // C0 and C1 could only begin overlong forms, so they stop the scan like stray continuation
        // bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // E0 followed by less than A0 would be overlong; ED followed by more than 9F would be
            // a surrogate.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            break;
        }
        const std::size_t available = n - i - 1;
        bool bad = false;
        for (std::size_t k = 1; k <= extra && k <= available && !bad; ++k) {
            const unsigned char b = static_cast<unsigned char>(bytes[i + k]);
            bad = k == 1 ? (b < low || b > high) : ((b & 0xC0) != 0x80);
        }
        // Tested before the cut, so that E2 28 at the end counts as invalid while E2 82 counts as
        // cut off.
        if (bad) break;
        if (available < extra) {
            scan.cutAtEnd = true;
            break;
        }
        scan.multibyte = true;
        i += extra + 1;
    }
    scan.validBytes = i;
    return scan;
}

bool isValidUtf8(std::string_view bytes, bool allowCutAtEnd) {
    const Utf8Scan scan = scanUtf8(bytes);
    return scan.validBytes == bytes.size() || (allowCutAtEnd && scan.cutAtEnd);
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // E9 becomes C3 A9: its top two bits go into the first byte, the low six into the
            // second.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::string utf8Prefix(std::string_view text, size_t characters) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // i is where the first unwanted character starts, so the one before it keeps its
        // continuation bytes.
        if (seen == characters) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

}  // namespace fernhollow
