#include "core/importers/import_cell_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/written_number.h"
#include "core/utils/civil_date.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr int64_t kDecimal18Limit = 1000000000000000000LL;  // 10^18
constexpr int64_t kMicrosPerDay = 86400000000LL;
constexpr int64_t kSerialEpochDays = -25569;  // 1899-12-30

std::optional<double> serialNumber(std::string_view text) {
    std::string cleaned;
    for (char c : text) {
        if (c != ',') cleaned += c;
    }
    auto value = parseFloatingPointText(cleaned);
    if (!value || !(*value >= 1 && *value < 6000000)) return std::nullopt;
    return value;
}

std::optional<int64_t> microsOfFields(const IsoDateTimeFields& f) {
    if (f.year < -290000 || f.year > 290000) return std::nullopt;
    const int64_t days = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
    return days * kMicrosPerDay + (static_cast<int64_t>(f.hour) * 3600 + f.minute * 60 + f.second) * 1000000LL +
           static_cast<int64_t>(f.millisecond) * 1000 + f.microsecond;
}

std::optional<int32_t> daysOfIsoText(const std::optional<std::string>& iso) {
    if (!iso) return std::nullopt;
    auto fields = readIso8601(*iso);
    if (!fields) return std::nullopt;
    return static_cast<int32_t>(daysFromCivil(fields->year, static_cast<unsigned>(fields->month),
                                              static_cast<unsigned>(fields->day)));
}

std::optional<int64_t> microsOfIsoText(const std::optional<std::string>& iso) {
    if (!iso) return std::nullopt;
    auto fields = readIso8601(*iso);
    return fields ? microsOfFields(*fields) : std::nullopt;
}

// The layouts tried without a format, in the order of the import statements' automatic reading.
const std::vector<TextDateFormat>& automaticDateFormats() {
    static const std::vector<TextDateFormat> formats = {
        TextDateFormat::isoYmd,     TextDateFormat::isoYmdSlash, TextDateFormat::ymdCompact, TextDateFormat::usMdySlash,
        TextDateFormat::usMdySlash2, TextDateFormat::euDmySlash, TextDateFormat::euDmyDash,  TextDateFormat::usMdyDash};
    return formats;
}

}  // namespace

namespace import_cell_values_detail {

// A plain number: sign, digits, point, exponent, nothing else.
std::optional<int64_t> plainDecimalValue(const std::string& text, int decimals) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;  // all significant digits, the point removed
    long long pointAt = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<long long>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 10000) return std::nullopt;
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    if (pointAt < 0) pointAt = static_cast<long long>(digits.size());
    // The value is 0.digits * 10^(pointAt + exponent); keep `decimals` digits after the point.
    const long long integerDigits = pointAt + exponent;
    const long long keep = integerDigits + decimals;  // digits of the scaled integer
    int64_t scaled = 0;
    bool roundUp = false;
    for (long long k = 0; k < keep; ++k) {
        const int digit = k < static_cast<long long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0;
        if (scaled > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
        scaled = scaled * 10 + digit;
        if (scaled >= kDecimal18Limit) return std::nullopt;
    }
    if (keep >= 0 && keep < static_cast<long long>(digits.size())) roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    if (roundUp && ++scaled >= kDecimal18Limit) return std::nullopt;
    return negative ? -scaled : scaled;
}

}  // namespace import_cell_values_detail

std::optional<int64_t> decimalCellValue(std::string_view raw, int decimals) {
    decimals = decimals < 0 ? 0 : (decimals > 8 ? 8 : decimals);
    const std::string text(config_text::trim(raw));
    if (auto plain = import_cell_values_detail::plainDecimalValue(text, decimals)) return plain;
    // A text cell as people write numbers: a currency sign, grouped thousands, a negative in
    // parentheses or with a trailing minus; a comma that groups no thousands is no number.
    if (auto written = readWrittenNumber(text, false)) return import_cell_values_detail::plainDecimalValue(*written, decimals);
    return std::nullopt;
}

bool decimalCellRounds(std::string_view raw, int decimals) {
    decimals = decimals < 0 ? 0 : (decimals > 8 ? 8 : decimals);
    const std::string text(config_text::trim(raw));
    // Most cells hold no more decimals than kept: nothing to round, nothing to read twice.
    const std::size_t point = text.find('.');
    if (point == std::string::npos && text.find_first_of("eE") == std::string::npos) return false;
    std::optional<std::string> plain;
    if (import_cell_values_detail::plainDecimalValue(text, decimals)) plain = text;
    else plain = readWrittenNumber(text, false);
    if (!plain) return false;
    const double scaled = std::strtod(plain->c_str(), nullptr) * std::pow(10.0, decimals);
    const double tolerance = std::max(1e-6, std::fabs(scaled) * 1e-14);
    return std::fabs(scaled - std::round(scaled)) > tolerance;
}

std::optional<int32_t> dateCellValue(std::string_view raw, const std::string& dateFormatId) {
    const std::string text(config_text::trim(raw));
    if (text.empty()) return std::nullopt;
    const auto format = TextDateFormat::fromStorageId(dateFormatId);
    if (format) {
        if (auto days = daysOfIsoText(parseTextToIsoDate(text, *format))) return days;
    }
    // ISO text is what a workbook's real date cells read as: a layout chosen for dates typed
    // as text must not empty them.
    if (auto fields = readIso8601(text); fields && (!format || text.size() == 10)) {
        return static_cast<int32_t>(
            daysFromCivil(fields->year, static_cast<unsigned>(fields->month), static_cast<unsigned>(fields->day)));
    }
    if (!format) {
        for (TextDateFormat layout : automaticDateFormats()) {
            if (auto days = daysOfIsoText(parseTextToIsoDate(text, layout))) return days;
        }
    }
    if (auto serial = serialNumber(text)) return static_cast<int32_t>(kSerialEpochDays + static_cast<int64_t>(std::floor(*serial)));
    return std::nullopt;
}

std::optional<int64_t> timestampCellValue(std::string_view raw, const std::string& dateTimeFormatId) {
    const std::string text(config_text::trim(raw));
    if (text.empty()) return std::nullopt;
    if (auto format = TextDateTimeFormat::fromStorageId(dateTimeFormatId)) {
        if (auto micros = microsOfIsoText(parseTextToIsoDateTime(text, *format))) return micros;
        // A workbook's real date-time cells read as ISO text, whatever layout typed ones use.
        if (text.size() >= 19 && text[4] == '-' && text[10] == ' ') {
            if (auto fields = readIso8601(text)) return microsOfFields(*fields);
        }
        return std::nullopt;
    }
    if (auto fields = readIso8601(text)) return microsOfFields(*fields);
    for (TextDateTimeFormat format : TextDateTimeFormat::values()) {
        if (auto micros = microsOfIsoText(parseTextToIsoDateTime(text, format))) return micros;
    }
    if (auto serial = serialNumber(text)) {
        return kSerialEpochDays * kMicrosPerDay + static_cast<int64_t>(std::llround(*serial * 86400000.0)) * 1000;
    }
    return std::nullopt;
}

std::optional<bool> booleanCellValue(std::string_view raw) {
    std::string text = config_text::trim(raw);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "0" || text == "no") return false;
    return std::nullopt;
}

}  // namespace fernhollow
