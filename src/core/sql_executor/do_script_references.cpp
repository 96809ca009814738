/*
 * Scans a script once, character by character, cuts it into statements at the semicolons that
 * stand outside quotes and "--" comments, and asks of each statement whether it is a DO call. A
 * call carries the byte range of its name in the whole script. Renaming runs the same scan and
 * then replaces just those ranges, so the rest of the text stays as it was written.
 */
#include "core/sql_executor/do_script_references.h"

#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_generators/do_script_generator.h"

namespace fernhollow {

using namespace sql_text;

namespace {

// The DO call of the statement [begin, end) of `script`, if it is one.
std::optional<DoScriptCall> callOfStatement(std::string_view script, std::size_t begin, std::size_t end) {
    // Blank and comment lines are stepped over; the first other line decides alone, and if it is
    // no DO call the statement is none.
    std::size_t lineBegin = begin;
    while (lineBegin < end) {
        std::size_t lineEnd = script.find('\n', lineBegin);
        // The statement may end in the middle of a line, so the line is cut at `end` and the
        // semicolon stays out of it.
        if (lineEnd == std::string_view::npos || lineEnd > end) lineEnd = end;
        const std::string_view line = script.substr(lineBegin, lineEnd - lineBegin);
        if (isBlankLine(line) || isCommentLine(line)) {
            lineBegin = lineEnd + 1;
            continue;
        }
        const auto parsed = SqlStatementSplitter::tryParseDoOnlyLine(line);
        if (!parsed) return std::nullopt;
        // "DO", its white space, then the name up to the line's last visible character.
        std::size_t at = 0;
        while (isSpace(line[at])) ++at;
        at += 2;
        while (isSpace(line[at])) ++at;
        std::size_t last = line.size();
        while (last > at && isSpace(line[last - 1])) --last;
        // Offsets within the line become offsets in the script. For "DO  Foo ;" at the start of a
        // script the line is "DO  Foo ", and the range is [4, 7).
        return DoScriptCall{parsed->scriptName, lineBegin + at, lineBegin + last};
    }
    return std::nullopt;
}

}  // namespace

std::vector<DoScriptCall> DoScriptReferences::calls(std::string_view script) {
    std::vector<DoScriptCall> found;
    std::size_t statementBegin = 0;
    auto endStatement = [&](std::size_t end) {
        if (auto call = callOfStatement(script, statementBegin, end)) found.push_back(std::move(*call));
        statementBegin = end + 1;
    };
    char quote = 0;
    const std::size_t n = script.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = script[i];
        if (quote) {
            if (c == quote) {
                // A doubled quote is an escaped one: both characters are passed and the string
                // stays open.
                if (i + 1 < n && script[i + 1] == quote) ++i;
                else quote = 0;
            }
            continue;
        }
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            const std::size_t feed = script.find('\n', i);
            // A comment without a line feed runs to the end of the script; the last statement is
            // still examined after the loop.
            if (feed == std::string_view::npos) break;
            i = feed;
            continue;
        }
        if (c == ';') endStatement(i);
        else if (c == '\'' || c == '"') quote = c;
    }
    endStatement(n);
    return found;
}

std::optional<std::string> DoScriptReferences::renamed(std::string_view script, const std::string& oldName,
                                                       const std::string& newName) {
    std::string text(script);
    bool changed = false;
    const auto found = calls(script);
    const std::string target = doScriptTargetText(newName);
    // Replaced from the last call to the first, because a name of another length shifts all the
    // text behind it and would make the later ranges wrong.
    for (auto call = found.rbegin(); call != found.rend(); ++call) {
        if (call->scriptName != oldName) continue;
        text.replace(call->targetBegin, call->targetEnd - call->targetBegin, target);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return text;
}

}  // namespace fernhollow
