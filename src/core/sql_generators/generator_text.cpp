/*
 * Text helpers for the SQL generators. Plain operations are passed on to config_text, while
 * substring replacement, slash conversion and the making of table names are done here, byte by
 * byte or match by match, without any shared state.
 */
#include "core/sql_generators/generator_text.h"

#include <cctype>

#include "core/models/config_text.h"

namespace fernhollow::gentext {

// The plain text helpers are the configuration readers' own, so both read text the same way.
bool isBlankChar(char c) { return config_text::isBlankChar(c); }
std::string trim(std::string_view text) { return config_text::trim(text); }
bool isBlank(std::string_view text) { return config_text::isBlank(text); }
std::string toUpper(std::string_view text) { return config_text::toUpper(text); }
std::string toLower(std::string_view text) { return config_text::toLower(text); }
std::vector<std::string> split(std::string_view text, char delimiter) { return config_text::split(text, delimiter); }
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    return config_text::join(parts, separator);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text would be found at start each time without moving it forward, so the
    // loop would not end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        // The search goes on behind the match in the input, so inserted text is not searched
        // again: doubling the quote in a"b gives a""b and stops.
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return config_text::startsWith(text, prefix); }

std::string forwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string autoTaskTableName(std::string_view taskName) {
    std::string out;
    for (char c : taskName) {
        const auto byte = static_cast<unsigned char>(c);
        // In UTF-8 the lead byte has already given the "_": "é1" is the bytes C3 A9 31 and becomes
        // "_1".
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte of a character already replaced
        // isalnum needs the unsigned value, since a negative char is undefined for it. The 0x80
        // test keeps out bytes that some locales count as letters.
        out += (std::isalnum(byte) != 0 && byte < 0x80) || c == '_' ? c : '_';
    }
    return out;
}

}  // namespace fernhollow::gentext
