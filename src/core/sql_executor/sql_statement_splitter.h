#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernhollow {

// A recognised `DO <script name>` line.
struct ParsedDoLine {
    std::string scriptName;  // never empty; surrounding quotes removed, doubled quotes reduced
};

// Cuts SQL text into statements: knows single-quoted strings, double-quoted identifiers and
// "--" line comments, and separates a DO line from SQL that follows it without a semicolon.
class SqlStatementSplitter {
public:
    static std::vector<std::string> splitStatements(std::string_view script);
    static std::vector<std::string> splitTrailingSqlAfterDo(const std::string& statement);
    static std::optional<ParsedDoLine> tryParseDoOnlyStatement(std::string_view statement);
    static std::optional<ParsedDoLine> tryParseDoOnlyLine(std::string_view line);
    // (target, tail) of the text after "DO" and its whitespace.
    static std::pair<std::string, std::string> splitDoTargetAndTail(std::string_view text);

private:
    static void flushBuffer(std::vector<std::string>& result, std::string& buffer);
};

// (leading comment block or none, rest of the statement trimmed).
std::pair<std::optional<std::string>, std::string> splitLeadingComments(std::string_view statement);

// True when every line is blank or a comment line and the trimmed statement is not empty.
bool isCommentOrBlankOnly(std::string_view statement);

}  // namespace fernhollow
