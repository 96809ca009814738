/*
 * Scans SQL text once, character by character, and cuts it at semicolons that stand outside quotes
 * and line comments. Each finished buffer goes through flushBuffer, which also separates a DO line
 * from SQL below it, so one buffer can yield up to three statements. The DO parsers build on one
 * another, from a whole statement down to the target and its tail. No state outlives a call, and
 * the free functions at the end peel off or recognise comment lines.
 */
#include "core/sql_executor/sql_statement_splitter.h"

#include "core/sql_executor/sql_text.h"

namespace fernhollow {

using namespace sql_text;

namespace {

// Comments need no state of their own, because the scan consumes a line comment in one step.
enum class ScanState { outside, singleQuoted, doubleQuoted };

}  // namespace

// Blank text between semicolons is dropped, so ";;" yields no statement. The buffer is cleared in
// either case, ready for the next statement.
void SqlStatementSplitter::flushBuffer(std::vector<std::string>& result, std::string& buffer) {
    std::string statement = trim(buffer);
    buffer.clear();
    if (statement.empty()) return;
    for (auto& part : splitTrailingSqlAfterDo(statement)) result.push_back(std::move(part));
}

std::vector<std::string> SqlStatementSplitter::splitStatements(std::string_view script) {
    std::vector<std::string> result;
    std::string buffer;
    buffer.reserve(256);
    ScanState state = ScanState::outside;
    const std::size_t n = script.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = script[i];
        if (state != ScanState::outside) {
            const char quote = state == ScanState::singleQuoted ? '\'' : '"';
            buffer += c;
            if (c == quote) {
                // A doubled quote is one quote character inside the literal; both are copied, so
                // the literal keeps its spelling.
                if (i + 1 < n && script[i + 1] == quote) {
                    buffer += quote;
                    ++i;
                } else {
                    state = ScanState::outside;
                }
            }
            continue;
        }
        // A comment is copied whole, so the apostrophe and the semicolon in "-- don't; stop"
        // neither open a string nor end the statement.
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            std::size_t feed = script.find('\n', i);
            if (feed == std::string_view::npos) {
                buffer.append(script.substr(i));
                i = n;
            } else {
                buffer.append(script.substr(i, feed - i + 1));
                i = feed;
            }
            continue;
        }
        if (c == ';') {
            flushBuffer(result, buffer);
            continue;
        }
        buffer += c;
        if (c == '\'') state = ScanState::singleQuoted;
        else if (c == '"') state = ScanState::doubleQuoted;
    }
    // The last statement may lack its semicolon. After an unclosed quote, everything up to the end
    // of the script lands here as one statement.
    flushBuffer(result, buffer);
    return result;
}

// The lines "-- load", "DO sales", "SELECT 1" become three parts in that order. Without a lone DO
// as the first code line, or with nothing after it, the statement comes back whole.
std::vector<std::string> SqlStatementSplitter::splitTrailingSqlAfterDo(const std::string& statement) {
    const auto lines = splitLines(statement);
    std::size_t first = 0;
    while (first < lines.size() && (isBlankLine(lines[first]) || isCommentLine(lines[first]))) ++first;
    if (first >= lines.size() || first + 1 >= lines.size()) return {statement};
    const std::string doLine = trim(lines[first]);
    if (!tryParseDoOnlyLine(doLine)) return {statement};
    std::string after = trim(joinLines(lines, first + 1));
    if (after.empty()) return {statement};
    std::vector<std::string> result;
    std::string before = trim(joinLines(lines, 0, first));
    if (!before.empty()) result.push_back(std::move(before));
    result.push_back(doLine);
    result.push_back(std::move(after));
    return result;
}

std::optional<ParsedDoLine> SqlStatementSplitter::tryParseDoOnlyStatement(std::string_view statement) {
    std::optional<std::string> only;
    for (const auto& line : splitLines(statement)) {
        if (isBlankLine(line) || isCommentLine(line)) continue;
        // A second code line means the statement is more than a DO.
        if (only) return std::nullopt;
        only = trim(line);
    }
    if (!only) return std::nullopt;
    return tryParseDoOnlyLine(*only);
}

std::optional<ParsedDoLine> SqlStatementSplitter::tryParseDoOnlyLine(std::string_view line) {
    // After trimming, a bare "DO" has two characters, so the size test rejects it and also guards
    // text[2]; "done" fails on its third character.
    const std::string text = trim(line);
    // ^DO\s+(.+)$, case-insensitive
    if (text.size() < 3 || !startsWithIgnoreCase(text, "do") || !isSpace(text[2])) return std::nullopt;
    std::size_t rest = 2;
    while (rest < text.size() && isSpace(text[rest])) ++rest;
    if (rest >= text.size()) return std::nullopt;
    auto [target, tail] = splitDoTargetAndTail(std::string_view(text).substr(rest));
    // A name with spaces needs quotes: DO "a b" passes, DO a b leaves the tail " b" and is
    // refused.
    if (target.empty() || !trim(tail).empty()) return std::nullopt;
    return ParsedDoLine{target};
}

// An unclosed quote returns an empty target with the whole text as tail, which callers read as no
// valid target. A quoted "my ""x""" gives my "x".
std::pair<std::string, std::string> SqlStatementSplitter::splitDoTargetAndTail(std::string_view raw) {
    const std::string text = trimLeft(raw);
    if (text.empty()) return {"", text};
    if (text[0] == '"') {
        std::string target;
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != '"') {
                target += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '"') {
                target += '"';
                ++i;
                continue;
            }
            return {target, text.substr(i + 1)};
        }
        return {"", text};
    }
    std::size_t end = 0;
    while (end < text.size() && !isSpace(text[end])) ++end;
    return {text.substr(0, end), text.substr(end)};
}

// Blank lines among the leading comments are dropped and each comment is trimmed. Comments after
// the first code line stay in the rest.
std::pair<std::optional<std::string>, std::string> splitLeadingComments(std::string_view statement) {
    const auto lines = splitLines(statement);
    std::vector<std::string> comments;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        if (isBlankLine(lines[i])) continue;
        if (!isCommentLine(lines[i])) break;
        comments.push_back(trim(lines[i]));
    }
    std::optional<std::string> block;
    if (!comments.empty()) block = joinLines(comments);
    return {block, trim(joinLines(lines, i))};
}

bool isCommentOrBlankOnly(std::string_view statement) {
    if (trim(statement).empty()) return false;
    for (const auto& line : splitLines(statement)) {
        if (!isBlankLine(line) && !isCommentLine(line)) return false;
    }
    return true;
}

}  // namespace fernhollow
