/*
 * Converts between the text of a delimited cell and a number held as a 64-bit integer or a double.
 * parse tries the integer reading first and falls back to a real, so the text decides which
 * alternative the variant holds. shortest and fixed turn that variant back into text, and both
 * rely on shortestReal where a double needs its shortest digits or exponent form.
 */
#include "core/acl/acl_number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/utils/config_text.h"

namespace fernhollow::acl_number_text {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
bool isDecimalReal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // One count covers both sides of the point, so "5." and ".5" pass while "." and "+" fail.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    // Text left over after the number, as in "1.2.3" or "12abc", makes the whole cell no number.
    return i == text.size();
}

std::optional<long long> parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
    }
    // Read as negative so that the smallest integer fits too.
    long long value = 0;
    for (char c : digits) {
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With -922337203685477580
        // so far, a digit 8 still fits and gives the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<long long>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is no integer here and
        // parse reads it as a real.
        if (value == std::numeric_limits<long long>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

// Takes the shortest round-trip digits from to_chars and places the point itself. 1234.5 arrives
// as "1.2345e+03", which gives digits "12345" and n = 4, hence "1234.5".
std::string shortestReal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    // from_chars refuses a leading plus, so the start moves past it; a minus is left for it to
    // read.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(),
                    exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the decimal point stands after n digits
    std::string out = value < 0 ? "-" : "";
    // Whole numbers are filled with zeros up to the point: 1000 has digits "1" and n = 4, so three
    // zeros and ".0" follow.
    if (k <= n && n <= 21) {
        out += digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.001 has digits "1" and n = -2, which gives "0." with two zeros and the digit. 1e-7 has
        // n = -6 and takes the exponent form below.
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
    }
    return out;
}

double asReal(const Number& number) {
    if (const auto* integer = std::get_if<long long>(&number)) return static_cast<double>(*integer);
    return std::get<double>(number);
}

}  // namespace

std::optional<Number> parse(std::string_view text) {
    const std::string trimmed = config_text::trim(text);
    if (auto integer = parseInteger(trimmed)) return Number(*integer);
    std::string_view body = trimmed;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // NaN is compared with its sign still on, so "-NaN" is refused, whereas "-Infinity" is
    // accepted through body.
    if (trimmed == "NaN") return Number(std::numeric_limits<double>::quiet_NaN());
    if (body == "Infinity") return Number(negative ? -HUGE_VAL : HUGE_VAL);
    if (!isDecimalReal(trimmed)) return std::nullopt;
    double value = 0;
    // Reads body because from_chars refuses a plus sign; the minus is put back in the return.
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow
        value = body.find_first_of("eE") != std::string_view::npos && body[body.find_first_of("eE") + 1] == '-'
                    ? 0.0
                    : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return Number(negative ? -value : value);
}

std::string shortest(const Number& number) {
    if (const auto* integer = std::get_if<long long>(&number)) return std::to_string(*integer);
    return shortestReal(std::get<double>(number));
}

std::string fixed(const Number& number, int decimals) {
    const double value = asReal(number);
    // Below 1e21 there are at most 21 digits before the point and, after the clamp, 20 behind it,
    // so the buffer is ample.
    if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e21) return shortestReal(value);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 20), value);
    return buffer;
}

}  // namespace fernhollow::acl_number_text
