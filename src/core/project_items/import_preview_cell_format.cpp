/*
 * Turns raw cell texts and values into what a grid shows, by column kind. Numbers are rounded on
 * decimal digits: a plain decimal text supplies its own, and another number is printed from its
 * double far enough to decide the rounding. Dates are tried against one chosen layout or a fixed
 * list, then against general fallbacks. Text that no step can read is shown as text, so a bad cell
 * does not stop a preview.
 */
#include "core/project_items/import_preview_cell_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

constexpr long long kMicrosPerDay = 86400LL * 1000000LL;
// 1899-12-30, the day before Excel's serial 1, in days since 1970-01-01.
constexpr long long kExcelEpochDays = -25569;

std::string withoutCommas(std::string_view text) {
    std::string out;
    for (char c : config_text::trim(text)) {
        if (c != ',') out += c;
    }
    return out;
}

std::string padded(long long value, int width) {
    char buffer[32];
    // The sign stands outside the padded width, so -5 at width 4 gives "-0005".
    std::snprintf(buffer, sizeof buffer, value < 0 ? "-%0*lld" : "%0*lld", width, value < 0 ? -value : value);
    return buffer;
}

std::string formatDateOnly(const IsoDateTimeFields& f) {
    return padded(f.year, 4) + "-" + padded(f.month, 2) + "-" + padded(f.day, 2);
}

std::string displayFormattedDateTime(const IsoDateTimeFields& f) {
    // Milliseconds are not printed, but they count here: 00:00:00.250 still shows its time as
    // 00:00:00, while an exact midnight shows the date alone.
    if (f.hour == 0 && f.minute == 0 && f.second == 0 && f.millisecond == 0) return formatDateOnly(f);
    return formatDateOnly(f) + " " + padded(f.hour, 2) + ":" + padded(f.minute, 2) + ":" + padded(f.second, 2);
}

std::string formatDatePreview(const std::string& text, std::optional<TextDateFormat> dateFormat) {
    if (!dateFormat) {
        // A plain number is read as a serial before any other layout.
        static constexpr TextDateFormat::Value kOrder[] = {
            TextDateFormat::excelSerial, TextDateFormat::isoYmd,      TextDateFormat::isoYmdSlash,
            TextDateFormat::ymdCompact,  TextDateFormat::ydmCompact,  TextDateFormat::dmyCompact,
            TextDateFormat::mdyCompact,  TextDateFormat::usMdySlash,  TextDateFormat::usMdySlash2,
            TextDateFormat::usMdyDash,   TextDateFormat::euDmySlash,  TextDateFormat::euDmyDash};
        // The first layout that reads the text wins, so the order of the list settles texts that
        // fit several, such as a slashed date whose day and month could change places.
        for (const auto format : kOrder) {
            if (auto iso = parseTextToIsoDate(text, format)) return *iso;
        }
    } else if (auto iso = parseTextToIsoDate(text, *dateFormat)) {
        return *iso;
    }
    // Also reached when a chosen layout did not fit; the other layouts of the list are not tried
    // in that case.
    if (const auto fields = readIso8601(text)) return formatDateOnly(*fields);
    return text;
}

std::string formatDateTimePreview(const std::string& text, std::optional<TextDateTimeFormat> dateTimeFormat) {
    if (!dateTimeFormat) {
        static constexpr TextDateTimeFormat::Value kOrder[] = {
            TextDateTimeFormat::isoDateTimeTMs, TextDateTimeFormat::isoDateTimeMs,   TextDateTimeFormat::isoDateTimeT,
            TextDateTimeFormat::isoDateTime,    TextDateTimeFormat::usMdyDateTimeMs, TextDateTimeFormat::usMdyDateTime};
        for (const auto format : kOrder) {
            if (auto iso = parseTextToIsoDateTime(text, format)) return *iso;
        }
    } else if (auto iso = parseTextToIsoDateTime(text, *dateTimeFormat)) {
        return *iso;
    }
    // A serial is tried after the written layouts, and also when a chosen format has failed.
    // "45292.5" becomes "2024-01-01 12:00:00".
    auto fields = parseExcelSerialToDateTime(text);
    if (!fields) {
        std::string isoText = text;
        // Only the first space is replaced, the one between date and time, to give the text the
        // ISO form with T.
        if (const auto space = isoText.find(' '); space != std::string::npos) isoText[space] = 'T';
        fields = readIso8601(isoText);
    }
    return fields ? displayFormattedDateTime(*fields) : text;
}

// Adds one to the magnitude held in `digits` (decimal digits only).
void incrementDigits(std::string& digits) {
    // Carries from the last digit to the left: "199" becomes "200". If every digit was 9 they are
    // all zeros after the loop, and a leading 1 makes "99" into "100".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The number written by its digits, rounded to `decimals` places with a tie away from zero. A
// result of only zeros carries no sign.
std::string roundedDigits(bool negative, const std::string& integerDigits, std::string fractionDigits, int decimals) {
    const size_t kept = static_cast<size_t>(decimals);
    // Pads to one digit more than is kept, because the digit after the kept ones is read below to
    // decide the rounding.
    if (fractionDigits.size() <= kept) fractionDigits.append(kept + 1 - fractionDigits.size(), '0');
    std::string digits = (integerDigits.empty() ? "0" : integerDigits) + fractionDigits.substr(0, kept);
    if (fractionDigits[kept] >= '5') incrementDigits(digits);
    // Measured from the end after the increment, since a carry can lengthen the number: 9.996 at
    // two places has the digits "999", which become "1000" and split into "10" and "00".
    const size_t integerLength = digits.size() - kept;
    std::string out = negative && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    out += digits.substr(0, integerLength);
    if (kept > 0) out += "." + digits.substr(integerLength);
    return out;
}

std::string printedMagnitude(double magnitude, int precision) {
    // The first call measures the length without the terminating null. The buffer has one more
    // place for it, which is cut off again afterwards.
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, magnitude);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", precision, magnitude);
    text.resize(static_cast<size_t>(length));
    return text;
}

// A plain decimal text ("-12.345", "7", ".5") in fixed point from its own digits, so that a value
// written with a tie is not first moved off it by a double; none for any other text.
std::optional<std::string> fixedPointOfDecimalText(const std::string& text, int decimals) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    const size_t point = text.find('.', i);
    const std::string integerDigits = text.substr(i, point == std::string::npos ? std::string::npos : point - i);
    const std::string fractionDigits = point == std::string::npos ? "" : text.substr(point + 1);
    // A second point or an exponent fails this test, so "1.2.3" and "1e3" are not taken as plain
    // decimals. An empty part passes, which admits ".5" and "7."; a lone sign or point was refused
    // above.
    const auto allDigits = [](const std::string& part) { return part.find_first_not_of("0123456789") == std::string::npos; };
    if (integerDigits.empty() && fractionDigits.empty()) return std::nullopt;
    if (!allDigits(integerDigits) || !allDigits(fractionDigits)) return std::nullopt;
    const size_t firstNonZero = integerDigits.find_first_not_of('0');
    // Leading zeros are removed, so "007.5" shows as "7.50" at two places; roundedDigits puts back
    // a single 0 when nothing is left.
    return roundedDigits(negative, firstNonZero == std::string::npos ? "" : integerDigits.substr(firstNonZero),
                         fractionDigits, std::clamp(decimals, 0, kMostCsvDecimals));
}

// A text number in fixed point: its own digits when it is plain decimal, else through a double.
std::optional<std::string> fixedPointOfText(const std::string& text, int decimals) {
    if (auto exact = fixedPointOfDecimalText(config_text::trim(text), decimals)) return exact;
    const auto number = parseFloatingPointText(text);
    if (!number) return std::nullopt;
    return formatFixedPoint(*number, decimals);
}

}  // namespace

std::string formatFixedPoint(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    // Both special values must leave before the digits are split, as their printed form has no
    // decimal point.
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    decimals = std::clamp(decimals, 0, 8);
    // printf rounds an exact tie to even; the digits past the kept ones decide here instead. 26 more
    // digits settle every case but a printed "5000...": only then is the exact expansion needed
    // (a double has at most 1074 fraction digits).
    std::string printed = printedMagnitude(std::fabs(value), decimals + 26);
    const size_t point = printed.find('.');
    const std::string tail = printed.substr(point + 1 + decimals);
    // A tail beginning 4999... for longer than the printed digits would also appear as 5000... and
    // be rounded up wrongly. The longer print tells it from a true tie, such as 2.5 at no places.
    if (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) {
        printed = printedMagnitude(std::fabs(value), 1080);
    }
    return roundedDigits(value < 0, printed.substr(0, point), printed.substr(point + 1), decimals);
}

std::optional<IsoDateTimeFields> parseExcelSerialToDateTime(std::string_view text) {
    const auto value = parseFloatingPointText(withoutCommas(text));
    // NaN passes both range comparisons as false, so it needs the test for finite values.
    if (!value || !std::isfinite(*value) || *value < 1 || *value >= 1000000) return std::nullopt;
    const double days = std::floor(*value);
    // Whole days are counted as integers and only the fraction goes through a double. Serial 1 is
    // day -25568, 1899-12-31; a fraction of 0.5 adds 43200000000 microseconds.
    long long micros = (kExcelEpochDays + static_cast<long long>(days)) * kMicrosPerDay;
    if (const double fraction = *value - days; fraction > 0) {
        micros += std::llround(fraction * static_cast<double>(kMicrosPerDay));
    }
    return dateTimeFieldsFromEpochMicros(micros);
}

std::string formatImportPreviewCell(const std::string& value, std::optional<TextDateFormat> dateFormat,
                                    std::optional<TextDateTimeFormat> dateTimeFormat, std::optional<int> decimals,
                                    const std::string& kind) {
    if (kind == "numeric") {
        // The commas are removed for reading only: "1,234.5" shows as "1234.50", while a text that
        // is no number comes back with its commas.
        return fixedPointOfText(withoutCommas(value), decimals.value_or(2)).value_or(value);
    }
    if (kind != "date" && kind != "datetime") return value;
    const std::string trimmed = config_text::trim(value);
    if (trimmed.empty()) return value;
    return kind == "date" ? formatDatePreview(trimmed, dateFormat) : formatDateTimePreview(trimmed, dateTimeFormat);
}

std::string formatNumericCellDisplay(const DbValue& value, int decimals) {
    if (const auto* integer = std::get_if<int64_t>(&value)) return formatFixedPoint(static_cast<double>(*integer), decimals);
    if (const auto* real = std::get_if<double>(&value)) return formatFixedPoint(*real, decimals);
    const std::string text = dbValueText(value);
    const std::string cleaned = withoutCommas(text);
    // A blank or comma-only cell keeps its text instead of becoming a zero.
    if (cleaned.empty()) return text;
    return fixedPointOfText(cleaned, decimals).value_or(text);
}

}  // namespace fernhollow
