/*
 * Turns a filter written the ACL way into a SQL condition in two passes. The first walks the text
 * once, copying quoted runs untouched and rewriting operators in the rest; the second hands the
 * result to QxFetchRewrite for the Fetch calls and trims it. A Fetch filter reads the quoted
 * source table itself, with no statement before or after.
 */
#include "core/sql_generators/qx_fetch_sql.h"

#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_scan.h"

namespace fernhollow {

namespace {

bool wordCharAt(const std::string& text, long index) {
    return index >= 0 && static_cast<std::size_t>(index) < text.size() && isSqlWordChar(text[index]);
}

// Applies the two ACL rewrites to the text outside literals and quoted identifiers.
std::string rewriteOperatorsOutsideQuotes(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (copySqlQuotedRun(text, i, out)) continue;
        // Both neighbours have to be word characters: a<>b becomes a!=b, while a <> b keeps its
        // operator because blanks surround it.
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '>' && wordCharAt(text, static_cast<long>(i) - 1) &&
            wordCharAt(text, static_cast<long>(i) + 2)) {
            out += "!=";
            i += 2;
            continue;
        }
        // Taking the run from its first character to its last keeps band whole, so the and inside
        // it is not upper-cased.
        if (isSqlWordChar(c) && !wordCharAt(text, static_cast<long>(i) - 1)) {
            std::size_t end = i;
            while (end < text.size() && isSqlWordChar(text[end])) ++end;
            const std::string word = text.substr(i, end - i);
            const std::string upper = gentext::toUpper(word);
            out += (upper == "AND" || upper == "OR" || upper == "NOT") ? upper : word;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

std::string QxFetchSql::convertFilterToSql(const std::string& filter) {
    return gentext::trim(QxFetchRewrite::rewrite(rewriteOperatorsOutsideQuotes(filter)));
}

QxFetchSql::FetchSource QxFetchSql::materializeSourceForFetch(const std::string& /*taskName*/, bool /*hasFetch*/,
                                                              const std::string& quotedSourceTable) {
    return FetchSource{"", quotedSourceTable, ""};
}

}  // namespace fernhollow
