/*
 * Turns a clicked cell and an operator into a SQL condition for the table viewer, and joins such
 * conditions into one WHERE text. A column's type text gives its category, the category gives the
 * operators on offer, and buildTableViewerCondition combines category, operator and cell text into
 * a clause and a short header sign. Number and date text is first rewritten by numberLiteral or
 * isoDate into one fixed form, and what they cannot read is thrown as a TableViewerFormatError. An
 * operator that does not fit its category gives no condition instead of an error.
 */
#include "core/table_viewer/table_viewer_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <regex>

#include "core/sql_utils/sql_quoting.h"
#include "core/table_viewer/table_viewer_sql.h"
#include "core/utils/civil_date.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::contains;
using config_text::trim;

std::string literal(const std::string& text) { return duckDbSqlStringLiteral(text); }

// Text of zeros alone keeps one digit: "000" becomes "0" and "007" becomes "7".
std::string stripLeadingZeros(std::string digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// The day count is passed by value, so a caller may compute it from the same year, month and day
// that are overwritten here.
void splitCivilDays(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
    const CivilDate date = fernhollow::civilFromDays(days);
    y = date.year;
    m = date.month;
    d = date.day;
}

bool validDay(int64_t y, unsigned m, unsigned d) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    // Century years are leap years only when divisible by 400: 2000 has a 29 February and 1900
    // does not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

TableViewerColumnCategory classifyColumnType(const std::string& typeText) {
    const auto type = config_text::toUpper(trim(typeText));
    // TIMESTAMP also begins with TIME, so it is excluded by name. A time of day has no calendar
    // day to compare and is therefore filtered as text.
    const bool timeOfDay = type.rfind("TIME", 0) == 0 && type.rfind("TIMESTAMP", 0) != 0;
    if (!timeOfDay && (contains(type, "DATE") || contains(type, "TIMESTAMP"))) return TableViewerColumnCategory::date;
    if (timeOfDay) return TableViewerColumnCategory::string;
    static const char* kNumberWords[] = {"INTEGER", "INT", "BIGINT", "SMALLINT", "TINYINT", "NUMERIC",
                                         "DECIMAL", "DOUBLE", "FLOAT", "REAL", "NUMBER"};
    for (const char* word : kNumberWords)
        if (contains(type, word)) return TableViewerColumnCategory::number;
    static const std::regex kNPrefix(R"(^N\s*\()");
    if (std::regex_search(type, kNPrefix)) return TableViewerColumnCategory::number;
    return TableViewerColumnCategory::string;
}

// The lists are static, so the returned reference stays valid. The NULL operators are not among
// them; buildTableViewerCondition switches to those when the cell is NULL.
const std::vector<TableViewerOperatorEntry>& tableViewerOperators(TableViewerColumnCategory category) {
    using Op = TableViewerFilterOperator;
    static const std::vector<TableViewerOperatorEntry> kString = {{"Equal (=)", Op::eq}, {"Not equal (<>)", Op::ne}};
    static const std::vector<TableViewerOperatorEntry> kNumber = {
        {"Equal (=)", Op::eq}, {"Not equal (<>)", Op::ne}, {"Greater (>)", Op::gt},
        {"Greater or equal (>=)", Op::gte}, {"Less (<)", Op::lt}, {"Less or equal (<=)", Op::lte}};
    static const std::vector<TableViewerOperatorEntry> kDate = {
        {"Same calendar day", Op::on}, {"Not same day", Op::notOn}, {"Before", Op::before}, {"After", Op::after}};
    switch (category) {
        case TableViewerColumnCategory::number: return kNumber;
        case TableViewerColumnCategory::date: return kDate;
        case TableViewerColumnCategory::string: break;
    }
    return kString;
}

std::string combineWhereClauses(const std::vector<TableViewerFilterCondition>& conditions) {
    std::string out;
    for (const auto& condition : conditions) {
        if (!out.empty()) out += " AND ";
        // The parentheses keep a clause whole, so an OR inside one could not regroup with the ANDs
        // around it. With no conditions the result is empty, and the caller must then leave out
        // WHERE.
        out += "(" + condition.sqlClause + ")";
    }
    return out;
}

std::optional<std::string> filterHeaderSignsForColumn(const std::vector<TableViewerFilterCondition>& conditions,
                                                      const std::string& columnName) {
    std::string out;
    // Kept apart from the text so that a condition with an empty sign still counts as a filter on
    // the column. Two filters on one column read like "> · <".
    bool any = false;
    for (const auto& condition : conditions) {
        if (!config_text::equalsIgnoreCase(condition.columnName, columnName)) continue;
        if (any) out += " \u00b7 ";
        out += condition.headerSign;
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

std::string TableViewerFilterSql::isNull(const std::string& column) { return quoteDuckDbIdent(column) + " IS NULL"; }
std::string TableViewerFilterSql::isNotNull(const std::string& column) {
    return quoteDuckDbIdent(column) + " IS NOT NULL";
}
std::string TableViewerFilterSql::stringEqual(const std::string& column, const std::string& value) {
    return quoteDuckDbIdent(column) + " = " + literal(value);
}
// In SQL a comparison with NULL is not true, so rows with NULL in this column are left out here as
// well as by stringEqual. The same holds for the number and date comparisons.
std::string TableViewerFilterSql::stringNotEqual(const std::string& column, const std::string& value) {
    return quoteDuckDbIdent(column) + " <> " + literal(value);
}
// The operator and the number go into the SQL unquoted, so the number has to come from
// numberLiteral and the operator from a fixed list.
std::string TableViewerFilterSql::numCompare(const std::string& column, const std::string& op,
                                             const std::string& number) {
    return quoteDuckDbIdent(column) + " " + op + " " + number;
}
// The calendar day of the value, so a TIMESTAMP at 14:30 is on its day, not only one at midnight.
std::string TableViewerFilterSql::dateOn(const std::string& column, const std::string& isoDate) {
    return "CAST(" + quoteDuckDbIdent(column) + " AS DATE) = DATE " + literal(isoDate);
}
std::string TableViewerFilterSql::dateNotOn(const std::string& column, const std::string& isoDate) {
    return "CAST(" + quoteDuckDbIdent(column) + " AS DATE) <> DATE " + literal(isoDate);
}
std::string TableViewerFilterSql::dateBefore(const std::string& column, const std::string& isoDate) {
    return "CAST(" + quoteDuckDbIdent(column) + " AS DATE) < DATE " + literal(isoDate);
}
// Whole days are compared, so 14:30 on the given day is not after it.
std::string TableViewerFilterSql::dateAfter(const std::string& column, const std::string& isoDate) {
    return "CAST(" + quoteDuckDbIdent(column) + " AS DATE) > DATE " + literal(isoDate);
}

// Accepts decimal, hexadecimal and exponent forms and returns plain text fit for SQL. Decimals are
// handled as digits throughout, so a long value loses no precision to a double.
std::string TableViewerFilterSql::numberLiteral(const std::string& text) {
    const auto v = trim(text);
    const auto fail = [&]() -> std::string { throw TableViewerFormatError("Not a valid number: " + v); };
    // Groups 1 to 3 hold sign, whole part and fraction; groups 4 and 5 hold sign and fraction when
    // the text starts with a dot.
    static const std::regex kDecimal(R"(([+-]?)(\d+)(?:\.(\d*))?|([+-]?)\.(\d+))");
    static const std::regex kHex(R"(([+-]?)0[xX]([0-9a-fA-F]+))");
    static const std::regex kExponent(R"([+-]?(\d+\.?\d*|\.\d+)[eE][+-]?\d+)");
    std::smatch m;
    if (std::regex_match(v, m, kHex)) {
        uint64_t value = 0;
        const auto digits = m[2].str();
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // Hexadecimal digits must fit in 64 bits, or the text is refused. "0x1F" gives 31.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return fail();
        return (m[1] == "-" && value != 0 ? "-" : "") + std::to_string(value);
    }
    if (std::regex_match(v, m, kDecimal)) {
        const bool leadingDot = m[5].matched;
        const std::string sign = leadingDot ? m[4].str() : m[1].str();
        std::string whole = leadingDot ? "0" : stripLeadingZeros(m[2].str());
        std::string fraction = leadingDot ? m[5].str() : m[3].str();
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        std::string out = whole + (fraction.empty() ? "" : "." + fraction);
        // Zero never gets a sign. "-007.50" becomes "-7.5", "-0.00" becomes "0" and "+.50" becomes
        // "0.5".
        if (sign == "-" && out != "0") out = "-" + out;
        return out;
    }
    if (std::regex_match(v, kExponent)) {
        double value = 0;
        // from_chars takes a leading minus but not a plus, so a plus is skipped.
        const char* begin = v.data() + (v[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(begin, v.data() + v.size(), value);
        // A value outside the range of a double, such as 1e999, is refused here.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return fail();
        char buffer[64];
        // Writes the shortest text that reads back as the same double, so "1.5e3" becomes "1500".
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, written.ptr);
    }
    return fail();
}

// Reduces a date or date-time to its day as yyyy-MM-dd. Hyphens and the time are optional, and a
// time with an offset is first moved to UTC, which can change the day.
std::string TableViewerFilterSql::isoDate(const std::string& text) {
    const auto v = trim(text);
    static const std::regex kIso(
        R"((\d{4})-?(\d{2})-?(\d{2})(?:[ T](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,]\d+)?)?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?)");
    std::smatch m;
    if (!std::regex_match(v, m, kIso)) throw TableViewerFormatError("Not a valid date: " + v);
    int64_t year = std::stoll(m[1].str());
    unsigned month = static_cast<unsigned>(std::stoul(m[2].str()));
    unsigned day = static_cast<unsigned>(std::stoul(m[3].str()));
    const int hour = m[4].matched ? std::stoi(m[4].str()) : 0;
    const int minute = m[5].matched ? std::stoi(m[5].str()) : 0;
    const int second = m[6].matched ? std::stoi(m[6].str()) : 0;
    // Hour 24 and second 60 are let through: the first is carried into the next day below, and the
    // second has no effect on the day.
    if (!validDay(year, month, day) || hour > 24 || minute > 59 || second > 60)
        throw TableViewerFormatError("Not a valid date: " + v);
    if (m[7].matched && m[7].str() != "Z") {
        const auto zone = m[7].str();
        const int sign = zone[0] == '-' ? -1 : 1;
        const int zoneHours = std::stoi(zone.substr(1, 2));
        // The last two characters are the minutes in both "+0530" and "+05:30"; "+05" has none.
        const auto rest = zone.size() > 3 ? zone.substr(zone.size() - 2) : std::string("0");
        const int64_t local = (static_cast<int64_t>(hour) * 60 + minute);
        const int64_t utc = local - sign * (zoneHours * 60 + std::stoi(rest));
        // Minutes below 0 or from 1440 on fall on a neighbouring day. 2024-03-01 00:30+02:00 is 30
        // - 120 = -90, which gives 2024-02-29. Hour 24 needs no case of its own in this branch, as
        // it already counts as 1440.
        int64_t days = daysFromCivil(year, month, day) + (utc < 0 ? -1 : utc >= 1440 ? 1 : 0);
        splitCivilDays(days, year, month, day);
    } else if (hour == 24) {
        // Without an offset to apply, hour 24 is the start of the next day: 2024-12-31T24:00 gives
        // 2025-01-01.
        splitCivilDays(daysFromCivil(year, month, day) + 1, year, month, day);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(year), month, day);
    return buffer;
}

std::optional<TableViewerFilterCondition> buildTableViewerCondition(TableViewerColumnCategory category,
                                                                    const std::string& columnName,
                                                                    TableViewerFilterOperator op,
                                                                    const std::optional<std::string>& cellText) {
    using Op = TableViewerFilterOperator;
    using Sql = TableViewerFilterSql;
    const std::string v = cellText ? trim(*cellText) : std::string();
    // A NULL cell has no value to compare, and "= NULL" is never true in SQL, so Equal and Not
    // equal become the NULL tests. Other comparisons are refused with a message for the user.
    if (!cellText) {
        if (op == Op::eq) op = Op::isNull;
        else if (op == Op::ne) op = Op::isNotNull;
        else if (op != Op::isNull && op != Op::isNotNull)
            throw TableViewerCellRefusal("This cell is NULL \u2014 use Equal/Not equal, Is NULL, or Is not NULL.");
    } else if (v.empty() && op != Op::isNull && op != Op::isNotNull) {
        if (op != Op::eq && op != Op::ne)
            throw TableViewerCellRefusal("This cell is empty \u2014 use Equal/Not equal, Is NULL, or Is not NULL.");
        // An empty cell is compared as text whatever the column's category, because the number and
        // date parsers would throw on it.
        category = TableViewerColumnCategory::string;
    }
    const auto make = [&](std::string clause, const char* sign) {
        return TableViewerFilterCondition{columnName, std::move(clause), sign};
    };
    // The NULL tests come before the switch because they apply to every category and need no cell
    // text.
    if (op == Op::isNull) return make(Sql::isNull(columnName), "NULL");
    if (op == Op::isNotNull) return make(Sql::isNotNull(columnName), "NOT NULL");
    switch (category) {
        case TableViewerColumnCategory::string:
            if (op == Op::eq) return make(Sql::stringEqual(columnName, v), "=");
            if (op == Op::ne) return make(Sql::stringNotEqual(columnName, v), "<>");
            return std::nullopt;
        case TableViewerColumnCategory::number: {
            // The SQL operator and the header sign are kept apart, as the sign may be a single
            // symbol: ">=" in SQL shows as "≥".
            struct Entry { Op op; const char* sql; const char* sign; };
            static constexpr Entry kEntries[] = {{Op::eq, "=", "="},     {Op::ne, "<>", "<>"},
                                                 {Op::gt, ">", ">"},     {Op::gte, ">=", "\u2265"},
                                                 {Op::lt, "<", "<"},     {Op::lte, "<=", "\u2264"}};
            // The cell text is parsed only once the operator matches, so an operator from another
            // category returns nothing rather than throwing over the number.
            for (const auto& entry : kEntries)
                if (entry.op == op) return make(Sql::numCompare(columnName, entry.sql, Sql::numberLiteral(v)), entry.sign);
            return std::nullopt;
        }
        case TableViewerColumnCategory::date:
            // The day operators take the short signs of ordinary comparisons, so "Same calendar
            // day" shows as "=" in the header though its clause casts the column to DATE.
            if (op == Op::on) return make(Sql::dateOn(columnName, Sql::isoDate(v)), "=");
            if (op == Op::notOn) return make(Sql::dateNotOn(columnName, Sql::isoDate(v)), "\u2260");
            if (op == Op::before) return make(Sql::dateBefore(columnName, Sql::isoDate(v)), "<");
            if (op == Op::after) return make(Sql::dateAfter(columnName, Sql::isoDate(v)), ">");
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace fernhollow
