/*
 * Builds the fragments that generators put into larger SQL statements: quoted names, COPY targets,
 * a free name for a count column and number literals. The two expression rewriters walk the text
 * from left to right and offer each position to copySqlQuotedRun first, so text inside quotes
 * passes through unchanged. For exports, duckDbCopyToCsvTarget splits the path,
 * duckDbPathPartFromVariable wraps each placeholder in a check, and exportPathVariableRefusal
 * supplies the error text.
 */
#include "core/sql_utils/sql_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_scan.h"

namespace fernhollow {

namespace {

// With "@" counted in, the field vendor is not matched inside @vendor.
bool isIdentChar(char c) { return isSqlWordChar(c) || c == '@'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "\.Task\d+(?:_Task\d+)*$", case-insensitive.
bool endsWithTaskSuffix(const std::string& name) {
    const std::string lower = gentext::toLower(name);
    std::size_t end = lower.size();
    // The suffix is read from its end: for x.Task1_Task2 the first pass takes task2 and steps back
    // over the "_", and the second takes task1 and stops at the dot.
    while (true) {
        std::size_t digits = end;
        while (digits > 0 && isDigit(lower[digits - 1])) --digits;
        // digits is the index of the first digit; testing it against 4 first keeps digits - 4 from
        // wrapping below zero.
        if (digits == end || digits < 4 || lower.compare(digits - 4, 4, "task") != 0) return false;
        const std::size_t before = digits - 4;
        // A name that is only Task001 has no dot before it, so it is no suffix and the caller
        // still appends the task.
        if (before == 0) return false;
        if (lower[before - 1] == '.') return true;
        if (lower[before - 1] != '_') return false;
        end = before - 1;
    }
}

bool isPlainNumber(const std::string& token) {
    std::size_t i = 0;
    while (i < token.size() && isDigit(token[i])) ++i;
    if (i == 0) return false;
    if (i == token.size()) return true;
    if (token[i] != '.') return false;
    const std::size_t fraction = ++i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i > fraction && i == token.size();
}

}  // namespace

std::string quoteFlowVariableName(const std::string& variableName, const std::string& taskName) {
    std::string name = gentext::trim(variableName);
    const std::string task = gentext::trim(taskName);
    // An empty name gets no suffix, so the result is empty and not a quoted ".Task003"; with an
    // empty task the name stays unqualified.
    if (!name.empty() && !task.empty() && !endsWithTaskSuffix(name)) name += "." + task;
    return quoteFieldName(name);
}

std::string duckDbSingleQuotedPath(const std::string& path) {
    std::string quoted = "'";
    quoted += gentext::replaceAll(gentext::forwardSlashes(path), "'", "''");
    quoted += '\'';
    return quoted;
}

std::string duckDbPathPartFromVariable(const std::string& placeholder) {
    const std::string value = "CAST(" + placeholder + " AS VARCHAR)";
    // Cuts off the two braces at each end: {{ vYear }} has 11 characters, so 7 are taken and
    // trimmed to vYear.
    const std::string name = placeholder.size() > 4 ? gentext::trim(placeholder.substr(2, placeholder.size() - 4)) : "";
    // The message stands inside a SQL literal, hence the doubled quotes. Turning "{" into "("
    // keeps a name with braces from putting a new "{{" into the SQL.
    const std::string message =
        gentext::replaceAll(gentext::replaceAll(exportPathVariableRefusal(name), "'", "''"), "{", "(");
    // The pattern reaches the SQL as [/\\]|\.\. and matches a slash, a backslash or two dots in a
    // row; a single dot, as in 1.5, passes. error() makes the statement fail.
    return "(CASE WHEN regexp_matches(" + value + ", '[/\\\\]|\\.\\.') THEN error('" + message + "') ELSE " + value +
           " END)";
}

std::string exportPathVariableRefusal(const std::string& variableName) {
    return "The value of the variable " + variableName +
           " cannot be part of an export file name: it holds a folder separator or \"..\".";
}

std::string duckDbCopyToCsvTarget(const std::string& pathWithoutExtension, bool includeDateTime) {
    const std::string path = gentext::forwardSlashes(pathWithoutExtension);
    const std::string suffix =
        includeDateTime ? "' on ' || strftime(now(), '%Y-%m-%d') || ' at ' || strftime(now(), '%H-%M-%S') || '.csv'"
                        : "'.csv'";
    if (path.find("{{") == std::string::npos) {
        if (!includeDateTime) return duckDbSingleQuotedPath(path + ".csv");
        return "('" + gentext::replaceAll(path, "'", "''") + "' || " + suffix + ")";
    }
    // Values of {{variables}} become parts of the name only: a separator or ".." stops the export.
    std::vector<std::string> parts;
    // Built by appends: GCC 12's -O3 sees a false overflow in "'" + text + "'".
    const auto quotedPart = [](const std::string& text) {
        std::string quoted = "'";
        quoted += gentext::replaceAll(text, "'", "''");
        quoted += '\'';
        return quoted;
    };
    // For out/r_{{v}} without date the parts are 'out/r_', the checked value and '.csv', joined by
    // ||.
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t open = path.find("{{", i);
        const std::size_t close = open == std::string::npos ? std::string::npos : path.find("}}", open + 2);
        // A "{{" that is not closed is ordinary text, so the rest of the path is quoted as it
        // stands.
        if (close == std::string::npos) {
            parts.push_back(quotedPart(path.substr(i)));
            break;
        }
        if (open > i) parts.push_back(quotedPart(path.substr(i, open - i)));
        parts.push_back(duckDbPathPartFromVariable(path.substr(open, close + 2 - open)));
        i = close + 2;
    }
    parts.push_back(suffix);
    return "(" + gentext::join(parts, " || ") + ")";
}

std::string summarizeGroupRecordCountColumnName(const std::vector<std::string>& fieldNames) {
    std::set<std::string> names;
    for (const std::string& field : fieldNames) {
        // DuckDB ignores case in column names, so a field called Count would clash with COUNT.
        const std::string name = gentext::toLower(gentext::trim(field));
        if (!name.empty()) names.insert(name);
    }
    if (names.count("count") == 0) return "COUNT";
    // The set is finite, so the loop ends: with count and count1 taken the result is COUNT2.
    for (int n = 1;; ++n) {
        if (names.count("count" + std::to_string(n)) == 0) return "COUNT" + std::to_string(n);
    }
}

std::string quoteKnownFieldNamesInSqlExpression(const std::string& expression, const std::vector<std::string>& fieldNames) {
    std::vector<std::string> names;
    for (const std::string& field : fieldNames) {
        std::string name = gentext::trim(field);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    // With the fields total and "total net" known, the longer one has to be tried first; otherwise
    // only total would be quoted in "total net".
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    if (names.empty() || expression.empty()) return expression;

    std::string out;
    std::size_t i = 0;
    while (i < expression.size()) {
        if (copySqlQuotedRun(expression, i, out)) continue;
        bool matched = false;
        if (i == 0 || !isIdentChar(expression[i - 1])) {
            for (const std::string& name : names) {
                if (expression.compare(i, name.size(), name) != 0) continue;
                const std::size_t after = i + name.size();
                // Goes on to shorter names, since one may still fit: in "a bc" the field "a b"
                // touches the c, but the field a matches.
                if (after < expression.size() && isIdentChar(expression[after])) continue;
                out += quoteFieldName(name);
                i = after;
                matched = true;
                break;
            }
        }
        if (!matched) out += expression[i++];
    }
    return out;
}

std::string quoteUnsafeBareIdentifiersInSqlExpression(const std::string& expression) {
    if (expression.empty()) return expression;
    std::string out;
    std::size_t i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        if (copySqlQuotedRun(expression, i, out)) continue;
        if (c == '@' || isDigit(c)) {
            std::size_t end = i + 1;
            while (end < expression.size() && isIdentChar(expression[end])) ++end;
            const std::string token = expression.substr(i, end - i);
            // A dot is no identifier character, so 12.5 arrives as 12, the dot and 5, and each is
            // kept.
            out += isPlainNumber(token) ? token : quoteFieldName(token);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string sqlDecimalLiteral(double value) {
    char buffer[64];
    // Zero is kept out of the exponent form, although it is below the limit, and ends as 0.0.
    if (value != 0.0 && (std::fabs(value) < 0.000001 || std::fabs(value) >= 1e21)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string text(buffer, result.ptr);
        // "1e-07" reads "1e-7": no leading zeros in the exponent.
        const std::size_t e = text.find('e');
        // to_chars writes a sign after the e, so the exponent's digits start two places on. The
        // loop leaves at least one digit.
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
        return text;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // to_chars gives 5 for 5.0, which SQL would read as an integer; the finite test keeps nan from
    // becoming nan.0.
    if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace fernhollow
