#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string sanitizeForDuckDbSqlLiteral(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\0') continue;
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string duckDbSqlStringLiteral(const std::string& text) {
    // Appended, not "'" + ...: GCC's optimiser takes that insert at the front for an impossible copy.
    std::string literal = "'";
    literal += sanitizeForDuckDbSqlLiteral(text);
    literal += '\'';
    return literal;
}

bool isWellFormedDoubleQuotedIdentifier(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    const std::size_t end = text.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        if (text[i] != '"') continue;
        // An inner quote must be followed by its twin, which must also be inner.
        if (i + 1 >= end || text[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

std::string quoteFieldName(const std::string& name) {
    if (name.empty() || isWellFormedDoubleQuotedIdentifier(name)) return name;
    std::string out = "\"";
    out.reserve(name.size() + 2);
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string quoteTableName(const std::string& name) { return quoteFieldName(name); }

}  // namespace fernhollow
