/*
 * Splits a task's filter text into a row limit, written as FIRSTX:<count>, and a condition turned
 * into SQL. The two parse functions differ in how they treat the marker, but both skip quoted
 * markers by way of quotedPositions and hand the remaining text to finish, which checks it before
 * converting it. Problems travel as SqlGenerationException; taskFilterProblem turns that into a
 * returned message for callers that only want to validate.
 */
#include "core/sql_generators/task_filter.h"

#include <regex>

#include "core/sql_utils/generator_text.h"
#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/qx_fetch_sql.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

namespace {

constexpr const char* kFirstRecords = "FIRSTX:";
// Must stay equal to the length of the marker above, since the count is read from this offset.
constexpr std::size_t kFirstRecordsLength = 7;

// Where each position of the text stands: inside a quoted literal or identifier, or not.
std::vector<bool> quotedPositions(const std::string& text) {
    std::vector<bool> quoted(text.size(), false);
    char open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (open) {
            quoted[i] = true;
            if (c == open) {
                if (i + 1 < text.size() && text[i + 1] == open) {
                    // A doubled quote is an escaped one and both characters are consumed together:
                    // in 'it''s' the literal stays open until the last quote.
                    quoted[++i] = true;
                } else {
                    open = 0;
                }
            }
        } else if (c == '\'' || c == '"') {
            open = c;
            quoted[i] = true;
        }
    }
    return quoted;
}

// The next FIRSTX: at or after `from` that stands outside quotes.
std::size_t findFirstRecords(const std::string& text, const std::vector<bool>& quoted, std::size_t from) {
    for (std::size_t at = text.find(kFirstRecords, from); at != std::string::npos;
         at = text.find(kFirstRecords, at + 1)) {
        // Looking at the first character is enough, because the marker holds no quote and so
        // cannot cross a quote boundary.
        if (!quoted[at]) return at;
    }
    return std::string::npos;
}

bool isValidCount(const std::string& count) {
    // "10" and "{{n}}" pass; "", "-5", "10;" and "{{a}}{{b}}" do not.
    static const std::regex valid(R"(^(\d+|\{\{[^{}]+\}\})$)");
    return std::regex_match(count, valid);
}

[[noreturn]] void refuseCount(const std::string& count) {
    throw SqlGenerationException("The FIRSTX: count must be a whole number or one {{variable}}, not \"" + count +
                                 "\".");
}

TaskFilter finish(const std::string& rest, std::string limit) {
    // The check must see the text after the limit is cut out and before conversion, so that its
    // quotes and parentheses are judged as the user wrote them. Positions in the message count
    // from the start of this trimmed rest.
    if (auto problem = taskFilterExpressionProblem(rest)) throw SqlGenerationException(*problem);
    TaskFilter result;
    result.limitCount = std::move(limit);
    result.hasFetch = QxFetchRewrite::containsFetch(rest);
    result.condition = QxFetchSql::convertFilterToSql(rest);
    return result;
}

}  // namespace

std::optional<std::string> taskFilterExpressionProblem(const std::string& filter) {
    const std::string prefix = "The filter must be one expression: ";
    char open = 0;
    // Counts open parentheses outside quotes. It may not drop below zero even briefly, so ")(" is
    // refused at position 1 although its counts balance.
    int depth = 0;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i];
        if (open) {
            if (c == open) {
                if (i + 1 < filter.size() && filter[i + 1] == open) {
                    ++i;
                } else {
                    open = 0;
                }
            }
            continue;
        }
        // The null character stands in at the end of the text, so a last "-" or "/" is not taken
        // for the start of a comment.
        const char next = i + 1 < filter.size() ? filter[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            open = c;
        } else if (c == ';') {
            return prefix + "\";\" would end the statement (at position " + std::to_string(i + 1) + ").";
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            return prefix + "comments are not allowed in a filter (at position " + std::to_string(i + 1) + ").";
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            return prefix + "\")\" at position " + std::to_string(i + 1) + " has no \"(\".";
        }
    }
    if (open) return prefix + (open == '\'' ? "a text in single quotes is not closed." : "a quoted name is not closed.");
    if (depth > 0) return prefix + "a \"(\" is not closed.";
    return std::nullopt;
}

// Runs the Extract reading and drops its result, so it accepts exactly what parseExtractFilter
// accepts.
std::optional<std::string> taskFilterProblem(const std::string& filter) {
    try {
        (void)parseExtractFilter(filter);
    } catch (const SqlGenerationException& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

TaskFilter parseExtractFilter(const std::string& filter) {
    if (filter.empty()) return {};
    const std::vector<bool> quoted = quotedPositions(filter);
    std::string rest = filter;
    std::string limit;
    const std::size_t at = findFirstRecords(filter, quoted, 0);
    if (at != std::string::npos) {
        std::size_t end = at + kFirstRecordsLength;
        while (end < filter.size() && !gentext::isBlankChar(filter[end])) ++end;
        // A marker followed at once by a blank or the end has no count: the limit stays empty and
        // the text stays in the condition. parseCountingFilter refuses the same input.
        if (end > at + kFirstRecordsLength) {
            limit = filter.substr(at + kFirstRecordsLength, end - at - kFirstRecordsLength);
            if (!isValidCount(limit)) refuseCount(limit);
            // Only the first unquoted marker is cut out. "a > 1 FIRSTX:10" gives the limit "10"
            // and, once trimmed, the condition text "a > 1".
            rest = filter.substr(0, at) + filter.substr(end);
        }
    }
    return finish(gentext::trim(rest), limit);
}

TaskFilter parseCountingFilter(const std::string& filter) {
    if (filter.empty()) return {};
    const std::vector<bool> quoted = quotedPositions(filter);
    std::string rest;
    std::string limit;
    std::size_t i = 0;
    // Each round copies the text before the next marker and jumps past its count, so "FIRSTX:5 a =
    // 1 FIRSTX:9" leaves "a = 1" with the limit "5".
    while (i < filter.size()) {
        const std::size_t at = findFirstRecords(filter, quoted, i);
        if (at == std::string::npos) {
            rest.append(filter, i, std::string::npos);
            break;
        }
        std::size_t end = at + kFirstRecordsLength;
        while (end < filter.size() && !gentext::isBlankChar(filter[end])) ++end;
        const std::string count = filter.substr(at + kFirstRecordsLength, end - at - kFirstRecordsLength);
        if (!isValidCount(count)) refuseCount(count);
        rest.append(filter, i, at - i);
        // Later counts are still validated above, then dropped.
        if (limit.empty()) limit = count;
        i = end;
    }
    return finish(gentext::trim(rest), limit);
}

}  // namespace fernhollow
