#include "core/sql_utils/duckdb_cast_expressions.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

std::string trimmed(const std::string& column) { return "trim(" + column + ")"; }

// `read`, a reading of the text `t`, or NULL where it gave a year below 1000 that `t` does not
// write with four digits (`shape`, a whole-text regular expression): DuckDB's %Y, and its cast of
// "15-02-08", read two digits as the year 15. Only such a year costs the look at the text.
std::string fourDigitYearOnly(const std::string& read, const std::string& t, const std::string& shape) {
    return "(CASE WHEN year(" + read + ") < 1000 AND NOT regexp_full_match(" + t + ", " + duckDbSqlStringLiteral(shape) +
           ") THEN NULL ELSE " + read + " END)";
}

// The whole text a strptime pattern reads, its %Y as four digits.
std::string patternShape(const std::string& pattern) {
    const bool compact = pattern.find("%Y%") != std::string::npos || pattern.find("%m%") != std::string::npos ||
                         pattern.find("%d%") != std::string::npos;
    std::string shape;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) shape += '\\';
            shape += c;
            continue;
        }
        switch (pattern[++i]) {
            case 'Y': shape += "[0-9]{4}"; break;
            case 'y': shape += "[0-9]{2}"; break;
            case 'g':
            case 'f': shape += "[0-9]+"; break;
            case 'b': shape += "[A-Za-z]+"; break;
            default: shape += compact ? "[0-9]{2}" : "[0-9]{1,2}"; break;
        }
    }
    return shape;
}

std::string strptimeTerm(const std::string& t, const std::string& pattern, const char* type) {
    const std::string read = "try_strptime(" + t + ", " + duckDbSqlStringLiteral(pattern) + ")::" + type;
    if (pattern.find("%Y") == std::string::npos) return read;
    return fourDigitYearOnly(read, t, patternShape(pattern));
}

// DuckDB's own reading of an ISO date or date-time, which begins with the year's four digits.
std::string isoCastTerm(const std::string& t, const char* type) {
    return fourDigitYearOnly("TRY_CAST(" + t + " AS " + type + ")", t, "[+-]?[0-9]{4}([^0-9].*)?");
}

std::string coalesce(const std::vector<std::string>& terms) {
    std::string out = "(COALESCE(";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) out += ", ";
        out += terms[i];
    }
    return out + "))";
}

// The three patterns of a date-time format's family.
std::vector<std::string> familyPatterns(TextDateTimeFormat format) {
    switch (format) {
        case TextDateTimeFormat::isoDateTimeMs:
        case TextDateTimeFormat::isoDateTime:
        case TextDateTimeFormat::isoDateTimeSeconds:
            return {"%Y-%m-%d %H:%M:%S.%g", "%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S"};
        case TextDateTimeFormat::isoDateTimeTMs:
        case TextDateTimeFormat::isoDateTimeT:
            return {"%Y-%m-%dT%H:%M:%S.%g", "%Y-%m-%dT%H:%M:%S.%f", "%Y-%m-%dT%H:%M:%S"};
        case TextDateTimeFormat::usMdyDateTimeMs:
        case TextDateTimeFormat::usMdyDateTime:
            return {"%m/%d/%Y %H:%M:%S.%g", "%m/%d/%Y %H:%M:%S.%f", "%m/%d/%Y %H:%M:%S"};
        case TextDateTimeFormat::euDmyDateTimeMinutes:
        case TextDateTimeFormat::euDmyDateTime:
            return {};
    }
    return {};
}

}  // namespace

std::string duckDbStringColumnToTimestampExpr(const std::string& column, std::optional<TextDateTimeFormat> format) {
    if (format) return duckDbTextToTimestampExprForFormat(column, *format);
    const std::string t = trimmed(column);
    std::vector<std::string> terms = {isoCastTerm(t, "TIMESTAMP")};
    for (const char* p : {"%Y-%m-%dT%H:%M:%S.%g", "%Y-%m-%d %H:%M:%S.%g", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M:%S",
                          "%m/%d/%Y %H:%M:%S.%g", "%m/%d/%Y %H:%M:%S"}) {
        terms.push_back(strptimeTerm(t, p, "TIMESTAMP"));
    }
    return coalesce(terms);
}

std::string duckDbTextToTimestampExprForFormat(const std::string& column, TextDateTimeFormat format) {
    std::vector<std::string> patterns;
    auto add = [&patterns](const std::string& p) {
        if (!p.empty() && std::find(patterns.begin(), patterns.end(), p) == patterns.end()) patterns.push_back(p);
    };
    add(format.pattern());
    for (const auto& p : familyPatterns(format)) add(p);
    const std::string t = trimmed(column);
    std::vector<std::string> terms = {isoCastTerm(t, "TIMESTAMP")};
    for (const auto& p : patterns) terms.push_back(strptimeTerm(t, p, "TIMESTAMP"));
    return coalesce(terms);
}

std::string duckDbStringColumnToDateExpr(const std::string& column, std::optional<TextDateFormat> format) {
    if (format) return duckDbTextToDateExprForFormat(column, *format);
    return "(COALESCE(" + duckDbVarcharTextToDateExpr(column) + ", " +
           duckDbExcelSerialToDateExpr("TRY_CAST(" + trimmed(column) + " AS DOUBLE)") + "))";
}

std::string duckDbVarcharTextToDateExpr(const std::string& column) {
    const std::string t = trimmed(column);
    std::vector<std::string> terms = {isoCastTerm(t, "DATE")};
    for (const char* p : {"%Y-%m-%d", "%Y/%m/%d", "%Y%m%d", "%m/%d/%Y", "%m/%d/%y", "%d/%m/%Y", "%d-%m-%Y", "%m-%d-%Y"}) {
        terms.push_back(strptimeTerm(t, p, "DATE"));
    }
    return coalesce(terms);
}

std::string duckDbExcelSerialToDateExpr(const std::string& x) {
    const std::string v = "TRY_CAST(" + x + " AS DOUBLE)";
    return "(CASE WHEN " + v + " IS NOT NULL AND " + v + " >= 1 AND " + v +
           " < 1000000 THEN (CAST('1899-12-30' AS DATE) + CAST(FLOOR(" + v + ") AS INTEGER)) ELSE NULL END)";
}

std::string duckDbTextToDateExprForFormat(const std::string& column, TextDateFormat format) {
    const std::string t = trimmed(column);
    if (format == TextDateFormat::isoYmd) {
        return coalesce({isoCastTerm(t, "DATE"), strptimeTerm(t, "%Y-%m-%d", "DATE")});
    }
    if (format == TextDateFormat::excelSerial) return duckDbExcelSerialToDateExpr("TRY_CAST(" + t + " AS DOUBLE)");
    if (format.pattern().empty()) return isoCastTerm(t, "DATE");
    return strptimeTerm(t, format.pattern(), "DATE");
}

std::optional<DayMonthOrder> dayMonthOrderOf(TextDateFormat format) {
    switch (format) {
        case TextDateFormat::usMdySlash:
        case TextDateFormat::usMdySlash2:
        case TextDateFormat::usMdyDash:
        case TextDateFormat::mdyCompact:
            return DayMonthOrder::monthFirst;
        case TextDateFormat::euDmySlash:
        case TextDateFormat::euDmyDash:
        case TextDateFormat::dmyCompact:
        case TextDateFormat::ydmCompact:
            return DayMonthOrder::dayFirst;
        default:
            return std::nullopt;
    }
}

std::string duckDbTextToDateExprInOrder(const std::string& column, DayMonthOrder order,
                                        std::optional<TextDateFormat> first) {
    const std::string t = trimmed(column);
    std::vector<std::string> terms;
    // A column of serial days or of digits with day or month first reads them before the layouts
    // that would take its values otherwise ("10102010" is no year 1010).
    const bool compact = first && (*first == TextDateFormat::mdyCompact || *first == TextDateFormat::dmyCompact ||
                                   *first == TextDateFormat::ydmCompact);
    if (first && (*first == TextDateFormat::excelSerial || (compact && dayMonthOrderOf(*first) == order))) {
        terms.push_back(duckDbTextToDateExprForFormat(column, *first));
    }
    // Day and month come first: DuckDB reads "24-03-05" as the year 24, and "%Y" reads a
    // two-digit year as it stands, so the two-digit layouts go before the four-digit ones.
    const bool monthFirst = order == DayMonthOrder::monthFirst;
    for (const char* p : {monthFirst ? "%m/%d/%y" : "%d/%m/%y", monthFirst ? "%m/%d/%Y" : "%d/%m/%Y",
                          monthFirst ? "%m-%d-%y" : "%d-%m-%y", monthFirst ? "%m-%d-%Y" : "%d-%m-%Y"}) {
        terms.push_back(strptimeTerm(t, p, "DATE"));
    }
    terms.push_back(isoCastTerm(t, "DATE"));
    for (const char* p : {"%Y-%m-%d", "%Y/%m/%d", "%Y%m%d", "%d-%b-%y"}) terms.push_back(strptimeTerm(t, p, "DATE"));
    // As the automatic reading does, a number that is no other date is a serial day.
    if (first != TextDateFormat::excelSerial) terms.push_back(duckDbExcelSerialToDateExpr("TRY_CAST(" + t + " AS DOUBLE)"));
    return coalesce(terms);
}

std::optional<DayMonthOrder> dayMonthOrderOf(TextDateTimeFormat format) {
    switch (format) {
        case TextDateTimeFormat::usMdyDateTimeMs:
        case TextDateTimeFormat::usMdyDateTime:
            return DayMonthOrder::monthFirst;
        case TextDateTimeFormat::euDmyDateTimeMinutes:
        case TextDateTimeFormat::euDmyDateTime:
            return DayMonthOrder::dayFirst;
        default:
            return std::nullopt;
    }
}

std::string duckDbTextToTimestampExprInOrder(const std::string& column, DayMonthOrder order) {
    const std::string t = trimmed(column);
    std::vector<std::string> terms = {isoCastTerm(t, "TIMESTAMP")};
    std::vector<std::string> patterns = {"%Y-%m-%dT%H:%M:%S.%g", "%Y-%m-%d %H:%M:%S.%g", "%Y-%m-%dT%H:%M:%S.%f",
                                         "%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%dT%H:%M:%S",    "%Y-%m-%d %H:%M:%S"};
    if (order == DayMonthOrder::monthFirst) {
        patterns.insert(patterns.end(), {"%m/%d/%Y %H:%M:%S.%g", "%m/%d/%Y %H:%M:%S.%f", "%m/%d/%Y %H:%M:%S"});
    } else {
        patterns.insert(patterns.end(), {"%d-%m-%Y %H:%M:%S", "%d-%m-%Y %H:%M"});
    }
    for (const auto& p : patterns) terms.push_back(strptimeTerm(t, p, "TIMESTAMP"));
    return coalesce(terms);
}

std::string duckDbIsoDateTimeHasOffsetExpr(const std::string& column) {
    return "regexp_full_match(" + trimmed(column) +
           ", '[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}(:[0-9]{2}([.][0-9]+)?)?([Zz]|[+-][0-9]{2}(:?[0-9]{2})?)')";
}

std::string duckDbOffsetDateTimeInUtcExpr(const std::string& column, const std::string& wallClock) {
    // The offset fixes the instant, so the session's time zone plays no part in either cast.
    return "(CASE WHEN " + duckDbIsoDateTimeHasOffsetExpr(column) + " THEN timezone('UTC', TRY_CAST(" + trimmed(column) +
           " AS TIMESTAMPTZ)) ELSE " + wallClock + " END)";
}

std::string duckDbNumericColumnToTimestampExpr(const std::string& c) {
    const std::string ts = "TRY_CAST(" + c + " AS TIMESTAMP)";
    const std::string d = "TRY_CAST(" + c + " AS DOUBLE)";
    const std::string date = "TRY_CAST(" + c + " AS DATE)";
    return "(CASE WHEN " + ts + " IS NOT NULL THEN " + ts + " WHEN " + d + " IS NOT NULL AND " + d + " >= 1 AND " + d +
           " < 1000000 THEN (CAST('1899-12-30' AS TIMESTAMP) + (" + d + " * INTERVAL 1 DAY)) WHEN " + date +
           " IS NOT NULL THEN CAST(" + date + " AS TIMESTAMP) ELSE NULL END)";
}

std::string duckDbNumericColumnToDateExpr(const std::string& c) {
    const std::string date = "TRY_CAST(" + c + " AS DATE)";
    const std::string d = "TRY_CAST(" + c + " AS DOUBLE)";
    const std::string ts = "TRY_CAST(" + c + " AS TIMESTAMP)";
    return "(CASE WHEN " + date + " IS NOT NULL THEN " + date + " WHEN " + d + " IS NOT NULL AND " + d + " >= 1 AND " +
           d + " < 1000000 THEN (CAST('1899-12-30' AS DATE) + CAST(FLOOR(" + d + ") AS INTEGER)) WHEN " + ts +
           " IS NOT NULL THEN CAST(" + ts + " AS DATE) ELSE NULL END)";
}

std::string duckDbStringColumnToDoubleExpr(const std::string& column) {
    return "TRY_CAST(replace(trim(" + column + "), ',', '') AS DOUBLE)";
}

namespace {

// A regular expression class of the signs a written number loses before it is read.
constexpr const char* kWrittenNumberDroppedSigns =
    "\\s\\x{00A0}\\x{202F}\\x{2009}\u00a3$\u20ac\u00a5\u20b9\u20bd\u20a9\u20ba\u20aa\u00a2";

}  // namespace

std::string duckDbWrittenNumberMayBeRoundedExpr(const std::string& column, int decimalPlaces, bool decimalComma) {
    const std::string point = decimalComma ? "," : "\\.";
    return "regexp_matches(" + column + ", '[eE" + kWrittenNumberDroppedSigns + "]|" + point + "[0-9]{" +
           std::to_string(std::clamp(decimalPlaces, 0, kMostCsvDecimals)) + "}[0-9]*[1-9]')";
}

namespace {

// The number of the digits `whole` and `fraction` (SQL texts of digits, either may be empty) times
// ten to the power its exponent `exponent` ("e-4", "E+05") writes, as plain decimal text: leading
// zeros dropped, a point only where there are decimals. A point moved further than any decimal
// type reaches stops there: past 60 whole digits the number overflows any type all the same, and
// 40 zeros after the point round to zero at every scale a type holds.
std::string exponentWrittenOutExpr(const std::string& whole, const std::string& fraction, const std::string& exponent) {
    const std::string digits = "(" + whole + " || " + fraction + ")";
    const std::string magnitude = "ltrim(" + exponent + ", 'eE+-0')";
    const std::string power = "(CASE WHEN contains(" + exponent + ", '-') THEN -1 ELSE 1 END) * (CASE WHEN length(" +
                              magnitude + ") > 4 THEN 9999 ELSE coalesce(TRY_CAST(" + magnitude +
                              " AS INTEGER), 0) END)";
    // d: the significant digits, p: where the point goes among them (0 or less: before them).
    const std::string placed = "{'d': ltrim(" + digits + ", '0'), 'p': length(" + whole + ") + " + power +
                               " - (length(" + digits + ") - length(ltrim(" + digits + ", '0')))}";
    return "list_transform([" + placed +
           "], fh_v -> CASE WHEN fh_v.d = '' THEN '0' WHEN fh_v.p <= 0 THEN '0.' || repeat('0', CAST(-greatest(fh_v.p, -40) "
           "AS BIGINT)) || fh_v.d WHEN fh_v.p >= length(fh_v.d) THEN fh_v.d || repeat('0', CAST(least(fh_v.p, 60) - "
           "length(fh_v.d) AS BIGINT)) ELSE substr(fh_v.d, 1, fh_v.p) || '.' || substr(fh_v.d, fh_v.p + 1) END)[1]";
}

}  // namespace

std::string duckDbExponentWrittenOutExpr(const std::string& text) {
    const std::string shape = "'^([+-]?)([0-9]*)(\\.([0-9]*))?([eE][+-]?[0-9]+)$', ['s', 'w', 'p', 'f', 'x']";
    return "(CASE WHEN NOT contains(" + text + ", 'e') AND NOT contains(" + text + ", 'E') THEN " + text +
           " ELSE list_transform([regexp_extract(" + text + ", " + shape + ")], fh_g -> CASE WHEN fh_g.x = '' OR fh_g.w || fh_g.f = '' THEN " +
           text + " ELSE CASE WHEN fh_g.s = '-' THEN '-' ELSE '' END || " +
           exponentWrittenOutExpr("fh_g.w", "fh_g.f", "fh_g.x") + " END)[1] END)";
}

std::string duckDbWrittenNumberShapeExpr(const std::string& column, bool decimalComma, WrittenExponent exponent) {
    // Spaces (also no-break and thin ones, as thousands separators) and currency signs go first.
    // A dollar's country letters go with it ("R$ 1.234,56").
    const std::string bare = "regexp_replace(" + column + ", '[A-Z]{1,3}\\$|[" + kWrittenNumberDroppedSigns + "]', '', 'g')";
    const std::string group = decimalComma ? "." : ",";
    const std::string point = decimalComma ? "," : "\\.";
    // o: "(", s: sign, n: the whole part, f: the decimal part, x: exponent, t: trailing minus, c: ")".
    const std::string shape = "'^(\\()?([+-])?([0-9][0-9" + group + "]*)?(" + point +
                              "[0-9]*)?([eE][+-]?[0-9]+)?(-)?(\\))?$', ['o', 's', 'n', 'f', 'x', 't', 'c']";
    const std::string grouped = "'[0-9]+|[0-9]{1,3}(" + std::string(decimalComma ? "\\." : ",") + "[0-9]{3})+'";
    const std::string valid = "(g.o = '') = (g.c = '') AND NOT (g.s <> '' AND g.t <> '') AND "
                              "(g.n <> '' OR length(g.f) > 1) AND (g.n = '' OR regexp_full_match(g.n, " + grouped + "))";
    const std::string sign = "CASE WHEN g.o <> '' OR g.s = '-' OR g.t <> '' THEN '-' ELSE '' END || ";
    const std::string asWritten = "CASE WHEN g.n = '' THEN '0' ELSE replace(g.n, '" + group + "', '') END || "
                                  "CASE WHEN length(g.f) > 1 THEN '.' || substr(g.f, 2) ELSE '' END";
    const std::string text =
        exponent == WrittenExponent::kept
            ? sign + asWritten + " || g.x"
            : sign + "CASE WHEN g.x = '' THEN " + asWritten + " ELSE " +
                  exponentWrittenOutExpr("replace(g.n, '" + group + "', '')", "substr(g.f, 2)", "g.x") + " END";
    return "list_transform([regexp_extract(" + bare + ", " + shape + ")], g -> CASE WHEN " + valid + " THEN " + text +
           " END)[1]";
}

std::string duckDbZeroPaddedCodeExpr(const std::string& column) {
    // The cheap test first: most numbers do not begin with a zero.
    return "(starts_with(" + column + ", '0') AND regexp_full_match(" + column + ", '0[0-9]+'))";
}

namespace {

// "CASE WHEN <plain> THEN <the text> [<more>] ELSE <the whole reading> END".
std::string plainNumberFirstExpr(const std::string& column, bool decimalComma, const std::string& more,
                                 WrittenExponent exponent) {
    const std::string plain = decimalComma ? "'-?[0-9]+(,[0-9]+)?'" : "'-?[0-9]+(\\.[0-9]+)?'";
    const std::string same = decimalComma ? "replace(" + column + ", ',', '.')" : column;
    return "CASE WHEN regexp_full_match(" + column + ", " + plain + ") THEN " + same + more + " ELSE " +
           duckDbWrittenNumberShapeExpr(column, decimalComma, exponent) + " END";
}

}  // namespace

std::string duckDbWrittenNumberTextExpr(const std::string& column, bool decimalComma, WrittenExponent exponent) {
    // Most cells are written plainly ("-1234.50"): their reading is the text itself (with a decimal
    // comma, the comma made a point), found by one match instead of the whole reading, which costs
    // about five times as much. An empty cell, or text without a digit ("n/a"), is no number: the
    // whole reading would run once for each block of rows holding one.
    return plainNumberFirstExpr(column, decimalComma,
                                " WHEN " + column + " IS NULL OR NOT regexp_matches(" + column + ", '[0-9]') THEN NULL",
                                exponent);
}

std::string duckDbWrittenNumberPlainFirstExpr(const std::string& column, bool decimalComma, WrittenExponent exponent) {
    return plainNumberFirstExpr(column, decimalComma, "", exponent);
}

std::string duckDbStringColumnToDecimalExpr(const std::string& column, int decimalPlaces, bool decimalComma,
                                             WrittenExponent exponent) {
    return "TRY_CAST(" + duckDbWrittenNumberTextExpr(column, decimalComma, exponent) + " AS " + duckDbCsvDecimalType(decimalPlaces) +
           ")";
}

std::string duckDbCsvDecimalType(int decimalPlaces) {
    const int decimals = clampImportDecimals(decimalPlaces);
    return "DECIMAL(" + std::to_string(csvDecimalDigits(decimals)) + ", " + std::to_string(decimals) + ")";
}

std::string duckDbExactNumberType(int scale) {
    return "DECIMAL(38, " + std::to_string(std::clamp(scale, kMostCsvDecimals, 37)) + ")";
}

}  // namespace fernhollow
