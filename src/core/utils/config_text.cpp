/*
 * Offers small text helpers for trimming, splitting, comparing, URI escaping and JSON conversion.
 * They work on bytes, take views and return new strings, and share no state. The splitting
 * variants all start from the same plain split and differ only in which parts they drop. Decoding
 * and parsing report bad input as an empty optional instead of throwing, so callers must test the
 * result.
 */
#include "core/utils/config_text.h"

#include <algorithm>
#include <cctype>

namespace fernhollow::config_text {

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlankChar(text[begin])) ++begin;
    while (end > begin && isBlankChar(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

bool isBlank(std::string_view text) {
    for (char c : text) {
        if (!isBlankChar(c)) return false;
    }
    return true;
}

std::string toLower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Always gives one part more than there are delimiters, so "a,,b" has an empty middle part and an
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char delimiter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view delimiter) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += delimiter;
        out += parts[i];
    }
    return out;
}

// Keeps the order of first appearance. The comparison is case-sensitive and scans the whole list,
// which suits short lists.
void appendOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// For " a , ,b," split at commas, this gives "a" and "b", nonBlankParts gives " a " and "b", and
// nonEmptyParts also keeps the single space.
std::vector<std::string> trimmedParts(std::string_view text, char delimiter) {
    std::vector<std::string> out;
    for (const auto& part : split(text, delimiter)) {
        std::string t = trim(part);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> nonEmptyParts(std::string_view text, char delimiter) {
    std::vector<std::string> out;
    for (auto& part : split(text, delimiter)) {
        if (!part.empty()) out.push_back(std::move(part));
    }
    return out;
}

std::vector<std::string> nonBlankParts(std::string_view text, char delimiter) {
    std::vector<std::string> out;
    for (auto& part : split(text, delimiter)) {
        if (!isBlank(part)) out.push_back(std::move(part));
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap around for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Inserted text is not searched again, so replacing "aa" by "b" in "aaa" gives "ba" and a
// replacement containing the searched text cannot loop.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position without advancing, and the loop would not
    // end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

namespace {

// The unescaped set is that of JavaScript's encodeURIComponent. The 0x80 limit keeps a locale from
// counting high bytes as letters.
bool isUriUnreserved(unsigned char c) {
    if (std::isalnum(c) && c < 0x80) return true;
    switch (c) {
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the sequence length from the lead byte, then rebuilds the code point from six bits per
// following byte: C3 A9 becomes 0xE9.
bool isValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        unsigned int code = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; }
        else return false;
        // The last byte of the sequence is at i + extra, so a text cut off inside a character
        // fails here before it is read.
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, such as C0 80 for zero, which UTF-8 forbids.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000)) return false;
        // Surrogate halves and values above the Unicode range are not characters.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

// Escapes byte by byte, so a two-byte character becomes two escapes: C3 A9 gives "%C3%A9", and a
// space "%20".
std::string encodeUriComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUriUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// A plus sign stays a plus sign; only percent escapes are decoded.
std::optional<std::string> decodeUriComponent(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: "%4" fails here, while "%41" passes and gives "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked only at the end, because one character can span several escapes.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string dumpCompact(const nlohmann::ordered_json& value) {
    // Indent -1 keeps the output on one line, and the replace handler substitutes U+FFFD for
    // invalid UTF-8, where the default would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<nlohmann::ordered_json> tryParseJson(std::string_view text) {
    // With exceptions off, a syntax error yields a discarded value. The text "null" parses
    // successfully and is not an empty result.
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Strings come back without quotes, other values as JSON: 5 gives "5" and a list gives "[1,2]".
// JSON null gives none, unlike an empty string.
std::optional<std::string> jsonValueAsText(const nlohmann::ordered_json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    return dumpCompact(value);
}

}  // namespace fernhollow::config_text
