/*
 * Turns the text of one cell into the number, date, timestamp or truth value a column stores, and
 * tells what that conversion would lose. Numbers are split into digits and a point position, so
 * scaling and rounding work on decimal digits. Dates and timestamps try a chosen layout or a fixed
 * order of readings, and from the fields found days or microseconds since 1970 are counted. The
 * functions that ask whether a text reads or loses something repeat conditions of the value
 * functions, so the two sides must change together.
 */
#include "core/importers/import_cell_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/written_number.h"
#include "core/utils/civil_date.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr int64_t kMicrosPerDay = 86400000000LL;
constexpr int64_t kSerialEpochDays = -25569;  // 1899-12-30

// Commas are dropped first, so "45,354" reads as 45354. The upper bound also keeps a compact date
// such as 20240303 from passing as a day number.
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
    // Keeps the sum below within int64: 290000 years are about 9.15e18 microseconds, against a
    // maximum of 9.22e18.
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

// A workbook's real date and date-time cells read as ISO text ("2024-03-03 13:45:00"): a layout
// chosen for dates typed as text must not empty them.
bool isWorkbookDateTimeText(const std::string& text) { return text.size() >= 19 && text[4] == '-' && text[10] == ' '; }

// The layouts tried without a format, in the order of the import statements' automatic reading.
const std::vector<TextDateFormat>& automaticDateFormats() {
    // The first layout that reads a text wins. With slashes the US layouts stand before the
    // day-first one, so 03/04/2024 is March 4; with dashes the day-first one stands first, so
    // 03-04-2024 is 3 April.
    static const std::vector<TextDateFormat> formats = {
        TextDateFormat::isoYmd,     TextDateFormat::isoYmdSlash, TextDateFormat::ymdCompact, TextDateFormat::usMdySlash,
        TextDateFormat::usMdySlash2, TextDateFormat::euDmySlash, TextDateFormat::euDmyDash,  TextDateFormat::usMdyDash};
    return formats;
}

}  // namespace

namespace import_cell_values_detail {

// A plain number's digits: sign, digits, point, exponent, nothing else. Its value is
// 0.digits * 10^integerDigits.
struct PlainNumberDigits {
    bool negative = false;
    std::string digits;  // the point removed
    // Can be negative or exceed the digit count: "5e-3" has digits "5" and -2 here, "12e3" has
    // "12" and 5.
    long long integerDigits = 0;
};

// One pass over sign, digits and point, then an optional exponent that moves the point: "-12.50e1"
// gives digits "1250" and integerDigits 2 + 1 = 3, that is 125 with the sign kept apart. Leading
// and trailing zeros stay in the digits. A second point or a stray character ends the pass early
// and the text is refused.
std::optional<PlainNumberDigits> plainNumberDigits(const std::string& text) {
    PlainNumberDigits number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
    long long pointAt = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number.digits += c;
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<long long>(number.digits.size());
        } else {
            break;
        }
    }
    if (number.digits.empty()) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            exponent = exponent * 10 + (text[i] - '0');
            // Tested inside the loop, so a long exponent cannot overflow. It also bounds the digit
            // loop of plainDecimalValue for a text like "0e9999", whose value does not reach the
            // limit that would stop it.
            if (exponent > 10000) return std::nullopt;
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    if (pointAt < 0) pointAt = static_cast<long long>(number.digits.size());
    number.integerDigits = pointAt + exponent;
    return number;
}

// Builds the scaled integer digit by digit and rounds on the first digit left out: "2.345" with 2
// decimals keeps 1 + 2 = 3 digits, 234, and the 5 after them makes it 235. The sign is applied
// last, so "-2.345" gives -235.
std::optional<__int128> plainDecimalValue(const std::string& text, int decimals) {
    const auto number = plainNumberDigits(text);
    if (!number) return std::nullopt;
    const std::string& digits = number->digits;
    // Keep `decimals` digits after the point.
    const long long keep = number->integerDigits + decimals;  // digits of the scaled integer
    // The column's type holds this many digits in all: 10^digits is the first value past it.
    __int128 limit = 1;
    for (int k = 0; k < csvDecimalDigits(decimals); ++k) limit *= 10;
    __int128 scaled = 0;
    for (long long k = 0; k < keep; ++k) {
        // A text with fewer digits than are kept is filled up with zeros: "12" with 2 decimals
        // becomes 1200.
        const int digit = k < static_cast<long long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0;
        scaled = scaled * 10 + digit;  // below the limit before, so at most 10^39: no overflow
        if (scaled >= limit) return std::nullopt;
    }
    // With keep at 0 the first digit still rounds, so ".5" with no decimals becomes 1. Below 0 the
    // value is under a tenth of the last unit kept and stays 0.
    const bool roundUp = keep >= 0 && keep < static_cast<long long>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5';
    if (roundUp && ++scaled >= limit) return std::nullopt;
    return number->negative ? -scaled : scaled;
}

}  // namespace import_cell_values_detail

namespace {

std::size_t significantDigits(const import_cell_values_detail::PlainNumberDigits& number) {
    const std::size_t first = number.digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : number.digits.find_last_not_of('0') - first + 1;
}

}  // namespace

std::optional<__int128> decimalCellValue(std::string_view raw, int decimals) {
    decimals = std::clamp(decimals, 0, kMostCsvDecimals);
    const std::string text(config_text::trim(raw));
    if (auto plain = import_cell_values_detail::plainDecimalValue(text, decimals)) return plain;
    // A text cell as people write numbers: a currency sign, grouped thousands, a negative in
    // parentheses or with a trailing minus; a comma that groups no thousands is no number.
    if (auto written = readWrittenNumber(text, false)) return import_cell_values_detail::plainDecimalValue(*written, decimals);
    return std::nullopt;
}

std::optional<NumberTextDigits> numberTextDigits(std::string_view raw) {
    // Most numbers are plain integers: their digits are counted where they stand.
    {
        std::size_t i = !raw.empty() && (raw[0] == '-' || raw[0] == '+') ? 1 : 0;
        const std::size_t start = i;
        while (i < raw.size() && raw[i] == '0') ++i;
        const std::size_t significant = i;
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
        // "007" counts one digit and "000" none. An empty text or a lone sign has no digit after
        // start and goes on to the full reading, as does a text with spaces around it.
        if (i == raw.size() && i > start) return NumberTextDigits{0, static_cast<long long>(i - significant)};
    }
    const std::string text(config_text::trim(raw));
    auto number = import_cell_values_detail::plainNumberDigits(text);
    std::optional<std::string> written;
    if (!number && (written = readWrittenNumber(text, false))) number = import_cell_values_detail::plainNumberDigits(*written);
    if (!number) return std::nullopt;
    // A double written to 17 significant digits, as workbooks store 1234.5599999999999, stands for
    // the shortest text that reads back as it (1234.56); every other text is its value digit by digit.
    if (significantDigits(*number) == 17) {
        char shortest[64];
        // The written form is parsed where there is one, since strtod would stop at a currency
        // sign or a grouping comma.
        const auto read = std::strtod(written ? written->c_str() : text.c_str(), nullptr);
        const auto out = std::to_chars(shortest, shortest + sizeof shortest, read);
        if (out.ec == std::errc()) {
            auto reread = import_cell_values_detail::plainNumberDigits(std::string(shortest, out.ptr));
            if (reread && significantDigits(*reread) < 17) number = std::move(reread);
        }
    }
    const std::size_t last = number->digits.find_last_not_of('0');
    if (last == std::string::npos) return NumberTextDigits{};
    const auto first = static_cast<long long>(number->digits.find_first_not_of('0'));
    // "1.50" has digits "150", integerDigits 1 and its last significant digit at index 1: 1
    // decimal and 1 digit before the point. "0.05" gives 2 and 0, the clamp absorbing the zero
    // after the point.
    return NumberTextDigits{std::max(0LL, static_cast<long long>(last) + 1 - number->integerDigits),
                            std::max(0LL, number->integerDigits - first)};
}

bool decimalCellRounds(std::string_view raw, int decimals) {
    decimals = std::clamp(decimals, 0, kMostCsvDecimals);
    const std::string text(config_text::trim(raw));
    // Most cells hold no more decimals than kept: nothing to round, nothing to read twice.
    if (text.find('.') == std::string::npos && text.find_first_of("eE") == std::string::npos) return false;
    const auto digits = numberTextDigits(text);
    return digits && digits->decimals > decimals;
}

std::optional<int32_t> dateCellValue(std::string_view raw, const std::string& dateFormatId) {
    const std::string text(config_text::trim(raw));
    if (text.empty()) return std::nullopt;
    const auto format = TextDateFormat::fromStorageId(dateFormatId);
    if (format) {
        if (auto days = daysOfIsoText(parseTextToIsoDate(text, *format))) return days;
    }
    // With a layout chosen, ISO text is taken just as a bare date or a workbook's date-time;
    // without one, whatever readIso8601 accepts.
    if (auto fields = readIso8601(text); fields && (!format || text.size() == 10 || isWorkbookDateTimeText(text))) {
        return static_cast<int32_t>(
            daysFromCivil(fields->year, static_cast<unsigned>(fields->month), static_cast<unsigned>(fields->day)));
    }
    if (!format) {
        for (TextDateFormat layout : automaticDateFormats()) {
            if (auto days = daysOfIsoText(parseTextToIsoDate(text, layout))) return days;
        }
    }
    // 45354.75 gives -25569 + 45354 = 19785, which is 2024-03-03; the floor drops the 18:00.
    if (auto serial = serialNumber(text)) return static_cast<int32_t>(kSerialEpochDays + static_cast<int64_t>(std::floor(*serial)));
    return std::nullopt;
}

bool dateLayoutTriedWithoutOne(TextDateFormat format) {
    const auto& tried = automaticDateFormats();
    return std::find(tried.begin(), tried.end(), format) != tried.end();
}

// These are the readings dateCellValue falls back on when a chosen layout fails; a change to one
// there calls for the same change here.
bool dateCellReadsUnderEveryLayout(std::string_view raw) {
    const std::string text(config_text::trim(raw));
    if (readIso8601(text) && (text.size() == 10 || isWorkbookDateTimeText(text))) return true;
    return serialNumber(text).has_value();
}

// A serial day number does not count here, unlike for dates, because timestampCellValue tries none
// once a layout is chosen. The microseconds are computed too, since a year out of their range
// yields no value.
bool timestampCellReadsUnderEveryLayout(std::string_view raw) {
    const std::string text(config_text::trim(raw));
    return isWorkbookDateTimeText(text) && readIso8601(text) && microsOfFields(*readIso8601(text));
}

// Expects a trimmed text and looks at its form alone, so "01/02/2024" is true as well and the
// caller must check that it is a number. "0" and "0.5" are false, as no digit follows the zero
// directly.
bool numberTextIsReshaped(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const auto digit = [&text](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (digit(i) && text[i] == '0' && digit(i + 1)) return true;
    return text.size() >= 2 && text.back() == '.' && digit(text.size() - 2);
}

// "-1.50" has its point at index 2 of 5 characters: 5 - 2 - 1 = 2. A digit is needed before the
// point and nothing but digits may follow it, so ".5" and "1.5e3" give 0.
int writtenNumberDecimals(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || i >= text.size() || text[i] != '.') return 0;
    const std::size_t point = i++;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() ? static_cast<int>(text.size() - point - 1) : 0;
}

bool numberTextIsReshaped(std::string_view text, int decimals) {
    if (numberTextIsReshaped(text)) return true;
    const int written = writtenNumberDecimals(text);
    // "1.50" with 1 decimal has one digit too many, a 0, and is reshaped; "1.55" is not, since its
    // last 5 is a matter for decimalCellRounds.
    if (written <= std::max(decimals, 0)) return false;
    // Only zeros past the decimals: digits that are not zeros are rounded, and counted so.
    return text.find_first_not_of('0', text.size() - static_cast<std::size_t>(written - std::max(decimals, 0))) ==
           std::string_view::npos;
}

bool dateCellCutsTime(std::string_view raw) {
    const std::string text = config_text::trim(raw);
    if (text.size() > 10 && text[4] == '-') {
        const auto fields = readIso8601(text);
        return fields && (fields->hour || fields->minute || fields->second || fields->millisecond || fields->microsecond);
    }
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    const auto serial = serialNumber(text);
    // The fraction is rounded to milliseconds, as in timestampCellValue. The remainder makes a
    // fraction that rounds up to a full day count as no time.
    return serial && std::llround((*serial - std::floor(*serial)) * 86400000.0) % 86400000 != 0;
}

std::optional<int64_t> timestampCellValue(std::string_view raw, const std::string& dateTimeFormatId) {
    const std::string text(config_text::trim(raw));
    if (text.empty()) return std::nullopt;
    if (auto format = TextDateTimeFormat::fromStorageId(dateTimeFormatId)) {
        if (auto micros = microsOfIsoText(parseTextToIsoDateTime(text, *format))) return micros;
        if (isWorkbookDateTimeText(text)) {
            if (auto fields = readIso8601(text)) return microsOfFields(*fields);
        }
        // A chosen layout ends the search: a serial number such as 45354 that the layout does not
        // read gives none here, though dateCellValue would take it.
        return std::nullopt;
    }
    if (auto fields = readIso8601(text)) return microsOfFields(*fields);
    for (TextDateTimeFormat format : TextDateTimeFormat::values()) {
        if (auto micros = microsOfIsoText(parseTextToIsoDateTime(text, format))) return micros;
    }
    if (auto serial = serialNumber(text)) {
        // Rounding to whole milliseconds before scaling absorbs the error of a binary fraction:
        // 45354.5 gives 19785 days and 12 hours.
        return kSerialEpochDays * kMicrosPerDay + static_cast<int64_t>(std::llround(*serial * 86400000.0)) * 1000;
    }
    return std::nullopt;
}

std::optional<bool> booleanCellValue(std::string_view raw) {
    std::string text = config_text::trim(raw);
    // std::tolower is undefined for a negative char, which a byte past 0x7F can be, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "0" || text == "no") return false;
    return std::nullopt;
}

}  // namespace fernhollow
