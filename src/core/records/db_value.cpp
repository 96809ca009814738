/*
 * Turns database values into display text, reads integers out of them and looks up row values by
 * column name. Date and timestamp text share one calendar conversion that works for days before
 * 1970 too. Rows keep names and values in parallel lists, so a value is found by the position of
 * its name.
 */
#include "core/records/db_value.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace fernhollow {
namespace {

// Folds only A to Z, independent of the locale; other bytes, such as those of accented UTF-8
// letters, must be equal.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Moves day zero to 0000-03-01, so that a leap day falls at the end of a counted year. Day 0
    // becomes 719468, which is era 4, day 135080 of the era, year 369 of the era and day 306 of
    // the year, and comes out as 1970-01-01.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: -1 belongs
    // to era -1, not era 0. This keeps the day of the era between 0 and 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0 to February as 11, and the 153 days of five months give the
    // uneven month lengths without a table.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year that began the March before, so they belong to
    // the next calendar year.
    if (m <= 2) ++y;
}

std::string formatYmd(int64_t days) {
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[32];
    // Years outside 0 to 9999 are written without padding and with their own sign, since a
    // zero-padded width would count the minus sign.
    if (y >= 0 && y <= 9999) {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld-%02u-%02u", static_cast<long long>(y), m, d);
    }
    return buffer;
}

}  // namespace

// DuckDB's infinite dates and timestamps, written as DuckDB writes them.
std::string formatDbDate(DbDate date) {
    if (date.daysSinceEpoch == std::numeric_limits<int32_t>::max()) return "infinity";
    // The negative marker is minus the maximum, not the minimum of the type, which is one lower.
    if (date.daysSinceEpoch == -std::numeric_limits<int32_t>::max()) return "-infinity";
    return formatYmd(date.daysSinceEpoch);
}

std::string formatDbTimestamp(DbTimestamp timestamp) {
    if (timestamp.microsSinceEpoch == std::numeric_limits<int64_t>::max()) return "infinity";
    if (timestamp.microsSinceEpoch == -std::numeric_limits<int64_t>::max()) return "-infinity";
    const int64_t perDay = 86400LL * 1000000LL;
    int64_t micros = timestamp.microsSinceEpoch;
    int64_t days = micros / perDay;
    int64_t rest = micros % perDay;
    // The remainder takes the sign of the timestamp, so a time before 1970 borrows a day. One
    // microsecond before the epoch gives day -1 and 86399999999 microseconds, that is 1969-12-31
    // 23:59:59.999999.
    if (rest < 0) {
        rest += perDay;
        --days;
    }
    const int64_t seconds = rest / 1000000;
    const int64_t fraction = rest % 1000000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, " %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    std::string text = formatYmd(days) + buffer;
    // Whole seconds carry no fraction; otherwise six digits are written, so 1500000 microseconds
    // ends in 00:00:01.500000.
    if (fraction != 0) {
        std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction));
        text += buffer;
    }
    return text;
}

std::string dbValueText(const DbValue& value) {
    struct Visitor {
        // Null gives empty text, so callers cannot tell it from an empty string by this result.
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(const DbBigInteger& v) const { return v.digits; }
        std::string operator()(double v) const {
            char buffer[64];
            // to_chars writes the shortest text that reads back as the same double, whatever the
            // locale, so 1.0 becomes 1. It adds no terminator, hence the string is cut at
            // result.ptr.
            auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(const DbDecimal& v) const { return v.text; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(DbDate v) const { return formatDbDate(v); }
        std::string operator()(DbTimestamp v) const { return formatDbTimestamp(v); }
        std::string operator()(const DbBlob& v) const {
            std::string text;
            static const char* hex = "0123456789ABCDEF";
            for (uint8_t byte : v.bytes) {
                // The backslash is escaped along with unprintable bytes, so a literal one cannot
                // be mistaken for the start of an escape. The bytes 41 5C 00 in hexadecimal become
                // A\x5C\x00.
                if (byte >= 32 && byte < 127 && byte != '\\') {
                    text += static_cast<char>(byte);
                } else {
                    text += "\\x";
                    text += hex[byte >> 4];
                    text += hex[byte & 15];
                }
            }
            return text;
        }
    };
    return std::visit(Visitor{}, value);
}

// Accepts integers, booleans as 1 or 0, and big integers or strings whose whole trimmed text is a
// number in the 64-bit range. Doubles, decimals, dates and blobs give none, even when they hold a
// whole number.
std::optional<int64_t> dbValueInteger(const DbValue& value) {
    if (auto v = std::get_if<int64_t>(&value)) return *v;
    if (auto v = std::get_if<bool>(&value)) return *v ? 1 : 0;
    const std::string* text = nullptr;
    if (auto v = std::get_if<DbBigInteger>(&value)) text = &v->digits;
    if (auto v = std::get_if<std::string>(&value)) text = v;
    if (!text) return std::nullopt;
    size_t begin = 0, end = text->size();
    while (begin < end && std::isspace(static_cast<unsigned char>((*text)[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>((*text)[end - 1]))) --end;
    int64_t parsed = 0;
    auto first = text->data() + begin;
    auto last = text->data() + end;
    // from_chars does not accept a leading plus sign, so it is skipped here to let "+5" read as 5.
    if (first != last && *first == '+') ++first;
    auto result = std::from_chars(first, last, parsed);
    // Stopping short of the end means trailing characters, so "12a" is refused instead of read as
    // 12. Overflow arrives as an error code, and blank text as an empty range.
    if (result.ec != std::errc() || result.ptr != last || first == last) return std::nullopt;
    return parsed;
}

const DbValue* DbRow::find(std::string_view name) const {
    if (!columns_) return nullptr;
    // Bounded by both lists, so a row with fewer values than columns is not read past its end.
    // With duplicate names the first one wins.
    for (size_t i = 0; i < values_.size() && i < columns_->size(); ++i) {
        if ((*columns_)[i] == name) return &values_[i];
    }
    return nullptr;
}

const DbValue* DbRow::findIgnoringCase(std::string_view name) const {
    // The exact name goes first, so in a row with both ID and id, asking for id finds id even when
    // ID comes earlier.
    if (const DbValue* exact = find(name)) return exact;
    if (!columns_) return nullptr;
    for (size_t i = 0; i < values_.size() && i < columns_->size(); ++i) {
        if (equalsIgnoringAsciiCase((*columns_)[i], name)) return &values_[i];
    }
    return nullptr;
}

const DbValue& DbRow::get(std::string_view name) const {
    // Static because a reference to it is returned. A missing column thus looks the same as one
    // holding this default value; use find to tell them apart.
    static const DbValue null;
    const DbValue* found = find(name);
    return found ? *found : null;
}

// Names and values are pushed together so that their positions match, which the lookups rely on.
// Duplicate names are kept, though a lookup reaches only the first. The entries are taken by
// value, so moving out of them leaves the caller's copy alone.
DbRow makeDbRow(std::vector<std::pair<std::string, DbValue>> entries) {
    auto columns = std::make_shared<std::vector<std::string>>();
    std::vector<DbValue> values;
    for (auto& [name, value] : entries) {
        columns->push_back(name);
        values.push_back(std::move(value));
    }
    return DbRow(std::move(columns), std::move(values));
}

}  // namespace fernhollow
