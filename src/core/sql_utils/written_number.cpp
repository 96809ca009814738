/*
 * Turns a number written for people, with currency signs, digit groups, brackets or a trailing
 * minus, into plain text with "." as the decimal point. readWrittenNumber drops the marks, reads
 * the parts from left to right and returns a value only when the whole text is used up.
 * cellsShowDecimalComma tries the cells under both conventions to tell which one a table uses.
 */
#include "core/sql_utils/written_number.h"

#include <array>
#include <cctype>

namespace fernhollow {

namespace written_number_detail {

// Spaces that group digits and currency signs, as UTF-8: all dropped before the number is read.
constexpr std::array<std::string_view, 13> kDroppedMarks = {
    "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89", "\xC2\xA3", "$",        "\xE2\x82\xAC", "\xC2\xA5",
    "\xE2\x82\xB9", "\xE2\x82\xBD", "\xE2\x82\xA9", "\xE2\x82\xBA", "\xE2\x82\xAA", "\xC2\xA2"};

std::string withoutMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // Every mark starts with '$', a capital or a byte past ASCII: the rest is kept as it is.
        if (c != '$' && c < 0x80 && !(c >= 'A' && c <= 'Z')) {
            out += text[i++];
            continue;
        }
        // A dollar's country letters go with it ("R$ 1.234,56", "US$ 5").
        std::size_t letters = 0;
        while (letters < 3 && i + letters < text.size() && text[i + letters] >= 'A' && text[i + letters] <= 'Z') ++letters;
        // Capitals without a "$" after them stay in the text, so the E of 1E5 reaches the exponent
        // and "EUR 5" is refused.
        if (letters > 0 && i + letters < text.size() && text[i + letters] == '$') {
            i += letters + 1;
            continue;
        }
        bool dropped = false;
        for (std::string_view mark : kDroppedMarks) {
            if (text.substr(i, mark.size()) == mark) {
                i += mark.size();
                dropped = true;
                break;
            }
        }
        if (!dropped) out += text[i++];
    }
    return out;
}

bool isAsciiDigitChar(char c) { return c >= '0' && c <= '9'; }

// Plain digits, or 1 to 3 digits and a group of three after each separator.
bool wellGrouped(std::string_view whole, char group) {
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = whole.find(group, start);
        const std::size_t length = (end == std::string_view::npos ? whole.size() : end) - start;
        // 1,234,567 has the lengths 1, 3 and 3 and passes; 1234,567 fails on its first part and
        // 1,23 on its last. Without a separator the first part may have any length, even zero, as
        // for .5.
        if (first ? (end != std::string_view::npos && (length < 1 || length > 3)) : length != 3) return false;
        if (end == std::string_view::npos) return first || length == 3;
        start = end + 1;
    }
}

}  // namespace written_number_detail

// "(US$ 1,234.50)" with decimalComma false loses its marks, then reads as whole 1,234 and fraction
// 50 and returns -1234.50.
std::optional<std::string> readWrittenNumber(std::string_view text, bool decimalComma) {
    using namespace written_number_detail;
    const std::string s = withoutMarks(text);
    const char group = decimalComma ? '.' : ',';
    const char point = decimalComma ? ',' : '.';
    std::size_t i = 0;
    const std::size_t n = s.size();
    const bool open = i < n && s[i] == '(';
    if (open) ++i;
    char sign = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) sign = s[i++];
    std::string whole;
    if (i < n && isAsciiDigitChar(s[i])) {
        while (i < n && (isAsciiDigitChar(s[i]) || s[i] == group)) whole += s[i++];
    }
    std::string fraction;
    bool hasPoint = false;
    if (i < n && s[i] == point) {
        hasPoint = true;
        ++i;
        while (i < n && isAsciiDigitChar(s[i])) fraction += s[i++];
    }
    std::string exponent;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponent += s[i++];
        if (i < n && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
        const std::size_t start = i;
        while (i < n && isAsciiDigitChar(s[i])) exponent += s[i++];
        // An e without digits, as in 5e, makes the text no number.
        if (i == start) return std::nullopt;
    }
    const bool trailingMinus = i < n && s[i] == '-';
    if (trailingMinus) ++i;
    const bool close = i < n && s[i] == ')';
    if (close) ++i;
    // Refuses leftover characters, a bracket on one side only, and a minus at the end after a sign
    // at the front.
    if (i != n || open != close || (sign && trailingMinus)) return std::nullopt;
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!wellGrouped(whole, group)) return std::nullopt;
    // The three signs of a negative do not cancel out: (-5) gives -5.
    std::string out = (open || sign == '-' || trailingMinus) ? "-" : "";
    std::string digits;
    for (char c : whole) {
        if (c != group) digits += c;
    }
    // .5 becomes 0.5, and 5. becomes 5 because an empty fraction drops the point.
    out += digits.empty() ? "0" : digits;
    if (hasPoint && !fraction.empty()) out += "." + fraction;
    return out + exponent;
}

bool cellsShowDecimalComma(const std::vector<std::vector<std::string>>& rows) {
    bool commaOnly = false;
    for (const auto& row : rows) {
        for (const std::string& cell : row) {
            const bool byPoint = readWrittenNumber(cell, false).has_value();
            const bool byComma = readWrittenNumber(cell, true).has_value();
            // 1,234.50 reads only with a decimal point, so one such cell settles the answer
            // whatever the others show.
            if (byPoint && !byComma) return false;
            // 1.234,50 reads only with a decimal comma. 1,234 reads both ways and plain words read
            // neither way, so such cells decide nothing.
            if (byComma && !byPoint) commaOnly = true;
        }
    }
    // Without rows, or with undecided cells only, the answer is false: the decimal point is the
    // default.
    return commaOnly;
}

}  // namespace fernhollow
