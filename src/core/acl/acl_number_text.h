#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fernhollow::acl_number_text {

// A number read from a delimited cell: an integer when the text is one, else a real number.
using Number = std::variant<long long, double>;

// Surrounding white space allowed; an optional sign; integers in decimal digits, reals in the
// usual decimal and exponent forms, "NaN" and "Infinity".
std::optional<Number> parse(std::string_view text);

// An integer in plain decimal; a real number in its shortest form that reads back to the same
// value, always with a fractional part ("1000.0"), in exponent form ("1e+21", "1e-7") from 10^21
// up and below 10^-6.
std::string shortest(const Number& number);

// Fixed notation with that many decimals (exponent form from 10^21 up).
std::string fixed(const Number& number, int decimals);

}  // namespace fernhollow::acl_number_text
