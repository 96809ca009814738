/*
 * Makes the display texts for ACL cells, headers and computed fields. Cells have two routes:
 * formatFieldValue rounds to the decimals of the field and passes texts through number reading,
 * while plainCellText ignores the field and shows the value as it is held. Both give an empty text
 * for an absent value. The functions keep no state, so they may be called in any order.
 */
#include "core/acl_data_viewer/acl_cell_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/utils/config_text.h"

namespace fernhollow::acl_cell_text {
namespace {

constexpr std::array kNumericRawTypes{"PRINT", "NUMERIC", "FLOAT", "MICRO", "PACKED"};

std::string rawType(const AclField& field) { return config_text::toUpper(config_text::trim(field.aclFieldType.value_or(""))); }

// The largest double has 309 digits before the point; with a sign, the point and 8 decimals that
// is 319 characters, which fits the buffer. Callers therefore limit the decimals first.
std::string fixed(double number, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, number);
    return text;
}

std::optional<double> readNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double number = 0;
    const char* begin = text.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (*begin == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
    // The number must use up the whole text: "12" reads as 12, but "12 kg" gives none, as does a
    // value out of range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::string dateTimeText(const AclDateTime& t) {
    char text[48];
    // Microseconds are cut to milliseconds, not rounded: 1999 shows as .001.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u.%03u", static_cast<long long>(t.year), t.month,
                  t.day, t.hour, t.minute, t.second, t.microsecond / 1000);
    return text;
}

}  // namespace

std::string formatNumericCellDisplay(const AclDataValue& value, int decimals) {
    decimals = std::clamp(decimals, 0, 8);
    if (const auto* i = std::get_if<int64_t>(&value)) return fixed(static_cast<double>(*i), decimals);
    if (const auto* d = std::get_if<double>(&value)) return fixed(*d, decimals);
    if (std::holds_alternative<std::monostate>(value)) return "";
    const std::string own = aclDataValueText(value);
    std::string cleaned = config_text::trim(own);
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
    const auto number = readNumber(cleaned);
    // "1,234.5" with 2 decimals shows as 1234.50. A text that is no number comes back from the
    // untouched copy, with its commas and outer blanks.
    return number ? fixed(*number, decimals) : own;
}

bool isComputedField(const AclField& field) { return rawType(field) == "COMPUTED"; }

bool isNumericField(const AclField& field) {
    if (field.type == "Numeric") return true;
    const std::string raw = rawType(field);
    return std::find(kNumericRawTypes.begin(), kNumericRawTypes.end(), raw) != kNumericRawTypes.end();
}

std::string formatFieldValue(const AclDataValue* value, const AclField& field) {
    if (value == nullptr || std::holds_alternative<std::monostate>(*value)) return "";
    if (isNumericField(field)) return formatNumericCellDisplay(*value, field.decimals.value_or(0));
    return aclDataValueText(*value);
}

std::string shortestDoubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    const double magnitude = std::fabs(value);
    // Zero is kept out of the exponent form, which its size below 1e-6 would otherwise select; it
    // ends as "0.0".
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        // std::to_chars writes at least two exponent digits, so 1e-7 arrives as "1e-07" and is
        // rebuilt below without the padding.
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
        std::string out(text, end);
        const auto e = out.find('e');
        std::string mantissa = out.substr(0, e);
        std::string exponent = out.substr(e + 1);
        const char sign = exponent[0] == '-' ? '-' : '+';
        if (exponent[0] == '-' || exponent[0] == '+') exponent.erase(0, 1);
        // The limit of size minus one leaves at least one digit standing, even if the exponent
        // were nothing but zeros.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        return mantissa + "e" + sign + exponent;
    }
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    std::string out(text, end);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string plainCellText(const AclDataValue* value) {
    if (value == nullptr) return "";
    if (const auto* s = std::get_if<std::string>(value)) {
        // The character is taken as unsigned because std::isspace is undefined for negative values
        // other than EOF.
        const bool blank = std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c) != 0; });
        const bool nuls = std::all_of(s->begin(), s->end(), [](char c) { return c == '\0'; });
        return blank || nuls ? "" : *s;
    }
    if (const auto* i = std::get_if<int64_t>(value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(value)) return shortestDoubleText(*d);
    if (const auto* t = std::get_if<AclDateTime>(value)) return dateTimeText(*t);
    // Reached by the empty alternative, std::monostate.
    return "";
}

std::string fieldSubtitle(const AclField& field) {
    if (isComputedField(field)) return "Computed Field";
    return field.type + " (" + std::to_string(field.length) + ")";
}

std::string computedFieldRules(const AclField& field, bool withSample) {
    // An empty formula counts as missing, and a formula of the field's own wins over the sample.
    if (field.computedFormula && !field.computedFormula->empty()) return *field.computedFormula;
    if (withSample && field.name == "c_TestOverLimit") {
        return "*C 18 2 \n\" ** Over Limit ** \" IF RunningTotal_TransactionAmt > Credit_Limit\n\"  -  \"";
    }
    return "Formula not available for " + field.name;
}

std::string computedFieldTitle(const AclField& field) { return "Computed Field: " + field.name; }

}  // namespace fernhollow::acl_cell_text
