/*
 * Turns a variable's value into the text that replaces its placeholder, chosen by mode and by the
 * context the scanner reported. In sql mode a bare placeholder becomes a typed literal through
 * sqlLiteral; the other cases start from plain or literal text and are escaped, or refused with an
 * exception. formatAt is the outer step: it calls format and then looks at the characters beside
 * the placeholder to add separating spaces. The functions keep no state between calls.
 */
#include "core/variables/placeholder_value_formatter.h"

#include <array>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/sql_utils/sql_quoting.h"
#include "core/utils/variable_text_utils.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {
namespace {

using variable_text::contains;
using variable_text::replaceAll;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// -12, 3.50, 1e+20: what can stand bare in SQL and in JSON.
bool isPlainNumber(std::string_view text) {
    size_t i = 0;
    // Moves i past a run of digits and tells whether there was at least one, so ".5", "3." and
    // "1e" are all rejected.
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && isAsciiDigit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Leftover characters make it no number: "12 kg" stops at offset 2 of 5.
    return i == text.size();
}

// INTERVAL contains "INT" but is no integer; it is written as an interval literal instead.
bool isNumericTypeName(const std::string& upper) {
    if (contains(upper, "INTERVAL")) return false;
    // Expects an upper-case name. Most types match by substring, so BIGINT and DECIMAL(10,2)
    // count, while FLOAT and REAL must be the whole name.
    return contains(upper, "INT") || contains(upper, "DOUBLE") || contains(upper, "DECIMAL") ||
           contains(upper, "NUMERIC") || upper == "FLOAT" || upper == "REAL";
}

// The date part of a text that reads as a date or date-time (2024-03-07, 2024-03-07 10:00:00).
std::optional<std::string> datePartOfDateTimeText(const std::string& text) {
    const std::string trimmed = variable_text::trim(text);
    // The length check keeps the indexing below in range, and the digit check in the loop means
    // std::stoi gets two digits and cannot throw.
    if (trimmed.size() < 10) return std::nullopt;
    for (size_t i = 0; i < 10; ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? trimmed[i] != '-' : !isAsciiDigit(trimmed[i])) return std::nullopt;
    }
    int month = std::stoi(trimmed.substr(5, 2));
    int day = std::stoi(trimmed.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    // A longer text must go on with a blank or a T, so "2024-03-071" is not taken for a date.
    if (trimmed.size() > 10 && trimmed[10] != ' ' && trimmed[10] != 'T' && trimmed[10] != 't') return std::nullopt;
    return trimmed.substr(0, 10);
}

std::string literalText(const DbValue& value) {
    if (const auto* timestamp = std::get_if<DbTimestamp>(&value)) {
        return PlaceholderValueFormatter::dateTimeText(*timestamp);
    }
    return dbValueText(value);
}

std::string jsonStringBody(const std::string& text) {
    // The replace handler puts a substitute character in place of invalid UTF-8, where dump()
    // would otherwise throw. The quotes that dump() writes are cut off, since the placeholder
    // already stands between its own.
    std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

std::string jsonScalar(const DbValue& value, const std::string& text) {
    // Tested on the value, because in sql mode a null has already become an empty text, which
    // would come out as "".
    if (isNull(value)) return "null";
    if (std::holds_alternative<bool>(value)) return text;
    // The text decides here, not the stored type: a text value 12 is written as 12 without quotes,
    // and 12a as "12a".
    if (isPlainNumber(text) || text == "true" || text == "false" || text == "null") return text;
    return "\"" + jsonStringBody(text) + "\"";
}

// Never returns, so callers need no return after it. The message carries the name and the reason
// but not the value.
[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
    throw TaskVariableResolutionException("Variable value cannot be inserted here: {{" + name + "}} (" + reason +
                                          ")");
}

bool hasLineBreak(const std::string& text) {
    return text.find('\n') != std::string::npos || text.find('\r') != std::string::npos;
}

void refuseLineBreaks(const std::string& text, const std::string& name) {
    if (hasLineBreak(text)) refuse(name, "the value holds a line break");
}

// Block comments nest, so a value may neither open nor close one. A "/" or "*" at either end
// could pair with the text beside the placeholder; a space keeps them apart. An empty value is a
// space too, or the "*" and "/" written around it would meet.
std::string blockCommentText(const std::string& text, const std::string& name) {
    if (contains(text, "*/")) refuse(name, "the value would end the comment");
    if (contains(text, "/*")) refuse(name, "the value would open a comment inside the comment");
    auto pairs = [](char c) { return c == '/' || c == '*'; };
    // Must come before front() and back(), which are undefined on an empty string.
    if (text.empty()) return " ";
    return (pairs(text.front()) ? " " : "") + text + (pairs(text.back()) ? " " : "");
}

// A character a quoted literal written next to it would join: a quote (two literals meet as one
// with an escaped quote) or a word character (E'', X'', U&'' prefixes).
bool joinsQuotedLiteral(char c) {
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    return c == '\'' || c == '_' || c == '&' || std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string toString(TaskVariableResolveMode mode) {
    return mode == TaskVariableResolveMode::sql ? "TaskVariableResolveMode.sql" : "TaskVariableResolveMode.plain";
}

std::string PlaceholderValueFormatter::dateTimeText(DbTimestamp timestamp) {
    std::string text = formatDbTimestamp(timestamp);  // fraction of six digits only when not zero
    size_t dot = text.find('.');
    // Brings the fraction to three digits unless the last three of six carry something: no
    // fraction gives .000, .250000 gives .250, and .250100 stays as it is.
    if (dot == std::string::npos) {
        text += ".000";
    } else if (text.compare(dot + 4, 3, "000") == 0) {
        text.erase(dot + 4);
    }
    return text + "Z";
}

std::string PlaceholderValueFormatter::plainText(const DbValue& value) {
    if (const auto* timestamp = std::get_if<DbTimestamp>(&value)) {
        const std::string text = formatDbTimestamp(*timestamp);
        // Cuts at the blank between date and time: 2024-03-07 10:00:00 gives 2024-03-07.
        return text.substr(0, text.find(' '));
    }
    return dbValueText(value);
}

// The type name picks the literal's form, but the value must fit it: a numeric type whose text is
// no plain number, or a DATE whose text does not read as a date, falls through to a quoted text.
// Null is handled first, so it is NULL whatever its type.
std::string PlaceholderValueFormatter::sqlLiteral(const PlaceholderValue& value) {
    if (isNull(value.value)) return "NULL";
    const std::string type = variable_text::toUpper(variable_text::trim(value.typeName));
    const std::string text = literalText(value.value);
    // A negative number in parentheses: after a minus sign, "-3" would make "--", a comment.
    if (isNumericTypeName(type) && isPlainNumber(text)) return text.front() == '-' ? "(" + text + ")" : text;
    // The TIME test keeps DATETIME out, which would lose its time of day here.
    if (contains(type, "DATE") && !contains(type, "TIME")) {
        if (const auto* date = std::get_if<DbDate>(&value.value)) return "DATE '" + formatDbDate(*date) + "'";
        if (std::holds_alternative<DbTimestamp>(value.value)) return "DATE '" + plainText(value.value) + "'";
        if (auto datePart = datePartOfDateTimeText(text)) return "DATE '" + *datePart + "'";
    }
    if (contains(type, "TIMESTAMP")) return "TIMESTAMP " + duckDbSqlStringLiteral(text);
    if (contains(type, "INTERVAL")) return "INTERVAL " + duckDbSqlStringLiteral(text);
    return duckDbSqlStringLiteral(text);
}

std::string PlaceholderValueFormatter::format(const PlaceholderValue& value, TaskVariableResolveMode mode,
                                              PlaceholderContext context, const std::string& name) {
    const bool sql = mode == TaskVariableResolveMode::sql;
    if (sql && context == PlaceholderContext::bare) return sqlLiteral(value);
    // In sql mode a null inside quotes or a comment becomes empty text, and a date-time keeps its
    // time. Plain mode writes the date alone.
    const std::string text = sql ? (isNull(value.value) ? std::string() : literalText(value.value))
                                 : plainText(value.value);
    switch (context) {
        case PlaceholderContext::bare:  // plain mode: nothing around the value can contain it
            refuseLineBreaks(text, name);
            if (text.find_first_of("'\"") != std::string::npos) {
                refuse(name, "the value holds a quote; put the placeholder between quotes");
            }
            return text;
        case PlaceholderContext::lineComment:
            // A line break would end the comment, and the rest of the value would be read as SQL
            // or command text.
            refuseLineBreaks(text, name);
            return text;
        case PlaceholderContext::blockComment:
            return blockCommentText(text, name);
        case PlaceholderContext::singleQuoted:
            // Only plain mode refuses line breaks here; in sql mode a quoted literal may span
            // lines.
            if (!sql) refuseLineBreaks(text, name);
            return sanitizeForDuckDbSqlLiteral(text);
        case PlaceholderContext::doubleQuoted:
            if (!sql) refuseLineBreaks(text, name);
            // The length 1 is given because "\0" as a C string would be empty. Quotes are doubled
            // so that a"b stays one identifier, a""b.
            return replaceAll(replaceAll(text, std::string_view("\0", 1), ""), "\"", "\"\"");
        case PlaceholderContext::jsonString:
            return jsonStringBody(text);
        case PlaceholderContext::jsonValue:
            return jsonScalar(value.value, text);
        case PlaceholderContext::jsonStringInSingleQuoted:
            // JSON is the inner layer, so its escapes are written first and the finished JSON text
            // is then escaped for the SQL literal around it. The scanner reads the layers in the
            // opposite order.
            return sanitizeForDuckDbSqlLiteral(jsonStringBody(text));
        case PlaceholderContext::jsonValueInSingleQuoted:
            return sanitizeForDuckDbSqlLiteral(jsonScalar(value.value, text));
    }
    return text;
}

// The occurrence must come from a scan of this same text, since its offsets are used to look at
// the neighbouring characters.
std::string PlaceholderValueFormatter::formatAt(const PlaceholderValue& value, TaskVariableResolveMode mode,
                                                const std::string& text, const PlaceholderOccurrence& occurrence,
                                                const std::string& name) {
    std::string written = format(value, mode, occurrence.context, name);
    if (mode != TaskVariableResolveMode::sql || occurrence.context != PlaceholderContext::bare || written.empty()) {
        return written;
    }
    const size_t end = occurrence.start + occurrence.length;
    if (written.front() == '\'' && occurrence.start > 0 && joinsQuotedLiteral(text[occurrence.start - 1])) {
        written.insert(written.begin(), ' ');
    }
    // Covers a literal that follows directly: 'a' before 'b' would read as one literal, 'a''b'. It
    // also applies to typed forms such as DATE '...', which end in a quote though they do not
    // start with one.
    if (written.back() == '\'' && end < text.size() && text[end] == '\'') written.push_back(' ');
    return written;
}

}  // namespace fernhollow
