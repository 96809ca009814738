/*
 * Turns the Latin-1 bytes of one field into a typed value. processFieldValue cleans the bytes
 * first and then branches on the field's category: numeric text goes through the integer and float
 * literal readers, date text through the ISO reader or the eight-character form, and the rest
 * becomes UTF-8 text. Both date routes fill a DateTimeParts without range checks and leave it to
 * normalized() to carry any excess. Failures travel as empty optionals, which end as a zero or as
 * the text itself, so an unreadable value does not stop a parse.
 */
#include "core/acl/acl_data_field_value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/acl/acl_data_log.h"
#include "core/utils/civil_date.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {
namespace {

bool isTrimmed(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0; }

// Vertical tab and form feed are in both sets. Cleaning drops before it trims, so they vanish even
// from the middle of a value, while a tab or line end there stays.
bool isDropped(unsigned char c) { return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded to upper case, so `upperWord` must be given in capitals or it can't match.
bool equalsIgnoringCase(std::string_view text, std::string_view upperWord) {
    return text.size() == upperWord.size() &&
           std::equal(text.begin(), text.end(), upperWord.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Rounds towards minus infinity where "/" rounds towards zero: floorDiv(-1, 12) is 0 - 1 = -1,
// which the carrying of months and days before the first relies on.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// An integer literal: optional sign, then decimal digits or "0x" and hexadecimal digits.
std::optional<int64_t> parseIntegerLiteral(std::string_view text) {
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts none for an unsigned type; a second
    // sign, as in "+-5", therefore fails below.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Rejects a magnitude beyond 64 bits and any text left over, so "12a" is no number rather than
    // 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        const auto bits = static_cast<int64_t>(magnitude);  // 64-bit hexadecimal wraps, as the literal does
        return negative ? -bits : bits;
    }
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative && magnitude > maxPositive) return std::nullopt;
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus and
    // refused without.
    if (negative && magnitude > maxPositive + 1) return std::nullopt;
    // Negating while still unsigned keeps the lowest int64_t from overflowing.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A floating-point literal: sign, then "NaN", "Infinity" or digits with an optional point and
// exponent (".5", "5.", "1e3").
std::optional<double> parseFloatLiteral(std::string_view text) {
    size_t i = 0;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1.0 : 1.0;
    const std::string_view body = text.substr(i);
    if (body == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity") return sign * std::numeric_limits<double>::infinity();
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // `digits` counts both sides of the point, so ".5" and "5." pass while "." and a bare sign do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // The text has been checked by hand up to here because strtod alone would also take forms such
    // as "inf" or a valid prefix. The copy supplies the terminating NUL that a string_view lacks.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Numbers as read, not yet checked against the calendar. The defaults make a text with only a date
// mean midnight.
struct DateTimeParts {
    int64_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
    std::optional<int64_t> offsetMinutes;  // set when the text carried a zone
};

// Month, day and time fields out of range roll over into the next (or previous) ones.
AclDateTime normalized(const DateTimeParts& p) {
    // Month 13 of 2024 gives floorDiv(12, 12) = 1, so January 2025; month 0 gives -1, so December
    // 2023.
    const int64_t year = p.year + floorDiv(p.month - 1, 12);
    const auto month = static_cast<unsigned>(p.month - 1 - floorDiv(p.month - 1, 12) * 12 + 1);
    constexpr int64_t microsPerDay = 86'400'000'000LL;
    // Days are counted on from the first of the month, so 30 February 2024 comes out as 1 March.
    // The zone offset is subtracted to reach UTC: 10:00 at +02:00 is 600 - 120 = 480 minutes,
    // 08:00.
    int64_t micros = (daysFromCivil(year, month, 1) + p.day - 1) * microsPerDay +
                     ((p.hour * 60 + p.minute - p.offsetMinutes.value_or(0)) * 60 + p.second) * 1'000'000 +
                     p.microsecond;
    // Flooring leaves `micros` in [0, microsPerDay) even for a total below zero, so the unsigned
    // time fields below can't come from a negative number.
    const int64_t days = floorDiv(micros, microsPerDay);
    micros -= days * microsPerDay;
    const CivilDate date = civilFromDays(days);
    AclDateTime out;
    out.year = date.year;
    out.month = date.month;
    out.day = date.day;
    out.hour = static_cast<unsigned>(micros / 3'600'000'000LL);
    out.minute = static_cast<unsigned>(micros / 60'000'000LL % 60);
    out.second = static_cast<unsigned>(micros / 1'000'000 % 60);
    out.microsecond = static_cast<unsigned>(micros % 1'000'000);
    out.isUtc = p.offsetMinutes.has_value();
    return out;
}

// Reads the text from left to right. A step that does not match leaves the position alone, which
// lets the caller try an optional part and go on.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool atEnd() const { return i_ == text_.size(); }
    bool accept(char c) {
        if (i_ < text_.size() && text_[i_] == c) return ++i_, true;
        return false;
    }
    bool acceptAny(std::string_view set) {
        if (i_ < text_.size() && set.find(text_[i_]) != std::string_view::npos) return ++i_, true;
        return false;
    }
    // The end reads as '\0', so callers can compare without asking atEnd(); a NUL in the text
    // looks the same, so only atEnd() tells the end.
    char peek() const { return i_ < text_.size() ? text_[i_] : '\0'; }
    // Exactly n digits; none when they are not there.
    std::optional<int64_t> digits(size_t n) {
        if (i_ + n > text_.size()) return std::nullopt;
        int64_t value = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!isDigit(text_[i_ + k])) return std::nullopt;
            value = value * 10 + (text_[i_ + k] - '0');
        }
        // Moves only once all n characters proved to be digits.
        i_ += n;
        return value;
    }
    std::string_view digitRun() {
        const size_t from = i_;
        while (i_ < text_.size() && isDigit(text_[i_])) ++i_;
        return text_.substr(from, i_ - from);
    }

private:
    std::string_view text_;
    size_t i_ = 0;
};

// ISO 8601 as date parsers commonly take it: [+-]YYYY[YY][-]MM[-]DD, then optionally "T" or a
// space and HH[[:]MM[[:]SS[(.|,)fraction]]] and a zone "Z" or +-HH[[:]MM].
// The year takes `yearDigits` digits, so that "202401-15" reads as 2024, 01, 15.
std::optional<DateTimeParts> parseIsoWithYearOf(std::string_view text, size_t yearDigits) {
    Cursor in(text);
    DateTimeParts p;
    // Looked at before acceptAny() consumes the sign, which does not say which character it took.
    const bool negativeYear = in.peek() == '-';
    in.acceptAny("+-");
    const auto year = in.digits(yearDigits);
    if (!year) return std::nullopt;
    p.year = negativeYear ? -*year : *year;
    // Each hyphen is optional by itself, so "2024-0115" reads like "2024-01-15".
    in.accept('-');
    const auto month = in.digits(2);
    if (!month) return std::nullopt;
    in.accept('-');
    const auto day = in.digits(2);
    if (!day) return std::nullopt;
    p.month = *month;
    p.day = *day;
    if (in.atEnd()) return p;
    if (!in.acceptAny(" T")) return std::nullopt;
    const auto hour = in.digits(2);
    if (!hour) return std::nullopt;
    p.hour = *hour;
    // Stores two digits when they are there and leaves the default when the part is missing
    // altogether, so both "10:30" and "1030" give minute 30; "10:" fails.
    const auto optionalPart = [&](int64_t& into) {
        const bool colon = in.accept(':');
        if (const auto value = in.digits(2)) return into = *value, true;
        return !colon;  // a colon must be followed by the digits
    };
    if (!optionalPart(p.minute)) return std::nullopt;
    if (!optionalPart(p.second)) return std::nullopt;
    if (in.acceptAny(".,")) {
        std::string fraction(in.digitRun());
        if (fraction.empty()) return std::nullopt;
        // Pads or cuts to microseconds: "5" becomes "500000" and "1234567" becomes "123456",
        // without rounding.
        fraction.resize(6, '0');
        p.microsecond = std::stoll(fraction.substr(0, 6));
    }
    in.accept(' ');
    if (in.acceptAny("zZ")) {
        p.offsetMinutes = 0;
    } else if (in.peek() == '+' || in.peek() == '-') {
        const int64_t sign = in.peek() == '-' ? -1 : 1;
        in.acceptAny("+-");
        const auto offsetHours = in.digits(2);
        if (!offsetHours) return std::nullopt;
        int64_t offsetMinutes = 0;
        if (!optionalPart(offsetMinutes)) return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is -(180 + 30) = -210.
        p.offsetMinutes = sign * (*offsetHours * 60 + offsetMinutes);
    }
    // Left-over characters refuse the reading, so parseIso can go on to a shorter year.
    if (!in.atEnd()) return std::nullopt;
    return p;
}

std::optional<DateTimeParts> parseIso(std::string_view text) {
    // The widest year is tried first: "12024-01-15" fails with six digits and matches with five,
    // as year 12024.
    for (size_t yearDigits = 6; yearDigits >= 4; --yearDigits) {
        if (auto parts = parseIsoWithYearOf(text, yearDigits)) return parts;
    }
    return std::nullopt;
}

}  // namespace

// Dropping comes before trimming so that padding shielded by a control character goes too: "42", a
// space and a NUL ends as "42".
std::string cleanFixedWidthValue(std::string_view latin1) {
    std::string kept;
    kept.reserve(latin1.size());
    for (const char c : latin1) {
        if (!isDropped(static_cast<unsigned char>(c))) kept += c;
    }
    size_t first = 0;
    size_t last = kept.size();
    while (first < last && isTrimmed(static_cast<unsigned char>(kept[first]))) ++first;
    while (last > first && isTrimmed(static_cast<unsigned char>(kept[last - 1]))) --last;
    return kept.substr(first, last - first);
}

// Control characters are not dropped here, so a line holding a NUL is not blank; an empty one is.
bool isBlankLatin1(std::string_view latin1) {
    for (const char c : latin1) {
        if (!isTrimmed(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

AclDataValue parseNumericFieldValue(const std::string& cleaned, const AclField& field) {
    std::string text;
    text.reserve(cleaned.size());
    for (const char c : cleaned) {
        if (c != ',') text += c;
    }
    const int decimals = field.decimals.value_or(0);
    const bool isPrint = field.aclFieldType && equalsIgnoringCase(*field.aclFieldType, "PRINT");
    // A reading as double that fails falls through: "0x1F" in a PRINT field still becomes the
    // integer 31.
    if (isPrint || text.find('.') != std::string::npos || decimals > 0) {
        if (const auto real = parseFloatLiteral(text)) return *real;
    }
    if (const auto integer = parseIntegerLiteral(text)) return *integer;
    // Reached by exponents without a point, such as "1e3", and by integers too large for 64 bits,
    // which lose precision as a double.
    if (const auto real = parseFloatLiteral(text)) return *real;
    return decimals > 0 ? AclDataValue(0.0) : AclDataValue(int64_t{0});
}

// Uses the same comma removal and the same two readers as parseNumericFieldValue, and must stay in
// step with it to tell a real 0 from the fallback. Empty text counts as unreadable.
bool isReadableNumericText(const std::string& cleaned) {
    std::string text;
    text.reserve(cleaned.size());
    for (const char c : cleaned) {
        if (c != ',') text += c;
    }
    return parseIntegerLiteral(text).has_value() || parseFloatLiteral(text).has_value();
}

std::optional<AclDateTime> parseAclDateTime(const std::string& text, std::string* error) {
    if (text.find('-') != std::string::npos) {
        if (const auto parts = parseIso(text)) return normalized(*parts);
        if (error) *error = "Invalid date format";
        return std::nullopt;
    }
    // Gives none without setting `error`, so text that never looked like a date is not reported.
    if (text.size() != 8) return std::nullopt;
    const auto year = parseIntegerLiteral(std::string_view(text).substr(0, 4));
    const auto month = parseIntegerLiteral(std::string_view(text).substr(4, 2));
    const auto day = parseIntegerLiteral(std::string_view(text).substr(6, 2));
    if (!year || !month || !day) {
        if (error) *error = "Invalid radix-10 number";
        return std::nullopt;
    }
    // No offset is set, so the result has isUtc false. "20241301" becomes 1 January 2025.
    DateTimeParts parts;
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    return normalized(parts);
}

AclDataValue processFieldValue(std::string_view latin1, const AclField& field) {
    const std::string cleaned = cleanFixedWidthValue(latin1);
    const std::string& category = field.type;
    if (category == "Numeric") {
        if (cleaned.empty()) return field.decimals.value_or(0) >= 1 ? AclDataValue(0.0) : AclDataValue(int64_t{0});
        return parseNumericFieldValue(cleaned, field);
    }
    if (category == "Datetime" || category == "DateTime") {
        // A blank date is an empty value, distinct from an unreadable one, which is kept as text
        // below.
        if (cleaned.empty()) return std::monostate{};
        std::string error;
        if (auto dateTime = parseAclDateTime(cleaned, &error)) return *dateTime;
        const std::string text = latin1ToUtf8(cleaned);
        // "N/A" has no hyphen and not eight characters, so it passes silently; "12-34" is logged.
        if (!error.empty()) aclFilLog("Error parsing date value \"" + text + "\": " + error);
        return text;
    }
    return latin1ToUtf8(cleaned);
}

}  // namespace fernhollow
