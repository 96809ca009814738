#include "core/sql_generators/qx_fetch_rewrite.h"

#include <cctype>

#include "core/sql_generators/generator_text.h"
#include "core/sql_generators/sql_quoting.h"
#include "core/sql_generators/sql_scan.h"

namespace fernhollow {

namespace {

// Length of "fetch" + blanks + "(" at the position, or 0 when there is none.
std::size_t fetchNameLength(const std::string& text, std::size_t at) {
    static const char* word = "fetch";
    for (std::size_t k = 0; k < 5; ++k) {
        if (at + k >= text.size() || std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return 0;
    }
    std::size_t i = at + 5;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i < text.size() && text[i] == '(' ? i + 1 - at : 0;
}

}  // namespace

long QxFetchRewrite::_findFetchStart(const std::string& text, std::size_t start) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\'' || text[i] == '"') {
            i = skipSqlQuoted(text, i);
            continue;
        }
        if (i >= start && fetchNameLength(text, i) > 0) return static_cast<long>(i);
        ++i;
    }
    return -1;
}

bool QxFetchRewrite::containsFetch(const std::string& text) { return _findFetchStart(text, 0) >= 0; }

long QxFetchRewrite::_matchingCloseParen(const std::string& text, std::size_t openIndex) {
    int depth = 0;
    std::size_t i = openIndex;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            i = skipSqlQuoted(text, i);
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 1) return static_cast<long>(i);
            --depth;
        }
        ++i;
    }
    return -1;
}

std::vector<std::string> QxFetchRewrite::_splitArgs(const std::string& argumentText) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    std::size_t i = 0;
    while (i < argumentText.size()) {
        const char c = argumentText[i];
        if (copySqlQuotedRun(argumentText, i, current)) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
        ++i;
    }
    args.push_back(current);
    return args;
}

std::string QxFetchRewrite::_normalizeFieldArg(const std::string& text) {
    const std::string field = gentext::trim(text);
    if (field.empty()) return field;
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field;
    if (field.front() == '[' && field.back() == ']') return field;
    for (char c : field) {
        if (gentext::isBlankChar(c) || c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/') {
            return field;
        }
    }
    return quoteFieldName(field);
}

std::optional<std::string> QxFetchRewrite::_rewriteFetchArgs(const std::string& argumentText) {
    const std::vector<std::string> args = _splitArgs(argumentText);
    if (args.size() != 2 && args.size() != 3) return std::nullopt;
    const std::string field = gentext::trim(args[0]);
    const std::string offset = gentext::trim(args[1]);
    if (field.empty() || offset.empty()) return std::nullopt;
    std::string out = "LEAD(" + _normalizeFieldArg(field) + ", " + offset;
    if (args.size() == 3) {
        const std::string fallback = gentext::trim(args[2]);
        if (!fallback.empty()) out += ", " + fallback;
    }
    return out + ") OVER (ORDER BY rowid)";
}

std::string QxFetchRewrite::rewrite(const std::string& input) {
    std::string text = input;
    if (text.empty() || !containsFetch(text)) return text;
    bool rewritten = true;
    while (rewritten) {
        rewritten = false;
        std::vector<std::size_t> starts;
        for (long at = _findFetchStart(text, 0); at >= 0; at = _findFetchStart(text, static_cast<std::size_t>(at) + 1)) {
            starts.push_back(static_cast<std::size_t>(at));
        }
        for (auto it = starts.rbegin(); it != starts.rend() && !rewritten; ++it) {
            const std::size_t open = text.find('(', *it);
            if (open == std::string::npos) continue;
            const long close = _matchingCloseParen(text, open);
            if (close < 0) continue;
            const std::string inner = text.substr(open + 1, static_cast<std::size_t>(close) - open - 1);
            if (containsFetch(inner)) continue;
            if (auto replacement = _rewriteFetchArgs(inner)) {
                text = text.substr(0, *it) + *replacement + text.substr(static_cast<std::size_t>(close) + 1);
                rewritten = true;
            }
        }
    }
    return text;
}

}  // namespace fernhollow
