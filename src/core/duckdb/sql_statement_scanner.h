#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// A token of a statement's text outside comments: words, double-quoted identifiers (unescaped), string
// literals (kept opaque) and single punctuation characters.
struct SqlToken {
    enum class Kind { word, quotedIdentifier, stringLiteral, punctuation };
    Kind kind = Kind::word;
    std::string text;  // a word as written, an identifier unescaped, a punctuation character
};

// Lexical reading of SQL text: statements split at semicolons outside quotes and comments.
class SqlStatementScanner {
public:
    // The statements of the text, each trimmed; empty (comment-only) statements are left out.
    static std::vector<std::string> splitStatements(std::string_view sql);
    // The first `limit` tokens of one statement, comments skipped.
    static std::vector<SqlToken> headTokens(std::string_view statement, size_t limit = 64);
};

}  // namespace fernhollow
