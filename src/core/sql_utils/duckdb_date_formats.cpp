/*
 * Turns dates and date-times written as text into canonical ISO text, and guesses from samples
 * which layout a column uses. Single values go through a reader for their layout, then a calendar
 * check, then formatting; ISO text and epoch microseconds pass through carryFields, which does the
 * day and offset arithmetic. Inference runs the same readers over the samples and counts how many
 * each layout reads, with stricter shape checks so that similar layouts stay apart. The format
 * classes are thin indexes into two static tables, so table order and enumerator order must agree.
 * Text that cannot be read gives an empty optional, not an exception.
 */
#include "core/sql_utils/duckdb_date_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// One table row per format. storageId is the key fromStorageId looks up, so changing one makes ids
// saved under the old spelling resolve to nothing; pattern is in strptime notation.
struct FormatRow {
    std::string name;
    std::string storageId;
    std::string label;
    std::string pattern;
};

// The accessors use the enumerator's value as the row index, so row i must describe enumerator i.
// A row inserted or moved here needs the same change in the enumeration.
const std::vector<FormatRow>& dateRows() {
    static const std::vector<FormatRow> rows = {
        {"isoYmd", "iso_ymd", "YYYY-MM-DD", "%Y-%m-%d"},
        {"isoYmdSlash", "iso_ymd_slash", "YYYY/MM/DD", "%Y/%m/%d"},
        {"usMdySlash", "us_mdy_slash", "MM/DD/YYYY", "%m/%d/%Y"},
        {"usMdySlash2", "us_mdy_slash_2", "MM/DD/YY", "%m/%d/%y"},
        {"euDmySlash", "eu_dmy_slash", "DD/MM/YYYY", "%d/%m/%Y"},
        {"usMdyDash", "us_mdy_dash", "MM-DD-YYYY", "%m-%d-%Y"},
        {"euDmyDash", "eu_dmy_dash", "DD-MM-YYYY", "%d-%m-%Y"},
        {"ymdCompact", "ymd_compact", "YYYYMMDD", "%Y%m%d"},
        {"ydmCompact", "ydm_compact", "YYYYDDMM", "%Y%d%m"},
        {"dmyCompact", "dmy_compact", "DDMMYYYY", "%d%m%Y"},
        {"mdyCompact", "mdy_compact", "MMDDYYYY", "%m%d%Y"},
        {"excelSerial", "excel_serial", "Excel serial number", ""},
        {"dMonYy", "d_mon_yy", "D-Mon-YY", "%d-%b-%y"},
    };
    return rows;
}

// Indexed by enumerator value like dateRows. The isoDateTime and isoDateTimeSeconds rows share
// label and pattern; their names and storage ids alone tell them apart. In the patterns %g is
// DuckDB's three-digit millisecond field.
const std::vector<FormatRow>& dateTimeRows() {
    static const std::vector<FormatRow> rows = {
        {"isoDateTimeMs", "iso_datetime_ms", "YYYY-MM-DD HH:mm:ss.SSS", "%Y-%m-%d %H:%M:%S.%g"},
        {"isoDateTime", "iso_datetime", "YYYY-MM-DD HH:mm:ss", "%Y-%m-%d %H:%M:%S"},
        {"isoDateTimeTMs", "iso_datetime_t_ms", "YYYY-MM-DDTHH:mm:ss.SSS", "%Y-%m-%dT%H:%M:%S.%g"},
        {"isoDateTimeT", "iso_datetime_t", "YYYY-MM-DDTHH:mm:ss", "%Y-%m-%dT%H:%M:%S"},
        {"isoDateTimeSeconds", "iso_datetime_seconds", "YYYY-MM-DD HH:mm:ss", "%Y-%m-%d %H:%M:%S"},
        {"usMdyDateTimeMs", "us_mdy_datetime_ms", "MM/DD/YYYY HH:mm:ss.SSS", "%m/%d/%Y %H:%M:%S.%g"},
        {"usMdyDateTime", "us_mdy_datetime", "MM/DD/YYYY HH:mm:ss", "%m/%d/%Y %H:%M:%S"},
        {"euDmyDateTimeMinutes", "eu_dmy_datetime_minutes", "DD-MM-YYYY HH:mm", "%d-%m-%Y %H:%M"},
        {"euDmyDateTime", "eu_dmy_datetime", "DD-MM-YYYY HH:mm:ss", "%d-%m-%Y %H:%M:%S"},
    };
    return rows;
}

// Division rounded towards minus infinity, where C++ rounds towards zero: floorDiv(-1, 12) is -1,
// not 0. The calendar arithmetic needs this for years before 0 and instants before 1970.
long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The remainder takes the sign of b, so for a positive b it lies in 0..b-1: floorMod(-1, 12) is
// 11.
long long floorMod(long long a, long long b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
long long daysFromCivil(long long y, long long m, long long d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    // Day of the March-based year, from 0. The 153 / 5 term gives the days before each month:
    // January is month 10 counted from March, and (153 * 10 + 2) / 5 = 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01, so that 1970-01-01 comes out as 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: the same shift to March-based 400-year eras, then year, day of year
// and month are peeled off in turn. Both functions must keep the same constants, or a date would
// not survive the round trip.
void civilFromDays(long long z, long long& y, int& m, int& d) {
    z += 719468;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term handles the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 0..9 are March to December and 10 and 11 are January and
    // February, which the next line moves into the following civil year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

constexpr long long microsPerDay = 86400LL * 1000000LL;

// Builds the fields with every unit carried into range; offsetMinutes is subtracted.
IsoDateTimeFields carryFields(long long year, long long month, long long day, long long hour, long long minute,
                              long long second, long long micros, long long offsetMinutes) {
    const long long m0 = month - 1;
    year += floorDiv(m0, 12);
    // Month 13 becomes January of the next year: m0 is 12, so the year rises by one and the month
    // is 0 + 1.
    const long long m = floorMod(m0, 12) + 1;
    long long days = daysFromCivil(year, m, 1) + (day - 1);
    // The offset is subtracted to reach UTC, and the time of day may leave its range here. 00:30
    // at +02:00 is 30 - 120 = -90 minutes; the next two lines turn that into 22:30 of the day
    // before.
    long long tod = ((hour * 60 + minute - offsetMinutes) * 60 + second) * 1000000LL + micros;
    days += floorDiv(tod, microsPerDay);
    tod = floorMod(tod, microsPerDay);
    IsoDateTimeFields f;
    civilFromDays(days, f.year, f.month, f.day);
    const long long us = tod % 1000000LL;
    const long long secs = tod / 1000000LL;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>((secs / 60) % 60);
    f.second = static_cast<int>(secs % 60);
    // The microseconds are split in two fields: 123456 gives millisecond 123 and microsecond 456,
    // so microsecond stays within 0..999.
    f.millisecond = static_cast<int>(us / 1000);
    f.microsecond = static_cast<int>(us % 1000);
    return f;
}

// An optional group that took no part in the match counts as 0, which is how a date without a time
// gets midnight and an offset "+02" gets no minutes.
long long toNumber(const std::optional<std::string>& digits) {
    if (!digits || digits->empty()) return 0;
    // Digit groups are short; a sign may lead the year.
    return std::strtoll(digits->c_str(), nullptr, 10);
}

// Fraction digits to microseconds: the first six digits, padded on the right with zeros.
long long fractionMicros(const std::optional<std::string>& digits) {
    if (!digits) return 0;
    // Digits past the sixth are cut, not rounded: "1234567" gives 123456 microseconds, and "5" is
    // padded to 500000.
    std::string six = digits->substr(0, 6);
    while (six.size() < 6) six += '0';
    return std::strtoll(six.c_str(), nullptr, 10);
}

// width counts digits without the sign, so -5 at width 4 is "-0005".
std::string pad(long long value, int width) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    return negative ? "-" + digits : digits;
}

std::string formatDate(long long y, int m, int d) { return pad(y, 4) + "-" + pad(m, 2) + "-" + pad(d, 2); }

std::string formatDateTime(const IsoDateTimeFields& f) {
    std::string out = formatDate(f.year, f.month, f.day) + " " + pad(f.hour, 2) + ":" + pad(f.minute, 2) + ":" +
                      pad(f.second, 2);
    // Whole seconds are written without a fraction. Otherwise three digits follow, so 123456
    // microseconds print as ".123".
    if (f.millisecond != 0 || f.microsecond != 0) {
        out += '.';  // appended, not "." + pad(): GCC 12's -O3 sees a false overflow in the sum
        out += pad(f.millisecond, 3);
    }
    return out;
}

// Two-digit years fall in 1970 to 2069: 69 is 2069 and 70 is 1970. Years from 100 up pass
// unchanged, so a year written in full can go through here as well.
long long pivotYear(long long year) {
    if (year < 100) return year < 70 ? 2000 + year : 1900 + year;
    return year;
}

// Groups: 1 to 3 date, 4 to 6 time, 7 fraction, 8 whole zone, 9 its sign, 10 and 11 its hours and
// minutes. readIso8601 takes them by number, so a new capturing group shifts its reads. Separators
// are optional, so "20240115" matches too, but month, day and hour need two digits.
const ConfigRegex& isoRegex() {
    static const ConfigRegex re(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)");
    return re;
}

std::optional<std::string> excelSerialToIsoDate(double v) {
    // The range is checked while the value is still a double: NaN, infinity or a huge number has
    // no defined conversion to an integer.
    if (std::isnan(v) || std::isinf(v) || v < 1 || v >= 1000000) return std::nullopt;
    // The fraction of a serial is the time of day and is dropped: 45292.75 counts as 45292, which
    // gives 2024-01-01.
    const long long serial = static_cast<long long>(std::floor(v));
    long long y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(daysFromCivil(1899, 12, 30) + serial, y, m, d);
    return formatDate(y, m, d);
}

// Tells readSeparated how to read one layout: the expression and the capture group that holds each
// field. The pointer refers to a function-local static, so a layout may be copied freely. pivot
// asks for two-digit years to be widened.
struct SlashLayout {
    const ConfigRegex* regex;
    int monthGroup;
    int dayGroup;
    int yearGroup;
    bool pivot;
};

const ConfigRegex& ymdSlashRegex() {
    static const ConfigRegex re(R"(^(\d{4})/(\d{1,2})/(\d{1,2})$)");
    return re;
}
const ConfigRegex& shortSlashRegex() {
    static const ConfigRegex re(R"(^(\d{1,2})/(\d{1,2})/(\d{2,4})$)");
    return re;
}
// A layout that asks for a four-digit year reads no other: "2/8/15" is no year 15 (nor 2015).
const ConfigRegex& fourDigitSlashRegex() {
    static const ConfigRegex re(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)");
    return re;
}
const ConfigRegex& dashRegex() {
    static const ConfigRegex re(R"(^(\d{1,2})-(\d{1,2})-(\d{4})$)");
    return re;
}

// The separated layouts: which regular expression and which group holds which field.
std::optional<SlashLayout> separatedLayout(TextDateFormat format) {
    // Month first and day first share an expression and differ in the group numbers alone. Formats
    // without separators, with a month name or read by another reader give none, which
    // parseTextToIsoDate uses to move on to the compact layouts.
    switch (format) {
        case TextDateFormat::isoYmdSlash: return SlashLayout{&ymdSlashRegex(), 2, 3, 1, false};
        case TextDateFormat::usMdySlash: return SlashLayout{&fourDigitSlashRegex(), 1, 2, 3, false};
        case TextDateFormat::usMdySlash2: return SlashLayout{&shortSlashRegex(), 1, 2, 3, true};
        case TextDateFormat::euDmySlash: return SlashLayout{&fourDigitSlashRegex(), 2, 1, 3, false};
        case TextDateFormat::usMdyDash: return SlashLayout{&dashRegex(), 1, 2, 3, false};
        case TextDateFormat::euDmyDash: return SlashLayout{&dashRegex(), 2, 1, 3, false};
        default: return std::nullopt;
    }
}

struct Ymd {
    long long year;
    int month;
    int day;
};

// "3-Nov-23": the day, the English month's first three letters (any case) and a two-digit year
// (1970 to 2069), as DuckDB's %d-%b-%y reads them.
std::optional<Ymd> readDayMonthNameYear(const std::string& text) {
    static const ConfigRegex re(R"(^(\d{1,2})-([A-Za-z]{3})-(\d{2})$)");
    static const std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto match = re.search(text);
    if (!match) return std::nullopt;
    std::string name = match->group(2).value_or("");
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The position in the list is the month number less one ("nov" is at 10, so month 11), so the
    // list must stay in calendar order.
    const auto found = std::find(months.begin(), months.end(), name);
    if (found == months.end()) return std::nullopt;
    const long long year = pivotYear(toNumber(match->group(3)));
    const int month = static_cast<int>(found - months.begin()) + 1;
    const int day = static_cast<int>(toNumber(match->group(1)));
    if (!isValidYmd(year, month, day)) return std::nullopt;
    return Ymd{year, month, day};
}

// "31-01-2024 10:15": day, month, year, hours and minutes, no seconds.
const ConfigRegex& euDmyMinutesRegex() {
    static const ConfigRegex re(R"(^(\d{1,2})-(\d{1,2})-(\d{4})\s+(\d{1,2}):(\d{2})$)");
    return re;
}

// Both this expression and the one without seconds are anchored at the end, so a text matches at
// most one of them: "31-01-2024 10:15" is refused here.
const ConfigRegex& euDmySecondsRegex() {
    static const ConfigRegex re(R"(^(\d{1,2})-(\d{1,2})-(\d{4})\s+(\d{1,2}):(\d{2}):(\d{2})$)");
    return re;
}

std::optional<Ymd> readSeparated(const std::string& text, const SlashLayout& layout) {
    const auto match = layout.regex->search(text);
    if (!match) return std::nullopt;
    long long year = toNumber(match->group(layout.yearGroup));
    if (layout.pivot) year = pivotYear(year);
    const int month = static_cast<int>(toNumber(match->group(layout.monthGroup)));
    const int day = static_cast<int>(toNumber(match->group(layout.dayGroup)));
    // The expressions check digits alone; this turns down 02/30/2024, and also 25/04/2024 read
    // month first, which is what lets inference tell the two orders apart.
    if (!isValidYmd(year, month, day)) return std::nullopt;
    return Ymd{year, month, day};
}

// Compact layouts: field order of the eight digits.
std::optional<Ymd> cutCompact(const std::string& text, std::string_view order) {
    static const ConfigRegex eightDigits(R"(^\d{8}$)");
    if (!eightDigits.matches(text)) return std::nullopt;
    auto num = [&](std::size_t at, std::size_t len) { return std::stoll(text.substr(at, len)); };
    if (order == "ymd") return Ymd{num(0, 4), static_cast<int>(num(4, 2)), static_cast<int>(num(6, 2))};
    // Year, day, month: "20241301" is 13 January 2024, so the month is taken from position 6 and
    // the day from position 4.
    if (order == "ydm") return Ymd{num(0, 4), static_cast<int>(num(6, 2)), static_cast<int>(num(4, 2))};
    if (order == "dmy") return Ymd{num(4, 4), static_cast<int>(num(2, 2)), static_cast<int>(num(0, 2))};
    if (order == "mdy") return Ymd{num(4, 4), static_cast<int>(num(0, 2)), static_cast<int>(num(2, 2))};
    return std::nullopt;
}

std::string_view compactOrder(TextDateFormat format) {
    switch (format) {
        case TextDateFormat::ymdCompact: return "ymd";
        case TextDateFormat::ydmCompact: return "ydm";
        case TextDateFormat::dmyCompact: return "dmy";
        case TextDateFormat::mdyCompact: return "mdy";
        default: return "";
    }
}

// The test for inference, narrower than parsing: years outside 1800 to 2200 are refused, so that
// an eight-digit number such as 43210101 is not taken for a date in the year 4321.
bool matchCompactYmd(const std::string& text, std::string_view order) {
    const auto ymd = cutCompact(text, order);
    if (!ymd || ymd->year < 1800 || ymd->year > 2200) return false;
    return isValidYmd(ymd->year, ymd->month, ymd->day);
}

std::string replaceFirstSpaceWithT(std::string text) {
    const auto at = text.find(' ');
    if (at != std::string::npos) text[at] = 'T';
    return text;
}

// A fraction counts here when a dot follows the seconds. This decides between the millisecond
// formats and their plain twins.
bool hasFractionalSeconds(const std::string& trimmed) {
    static const ConfigRegex re(R"(:\d{2}\.\d{1,9})");
    return re.matches(trimmed);
}

// Expects text already trimmed. Each pair of formats with and without milliseconds splits on the
// fraction, so a sample that passes one of the pair fails the other.
bool sampleMatchesDateTimeFormat(const std::string& trimmed, TextDateTimeFormat format) {
    static const ConfigRegex isoSpace(R"(^\d{4}-\d{1,2}-\d{1,2}\s+\d{1,2}:\d{2})");
    static const ConfigRegex isoT(R"(^\d{4}-\d{1,2}-\d{1,2}T\d{1,2}:\d{2})");
    static const ConfigRegex usMs(R"(^\d{1,2}/\d{1,2}/\d{4}\s+\d{1,2}:\d{2}:\d{2}\.\d+)");
    static const ConfigRegex us(R"(^\d{1,2}/\d{1,2}/\d{4}\s+\d{1,2}:\d{2})");
    const bool fraction = hasFractionalSeconds(trimmed);
    switch (format) {
        case TextDateTimeFormat::isoDateTimeMs:
        case TextDateTimeFormat::isoDateTime:
        case TextDateTimeFormat::isoDateTimeSeconds:
            if (fraction != (format == TextDateTimeFormat::isoDateTimeMs)) return false;
            // The shape makes sure that a time is present, since readIso8601 also takes a bare
            // date; readIso8601 then checks the field ranges and the two-digit fields the shape
            // leaves loose.
            return isoSpace.matches(trimmed) && readIso8601(replaceFirstSpaceWithT(trimmed)).has_value();
        case TextDateTimeFormat::isoDateTimeTMs:
        case TextDateTimeFormat::isoDateTimeT:
            if (fraction != (format == TextDateTimeFormat::isoDateTimeTMs)) return false;
            return isoT.matches(trimmed) && readIso8601(trimmed).has_value();
        case TextDateTimeFormat::usMdyDateTimeMs:
            return fraction && usMs.matches(trimmed);
        case TextDateTimeFormat::usMdyDateTime:
            return !fraction && us.matches(trimmed);
        case TextDateTimeFormat::euDmyDateTimeMinutes:
            return euDmyMinutesRegex().matches(trimmed);
        case TextDateTimeFormat::euDmyDateTime:
            return euDmySecondsRegex().matches(trimmed);
    }
    return false;
}

}  // namespace

// --- the two enumerations -------------------------------------------------------------------

const std::string& TextDateFormat::storageId() const { return dateRows()[value_].storageId; }
const std::string& TextDateFormat::label() const { return dateRows()[value_].label; }
const std::string& TextDateFormat::pattern() const { return dateRows()[value_].pattern; }
const std::string& TextDateFormat::name() const { return dateRows()[value_].name; }
std::string TextDateFormat::toString() const { return "TextDateFormat." + name(); }

// Built once, on first use, and returned by reference. The loop ends at dMonYy, so that must
// remain the last enumerator; one added after it would be missing here and in fromStorageId.
const std::vector<TextDateFormat>& TextDateFormat::values() {
    static const std::vector<TextDateFormat> all = [] {
        std::vector<TextDateFormat> v;
        for (int i = 0; i <= dMonYy; ++i) v.emplace_back(static_cast<Value>(i));
        return v;
    }();
    return all;
}

// An exact, case-sensitive lookup. No id, an empty id and an unknown id all give none, so the
// caller chooses the default.
std::optional<TextDateFormat> TextDateFormat::fromStorageId(const std::optional<std::string>& id) {
    if (!id || id->empty()) return std::nullopt;
    for (const auto f : values()) {
        if (f.storageId() == *id) return f;
    }
    return std::nullopt;
}

const std::string& TextDateTimeFormat::storageId() const { return dateTimeRows()[value_].storageId; }
const std::string& TextDateTimeFormat::label() const { return dateTimeRows()[value_].label; }
const std::string& TextDateTimeFormat::pattern() const { return dateTimeRows()[value_].pattern; }
const std::string& TextDateTimeFormat::name() const { return dateTimeRows()[value_].name; }
std::string TextDateTimeFormat::toString() const { return "TextDateTimeFormat." + name(); }

// As for the date formats: euDmyDateTime ends the loop and must remain the last enumerator.
const std::vector<TextDateTimeFormat>& TextDateTimeFormat::values() {
    static const std::vector<TextDateTimeFormat> all = [] {
        std::vector<TextDateTimeFormat> v;
        for (int i = 0; i <= euDmyDateTime; ++i) v.emplace_back(static_cast<Value>(i));
        return v;
    }();
    return all;
}

std::optional<TextDateTimeFormat> TextDateTimeFormat::fromStorageId(const std::optional<std::string>& id) {
    if (!id || id->empty()) return std::nullopt;
    for (const auto f : values()) {
        if (f.storageId() == *id) return f;
    }
    return std::nullopt;
}

// --- shared readers ---------------------------------------------------------------------------

namespace {

// "YYYY-MM-DD", the shape nearly every imported date has: read without the regex, which costs
// more than the rest of the import of such a cell.
std::optional<IsoDateTimeFields> readPlainIsoDate(std::string_view text) {
    // The length and the two dashes settle the shape before any digit is read. Other ISO spellings
    // are not refused by this, since readIso8601 goes on to the regular expression.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    long long parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    // None here is not final: 2024-02-30 goes on to the regular expression in readIso8601 and is
    // refused there by the same calendar check.
    if (!isValidYmd(parts[0], static_cast<int>(parts[1]), static_cast<int>(parts[2]))) return std::nullopt;
    return carryFields(parts[0], parts[1], parts[2], 0, 0, 0, 0, 0);
}

}  // namespace

// The fields come back in UTC when the text carries an offset, and as written when it has none;
// the result does not show which. isoDateTimeOffsetMinutes answers that.
std::optional<IsoDateTimeFields> readIso8601(std::string_view text) {
    if (auto plain = readPlainIsoDate(text)) return plain;
    const auto m = isoRegex().search(text);
    if (!m) return std::nullopt;
    long long offsetMinutes = 0;
    // Group 9 is set for a numeric offset alone. "Z" leaves it out, and the offset stays 0.
    if (m->group(9)) {
        offsetMinutes = toNumber(m->group(10)) * 60 + toNumber(m->group(11));
        // The sign covers hours and minutes together: "-05:30" is -(5 * 60 + 30) = -330.
        if (*m->group(9) == "-") offsetMinutes = -offsetMinutes;
    }
    // A month 13 or a 25th hour is no date: carried over it would read as another (2024-13-01 as 2025-01-01).
    const long long year = toNumber(m->group(1)), month = toNumber(m->group(2)), day = toNumber(m->group(3));
    const long long hour = toNumber(m->group(4)), minute = toNumber(m->group(5)), second = toNumber(m->group(6));
    // Must come before carryFields, which would accept the values and carry them over. Second 60
    // is refused as well.
    if (!isValidYmd(year, static_cast<int>(month), static_cast<int>(day)) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return carryFields(year, month, day, hour, minute, second, fractionMicros(m->group(7)), offsetMinutes);
}

// Minutes east of UTC, judged by the ending of the text alone. None means that no offset is
// written, which differs from 0 for "Z" or "+00:00". Whether the part before it reads as a
// date-time is not checked here.
std::optional<int> isoDateTimeOffsetMinutes(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // A date in the form YYYY-MM-DD takes ten characters, so anything with a time after it is
    // longer.
    if (text.size() < 11) return std::nullopt;
    if (text.back() == 'Z' || text.back() == 'z') return 0;
    // The sign after the time: digits (and one colon) from it to the end, past the date's dashes.
    const std::size_t sign = text.find_last_of("+-");
    // A dash before position 11 belongs to the date. The sign must also follow the "T" or space
    // that starts the time.
    if (sign == std::string_view::npos || sign < 11 || text.find_first_of("T ") > sign) return std::nullopt;
    std::string digits;
    for (std::size_t i = sign + 1; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits += text[i];
        else if (text[i] != ':' || i != sign + 3) return std::nullopt;
    }
    // Hours alone or hours and minutes: "+02", "+0200" and "+02:00" pass, while "+2" and "+02:0"
    // do not.
    if (digits.size() != 2 && digits.size() != 4) return std::nullopt;
    const int minutes = std::stoi(digits.substr(0, 2)) * 60 + (digits.size() == 4 ? std::stoi(digits.substr(2)) : 0);
    return text[sign] == '-' ? -minutes : minutes;
}

// Negative values work too, since the carry rounds down: -1 gives 1969-12-31 23:59:59.999999.
IsoDateTimeFields dateTimeFieldsFromEpochMicros(long long micros) { return carryFields(1970, 1, 1, 0, 0, 0, micros, 0); }

// The expression sets the grammar before strtod runs, because strtod by itself also takes forms
// such as "0x10" and "inf". "5." and ".5" are numbers; a lone "." is not.
std::optional<double> parseFloatingPointText(std::string_view text) {
    static const ConfigRegex number(R"(^\s*([+-]?)(?:(NaN)|(Infinity)|(\d+\.?\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?))\s*$)");
    const auto m = number.search(text);
    if (!m) return std::nullopt;
    const bool negative = m->group(1) && *m->group(1) == "-";
    // NaN is read without a sign only; "-NaN" gives none.
    if (m->group(2)) return m->group(1)->empty() ? std::optional<double>(std::nan("")) : std::nullopt;
    if (m->group(3)) return negative ? -INFINITY : INFINITY;
    // strtod sees the digits without their sign, which the next line applies.
    const double v = std::strtod(m->group(4)->c_str(), nullptr);
    return negative ? -v : v;
}

// Undoes what spreadsheets and number formatting add to a date or serial: "45,292.0" becomes
// "45292" and "20240115.0" becomes "20240115". A fraction other than zeros stays, so "45292.5" is
// unchanged.
std::string normalizeDateSample(std::string_view sample) {
    std::string text;
    for (char c : config_text::trim(sample)) {
        if (c != ',') text += c;
    }
    static const ConfigRegex trailingZeros(R"(\.0+$)");
    if (text.find('.') == std::string::npos) return text;
    if (const auto m = trailingZeros.search(text)) text.erase(m->start);
    return text;
}

bool isValidYmd(long long year, int month, int day) {
    // The month has to be checked first, since it indexes the table of month lengths below.
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int limit = month == 2 && leap ? 29 : days[month - 1];
    return day <= limit;
}

// --- single values ----------------------------------------------------------------------------

std::optional<std::string> parseTextToIsoDate(std::string_view raw, TextDateFormat format) {
    const std::string text = normalizeDateSample(raw);
    if (text.empty()) return std::nullopt;
    if (format == TextDateFormat::isoYmd) {
        // The full ISO reader, so a text with a time also gives its date: "2024-01-15 10:30"
        // becomes "2024-01-15".
        const auto f = readIso8601(text);
        if (!f) return std::nullopt;
        return formatDate(f->year, f->month, f->day);
    }
    if (format == TextDateFormat::excelSerial) {
        const auto v = parseFloatingPointText(text);
        if (!v) return std::nullopt;
        return excelSerialToIsoDate(*v);
    }
    std::optional<Ymd> ymd;
    if (format == TextDateFormat::dMonYy) {
        ymd = readDayMonthNameYear(text);
    } else if (const auto layout = separatedLayout(format)) {
        ymd = readSeparated(text, *layout);
    } else {
        ymd = cutCompact(text, compactOrder(format));
        // cutCompact leaves the calendar unchecked; the other two readers have checked it already.
        if (ymd && !isValidYmd(ymd->year, ymd->month, ymd->day)) ymd.reset();
    }
    if (!ymd) return std::nullopt;
    return formatDate(ymd->year, ymd->month, ymd->day);
}

// Gives "YYYY-MM-DD HH:MM:SS", with milliseconds when there are any. The text is trimmed but not
// put through normalizeDateSample, whose comma removal would join the fraction in "10:00:00,5" to
// the seconds.
std::optional<std::string> parseTextToIsoDateTime(std::string_view raw, TextDateTimeFormat format) {
    const std::string text = config_text::trim(raw);
    if (text.empty()) return std::nullopt;
    std::optional<IsoDateTimeFields> fields;
    switch (format) {
        case TextDateTimeFormat::isoDateTimeTMs:
        case TextDateTimeFormat::isoDateTimeT:
            fields = readIso8601(text);
            break;
        case TextDateTimeFormat::isoDateTimeMs:
        case TextDateTimeFormat::isoDateTime:
        case TextDateTimeFormat::isoDateTimeSeconds:
            // All three space-separated ISO formats read alike; the difference between them
            // matters to inference, not to parsing.
            fields = readIso8601(replaceFirstSpaceWithT(text));
            break;
        case TextDateTimeFormat::usMdyDateTimeMs:
        case TextDateTimeFormat::usMdyDateTime: {
            static const ConfigRegex us(
                R"(^(\d{1,2})/(\d{1,2})/(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\.(\d+))?)");
            const auto m = us.search(text);
            if (!m) return std::nullopt;
            // As the ISO reader: a month 13 or 25 o'clock is no date-time, never one carried on
            // (13/01/2024 is not 1 January 2025).
            const long long year = pivotYear(toNumber(m->group(3)));
            const int month = static_cast<int>(toNumber(m->group(1)));
            const int day = static_cast<int>(toNumber(m->group(2)));
            const long long hour = toNumber(m->group(4)), minute = toNumber(m->group(5)), second = toNumber(m->group(6));
            if (!isValidYmd(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
            // Seconds and fraction are optional groups that count as 0 when absent, so both
            // month-first formats share this reader. The layout has no offset, hence the final 0.
            fields = carryFields(year, month, day, hour, minute, second, fractionMicros(m->group(7)), 0);
            break;
        }
        case TextDateTimeFormat::euDmyDateTimeMinutes:
        case TextDateTimeFormat::euDmyDateTime: {
            const bool seconds = format == TextDateTimeFormat::euDmyDateTime;
            const auto m = (seconds ? euDmySecondsRegex() : euDmyMinutesRegex()).search(text);
            if (!m) return std::nullopt;
            const int month = static_cast<int>(toNumber(m->group(2)));
            const int day = static_cast<int>(toNumber(m->group(1)));
            const long long hour = toNumber(m->group(4)), minute = toNumber(m->group(5));
            // Group 6 exists only in the expression with seconds, so it must not be asked for in
            // the other case.
            const long long second = seconds ? toNumber(m->group(6)) : 0;
            if (!isValidYmd(toNumber(m->group(3)), month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
            fields = carryFields(toNumber(m->group(3)), month, day, hour, minute, second, 0, 0);
            break;
        }
    }
    if (!fields) return std::nullopt;
    return formatDateTime(*fields);
}

// --- inference --------------------------------------------------------------------------------

bool textSampleMatchesDateFormat(std::string_view sample, TextDateFormat format) {
    const std::string text = normalizeDateSample(sample);
    if (text.empty()) return false;
    switch (format) {
        case TextDateFormat::isoYmd: {
            static const ConfigRegex shape(R"(^\d{4}-\d{1,2}-\d{1,2}$)");
            // The shape keeps "20240115" and texts with a time out of this format, although
            // readIso8601 reads both. "2024-1-5" passes the shape but fails the reader.
            return shape.matches(text) && readIso8601(text).has_value();
        }
        case TextDateFormat::excelSerial: {
            const auto v = parseFloatingPointText(text);
            // The same range as excelSerialToIsoDate. Its upper bound keeps eight-digit compact
            // dates such as 20240115 from counting as serials.
            return v && *v >= 1 && *v < 1000000;
        }
        case TextDateFormat::ymdCompact:
        case TextDateFormat::ydmCompact:
        case TextDateFormat::dmyCompact:
        case TextDateFormat::mdyCompact:
            return matchCompactYmd(text, compactOrder(format));
        case TextDateFormat::dMonYy:
            return readDayMonthNameYear(text).has_value();
        case TextDateFormat::usMdySlash:
        case TextDateFormat::usMdySlash2:
        case TextDateFormat::euDmySlash: {
            // The year's width tells the layouts apart: "2/20/19" is no year 19 of a four-digit layout.
            const std::size_t yearDigits = text.size() - text.rfind('/') - 1;
            if ((format == TextDateFormat::usMdySlash2) != (yearDigits == 2)) return false;
            return readSeparated(text, *separatedLayout(format)).has_value();
        }
        default:
            // The formats left here are isoYmdSlash, usMdyDash and euDmyDash. Each has a separated
            // layout, which the dereference relies on; a new format needs one too or a case of its
            // own.
            return readSeparated(text, *separatedLayout(format)).has_value();
    }
}

namespace {

// The default format is the answer when no sample can be read in any format.
struct DateFormatReading {
    TextDateFormat format = TextDateFormat::usMdySlash;
    std::size_t read = 0;  // samples the format reads
    std::size_t kept = 0;  // samples not blank
};

// Counts for each format how many of the nonblank samples it reads. One sample may count for
// several formats, as 03/04/2024 does for both slash orders.
DateFormatReading bestDateFormatReading(const std::vector<std::string>& samples) {
    std::vector<std::string> kept;
    for (const auto& s : samples) {
        std::string t = config_text::trim(s);
        if (!t.empty()) kept.push_back(std::move(t));
    }
    DateFormatReading best;
    best.kept = kept.size();
    // The order settles ties, the earlier format winning: "20240102" counts as year, month, day
    // before year, day, month.
    static const std::vector<TextDateFormat> order = {
        TextDateFormat::isoYmd,     TextDateFormat::isoYmdSlash, TextDateFormat::ymdCompact,
        TextDateFormat::ydmCompact, TextDateFormat::dmyCompact,  TextDateFormat::mdyCompact,
        TextDateFormat::usMdySlash, TextDateFormat::usMdySlash2, TextDateFormat::usMdyDash,
        TextDateFormat::euDmySlash, TextDateFormat::euDmyDash,   TextDateFormat::excelSerial,
        TextDateFormat::dMonYy,
    };
    for (const auto f : order) {
        std::size_t count = 0;
        for (const auto& s : kept) {
            if (textSampleMatchesDateFormat(s, f)) ++count;
        }
        // Strictly greater, so a later format must read more samples. With 03/04/2024 alone month
        // first stays; adding 25/04/2024 makes it 2 to 1 for day first.
        if (count > best.read) {
            best.format = f;
            best.read = count;
        }
    }
    return best;
}

// ceil(0.7 * n) in exact arithmetic.
std::size_t seventyPercentOf(std::size_t n) { return (7 * n + 9) / 10; }

}  // namespace

TextDateFormat inferTextDateFormat(const std::vector<std::string>& samples) {
    const DateFormatReading best = bestDateFormatReading(samples);
    if (best.kept == 0) return TextDateFormat::isoYmd;
    // A best format that reads too few samples is dropped for the month-first default. Of 5
    // samples (7 * 5 + 9) / 10 = 4 must read; 3 are not enough.
    if (best.read == 0 || best.read < seventyPercentOf(best.kept)) return TextDateFormat::usMdySlash;
    return best.format;
}

// Like inferTextDateFormat but without the seventy percent threshold: the format that reads the
// most samples is returned even if it reads just a few of them.
TextDateFormat dateColumnTextFormat(const std::vector<std::string>& samples) {
    const DateFormatReading best = bestDateFormatReading(samples);
    if (best.kept == 0) return TextDateFormat::isoYmd;
    return best.format;
}

TextDateTimeFormat inferTextDateTimeFormat(const std::vector<std::string>& samples) {
    // isoDateTimeSeconds is left out because it passes the very samples that isoDateTime passes.
    // The order also settles ties between counts.
    static const std::vector<TextDateTimeFormat> candidates = {
        TextDateTimeFormat::isoDateTimeTMs,  TextDateTimeFormat::isoDateTimeMs,
        TextDateTimeFormat::isoDateTimeT,    TextDateTimeFormat::isoDateTime,
        TextDateTimeFormat::usMdyDateTimeMs, TextDateTimeFormat::usMdyDateTime,
        TextDateTimeFormat::euDmyDateTime,   TextDateTimeFormat::euDmyDateTimeMinutes,
    };
    std::vector<std::size_t> counts(candidates.size(), 0);
    for (const auto& s : samples) {
        const std::string t = config_text::trim(s);
        if (t.empty()) continue;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (sampleMatchesDateTimeFormat(t, candidates[i])) {
                ++counts[i];
                // Each sample votes once, for the first candidate that takes it.
                break;
            }
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] > counts[best]) best = i;
    }
    // With no votes, as for an empty or wholly blank list, best still points at the first
    // candidate, so the default has to be returned here.
    if (counts[best] == 0) return TextDateTimeFormat::isoDateTime;
    return candidates[best];
}

bool sampleLooksLikeDateTime(std::string_view raw) {
    const std::string text = config_text::trim(raw);
    if (text.empty()) return false;
    // readIso8601 takes a bare date as midnight, so without this test "2024-01-15" would pass for
    // a date-time.
    if (text.find(':') == std::string::npos && text.find('T') == std::string::npos) return false;
    // Judges the shape alone and leaves the order of day and month open, so both "31-01-2024
    // 10:15" and "1/31/24 9:05" fit.
    static const ConfigRegex loose(R"(^\d{1,2}[/-]\d{1,2}[/-]\d{2,4}\s+\d{1,2}:\d{2})");
    return readIso8601(text).has_value() || loose.matches(text);
}

std::vector<std::string> collectTextSamples(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const auto& v : values) {
        // At most 80 samples, the first nonblank ones in column order, which bounds the work of
        // inference. They are returned untrimmed; the inference functions trim them.
        if (out.size() >= 80) break;
        if (!config_text::isBlank(v)) out.push_back(v);
    }
    return out;
}

}  // namespace fernhollow
