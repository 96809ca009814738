/*
 * Reads SQL byte by byte without a grammar. One shared skipping step jumps over comments and
 * quoted runs whole, so a semicolon or word inside them has no effect. Splitting cuts at the
 * semicolons that remain and keeps the pieces that hold code, while the token reader walks a
 * single statement with the same skipping.
 */
#include "core/duckdb/sql_statement_scanner.h"

#include <cctype>

namespace fernhollow {
namespace {

bool isWordByte(char c) {
    // Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 letter stays in one word. The
    // unsigned cast is needed because isalnum is undefined for negative values.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// Skips a comment or quoted run that starts at i; returns the index after it, or i when none starts there.
size_t skipOpaque(std::string_view sql, size_t i) {
    const size_t n = sql.size();
    if (sql[i] == '-' && i + 1 < n && sql[i + 1] == '-') {
        while (i < n && sql[i] != '\n') ++i;
        // Stops on the newline, which the callers then pass over as white space.
        return i;
    }
    if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
        const size_t end = sql.find("*/", i + 2);
        return end == std::string_view::npos ? n : end + 2;
    }
    if (sql[i] == '\'' || sql[i] == '"') {
        const char quote = sql[i];
        ++i;
        while (i < n) {
            if (sql[i] == quote) {
                // A doubled quote is an escaped one: in 'it''s' the pair at indexes 3 and 4 is
                // stepped over, and the run ends after the quote at index 6.
                if (i + 1 < n && sql[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return n;
    }
    return i;
}

std::string trimStatementText(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

bool hasCode(std::string_view statement) {
    for (size_t i = 0; i < statement.size();) {
        const size_t after = skipOpaque(statement, i);
        if (after != i) {
            // Quoted text counts as code although it is skipped whole; only comments and white
            // space leave a piece empty.
            if (statement[i] == '\'' || statement[i] == '"') return true;
            i = after;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(statement[i]))) return true;
        ++i;
    }
    return false;
}

}  // namespace

std::vector<std::string> SqlStatementScanner::splitStatements(std::string_view sql) {
    std::vector<std::string> statements;
    size_t start = 0;
    for (size_t i = 0; i < sql.size();) {
        const size_t after = skipOpaque(sql, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (sql[i] == ';') {
            const auto piece = sql.substr(start, i - start);
            if (hasCode(piece)) statements.push_back(trimStatementText(piece));
            // Moves on even when the piece was dropped, so its comments do not end up in front of
            // the next statement.
            start = i + 1;
        }
        ++i;
    }
    // The last statement needs no semicolon. After a trailing one, start equals the size, for
    // which substr gives an empty view instead of throwing.
    const auto rest = sql.substr(start);
    if (hasCode(rest)) statements.push_back(trimStatementText(rest));
    return statements;
}

std::vector<SqlToken> SqlStatementScanner::headTokens(std::string_view statement, size_t limit) {
    std::vector<SqlToken> tokens;
    const size_t n = statement.size();
    size_t i = 0;
    while (i < n && tokens.size() < limit) {
        const char c = statement[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const size_t after = skipOpaque(statement, i);
        if (after != i) {
            if (c == '"') {
                // An identifier cut off by the end of the text has no closing quote to remove, so
                // its last character is kept.
                const size_t contentEnd = after > i + 1 && statement[after - 1] == '"' ? after - 1 : after;
                const std::string_view raw = statement.substr(i + 1, contentEnd - i - 1);
                std::string name;
                for (size_t k = 0; k < raw.size(); ++k) {
                    name += raw[k];
                    // Keeps one quote of a doubled pair: a""b becomes a"b.
                    if (raw[k] == '"' && k + 1 < raw.size() && raw[k + 1] == '"') ++k;
                }
                tokens.push_back({SqlToken::Kind::quotedIdentifier, name});
            } else if (c == '\'') {
                tokens.push_back({SqlToken::Kind::stringLiteral, std::string(statement.substr(i, after - i))});
            }
            i = after;
            continue;
        }
        // Digits are word bytes but a dot is not, so 12.5 gives three tokens: 12, a dot and 5.
        if (isWordByte(c)) {
            size_t end = i;
            while (end < n && isWordByte(statement[end])) ++end;
            tokens.push_back({SqlToken::Kind::word, std::string(statement.substr(i, end - i))});
            i = end;
            continue;
        }
        tokens.push_back({SqlToken::Kind::punctuation, std::string(1, c)});
        ++i;
    }
    return tokens;
}

}  // namespace fernhollow
