/*
 * Turns the text of a column type into the type an import writes, and the text a driver returns
 * for a cell into the value DuckDB stores. One table of types serves the type parser, the SQL text
 * of a type and the mapping alike. The cell readers are strict: each accepts one plain layout and
 * gives none for anything else, so that the caller can leave the text to DuckDB's own cast. None
 * of them throws on a bad value, whereas a malformed decimal width does throw.
 */
#include "core/importers/odbc/odbc_typed_cells.h"

#include <charconv>
#include <regex>

#include "core/utils/civil_date.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_typed_cells_detail {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// The value of a run of ASCII digits, or none when a character is not one.
std::optional<int64_t> digitsValue(std::string_view text) {
    // An empty run is not zero. There is no overflow check here, so callers must pass short runs:
    // two to six digits from the date and time readers, at most 18 from the integer reader.
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!isDigitChar(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD" of a real day in years 1 to 9999.
std::optional<int64_t> plainDays(std::string_view text) {
    // The fixed length and the two dashes are checked first, so the substr calls below stay in
    // range and "2024-1-5" gives none.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digitsValue(text.substr(0, 4));
    const auto month = digitsValue(text.substr(5, 2));
    const auto day = digitsValue(text.substr(8, 2));
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    // February is listed with 29 days, and the leap test then refuses the 29th in common years:
    // 1900-02-29 gives none because 1900 divides by 100 but not by 400, while 2000-02-29 passes.
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*day > kMonthDays[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
    return daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

}  // namespace odbc_typed_cells_detail

using namespace odbc_typed_cells_detail;

// Each kind appears once, and lookups by kind rely on that. The DuckDB names must stay in upper
// case, because odbcColumnTypeOf compares them with upper-cased text.
const std::vector<OdbcImportType>& odbcImportTypes() {
    using Kind = OdbcColumnType::Kind;
    static const std::vector<OdbcImportType> types = {
        {"varchar", "Text", Kind::text, "VARCHAR"},
        {"integer", "Integer", Kind::integer, "INTEGER"},
        {"bigint", "Big integer", Kind::bigint, "BIGINT"},
        {"decimal", "Decimal", Kind::decimal, "DECIMAL"},
        {"double", "Double", Kind::real, "DOUBLE"},
        {"date", "Date", Kind::date, "DATE"},
        {"time", "Time", Kind::time, "TIME"},
        {"timestamp", "Timestamp", Kind::timestamp, "TIMESTAMP"},
        {"timestamptz", "Timestamp with time zone", Kind::timestamptz, "TIMESTAMPTZ"},
        {"boolean", "Boolean", Kind::boolean, "BOOLEAN"},
        {"blob", "Binary", Kind::blob, "BLOB"}};
    return types;
}

// The width is always written out for a decimal, since the table holds the bare name "DECIMAL".
std::string OdbcColumnType::sql() const {
    if (kind == Kind::decimal) return "DECIMAL(" + std::to_string(precision) + ", " + std::to_string(scale) + ")";
    for (const OdbcImportType& type : odbcImportTypes()) {
        if (type.kind == kind) return type.duckType;
    }
    return "VARCHAR";
}

OdbcColumnType odbcColumnTypeOf(const std::string& typeText, const std::string& column) {
    using Kind = OdbcColumnType::Kind;
    const std::string type = config_text::toUpper(config_text::trim(typeText));
    OdbcColumnType out;
    for (const OdbcImportType& named : odbcImportTypes()) {
        // A bare "DECIMAL" matches here too and still goes through the width parsing below.
        // Without a match the kind stays text.
        if (type == named.duckType) out.kind = named.kind;
    }
    if (type == "TIMESTAMP WITH TIME ZONE") out.kind = Kind::timestamptz;
    if (!config_text::startsWith(type, "DECIMAL") && !config_text::startsWith(type, "NUMERIC")) return out;
    // The width goes into the statements as numbers read here, never as the saved text.
    static const std::regex kDecimal(R"((DECIMAL|NUMERIC)\s*(\(\s*(\d{1,2})\s*(,\s*(\d{1,2})\s*)?\))?)");
    std::smatch match;
    if (!std::regex_match(type, match, kDecimal)) {
        throw FernhollowException("Column \"" + column + "\": the type \"" + typeText + "\" is not a decimal width such as DECIMAL(18, 2).");
    }
    out.kind = Kind::decimal;
    // Group 3 is the precision and group 5 the scale. "DECIMAL(10, 2)" gives 10 and 2,
    // "DECIMAL(10)" gives 10 and 0, and a bare "NUMERIC" keeps the defaults of 18 and 3. The
    // pattern admits at most two digits, so stoi cannot overflow.
    if (match[3].matched) {
        out.precision = std::stoi(match[3].str());
        out.scale = match[5].matched ? std::stoi(match[5].str()) : 0;
    }
    // The limit of 38 digits also keeps the scaled values of odbcPlainDecimal within an __int128.
    if (out.precision < 1 || out.precision > 38 || out.scale > out.precision) {
        throw FernhollowException("Column \"" + column + "\": the type \"" + typeText +
                                  "\" needs a width of 1 to 38 digits and no more decimals than digits.");
    }
    return out;
}

std::optional<int64_t> odbcPlainInteger(std::string_view text, bool bigint) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Any 18 digits fit an int64_t, so no overflow test is needed. A longer text gives none even
    // if its value would fit, and a lone "-" is empty by now.
    if (text.empty() || text.size() > 18) return std::nullopt;
    auto value = digitsValue(text);
    if (!value) return std::nullopt;
    if (negative) *value = -*value;
    if (!bigint && (*value < INT32_MIN || *value > INT32_MAX)) return std::nullopt;
    return value;
}

// Drops the point by appending the decimals to the whole digits and padding with zeros up to the
// scale. With scale 2, "-12.5" goes 12, 125, 1250 and returns -1250.
std::optional<__int128> odbcPlainDecimal(std::string_view text, int precision, int scale) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Digits are required on both sides of a point, so ".5" and "5." give none.
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    if (fraction.size() > static_cast<std::size_t>(scale)) return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    // Leading zeros are already stripped, so they don't count against the width. A single "0"
    // passes even when no whole digits are allowed: "0.25" as DECIMAL(2, 2) gives 25.
    if (whole.size() > static_cast<std::size_t>(precision - scale) && whole != "0") return std::nullopt;
    __int128 value = 0;
    for (char c : whole) {
        if (!isDigitChar(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    for (int i = 0; i < scale; ++i) {
        const char c = static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] : '0';
        if (!isDigitChar(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Walks the text against a plain number grammar before converting it, because from_chars by itself
// would also take words such as "inf" and "nan" or stop early at trailing text.
std::optional<double> odbcPlainReal(std::string_view text) {
    const std::size_t start = !text.empty() && text.front() == '-' ? 1 : 0;
    std::size_t i = start;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && isDigitChar(text[i])) ++i;
        return i > from;
    };
    if (!digits()) return std::nullopt;
    // The comma steps over the point before digits() runs, so a point without a digit after it
    // gives none.
    if (i < text.size() && text[i] == '.' && (++i, !digits())) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number outside the range of a double ends here as none.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> odbcPlainBoolean(std::string_view text) {
    static const std::pair<const char*, bool> kWords[] = {{"1", true},  {"true", true},   {"yes", true},
                                                          {"0", false}, {"false", false}, {"no", false}};
    for (const auto& [word, value] : kWords) {
        if (config_text::equalsIgnoreCase(text, word)) return value;
    }
    return std::nullopt;
}

std::optional<int32_t> odbcPlainDate(std::string_view text) {
    const auto days = plainDays(text);
    if (!days) return std::nullopt;
    return static_cast<int32_t>(*days);
}

// Needs "YYYY-MM-DD HH:MM:SS", with an optional point and one to six decimals. "1970-01-02
// 00:00:01.5" is day 1 plus 1 second plus 500000 microseconds, which gives 86401500000.
std::optional<int64_t> odbcPlainTimestamp(std::string_view text) {
    if (text.size() < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    const auto days = plainDays(text.substr(0, 10));
    const auto hour = digitsValue(text.substr(11, 2));
    const auto minute = digitsValue(text.substr(14, 2));
    const auto second = digitsValue(text.substr(17, 2));
    if (!days || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    int64_t micros = 0;
    if (text.size() > 19) {
        const std::string_view fraction = text.substr(20);
        if (text[19] != '.' || fraction.empty() || fraction.size() > 6) return std::nullopt;
        const auto value = digitsValue(fraction);
        if (!value) return std::nullopt;
        micros = *value;
        // Pads the fraction to microseconds: "5" becomes 500000 and "25" becomes 250000.
        for (std::size_t i = fraction.size(); i < 6; ++i) micros *= 10;
    }
    return ((*days * 24 + *hour) * 60 + *minute) * 60 * 1000000 + *second * 1000000 + micros;
}

}  // namespace fernhollow
