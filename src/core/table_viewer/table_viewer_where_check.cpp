/*
 * Decides whether a filter text can stand inside a larger query as one condition, first by
 * scanning its characters, then by asking the SQL policy and DuckDB. The scan steps over quoted
 * runs and comments as whole units, so a parenthesis or semicolon inside them does not count. It
 * has to come before the other two steps, because those embed the text in a SELECT where an open
 * quote or stray parenthesis would change the meaning of the surrounding SQL.
 */
#include "core/table_viewer/table_viewer_where_check.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_executor/interpreter_policy.h"
#include "core/sql_utils/sql_scan.h"
#include "core/table_viewer/table_viewer_sql.h"

namespace fernhollow {

namespace {

constexpr const char* kOneCondition = "The filter must be one condition";

// Index past the block comment that starts at i ("/*"), following DuckDB's nesting; npos when unclosed.
std::size_t skipBlockComment(const std::string& text, std::size_t i) {
    int depth = 0;
    while (i + 1 < text.size()) {
        if (text[i] == '/' && text[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (text[i] == '*' && text[i + 1] == '/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return std::string::npos;
}

// Index past the quoted run that starts at i (a doubled quote stays inside); npos when unclosed.
std::size_t closingQuoteEnd(const std::string& text, std::size_t i) {
    const char quote = text[i];
    for (++i; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string::npos;
}

}  // namespace

std::string TableViewerWhereCheck::lexicalProblem(const std::string& text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The prefix test looks two characters back: in "x = E'a'" a space stands before the E, so
        // it is refused, while in "DATE'2024-01-01'" the E ends a word and the literal is read as
        // a plain one.
        if (c == '\'' || c == '"') {
            // E'..' reads backslash escapes, so its end is not where a plain literal's is.
            if (c == '\'' && i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                (i == 1 || !isSqlWordChar(text[i - 2])))
                return std::string(kOneCondition) + ": escape string literals (E'...') are not accepted.";
            const auto end = closingQuoteEnd(text, i);
            if (end == std::string::npos) return std::string(kOneCondition) + ": a quote is not closed.";
            i = end;
            continue;
        }
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            const auto end = text.find('\n', i);
            // A line comment may run to the end of the text; leaving the loop still reaches the
            // depth test, so "(a = 1 -- note" is refused.
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = skipBlockComment(text, i);
            if (end == std::string::npos) return std::string(kOneCondition) + ": a comment is not closed.";
            i = end;
            continue;
        }
        if (c == '$') return std::string(kOneCondition) + ": \"$\" quoting and parameters are not accepted.";
        if (c == ';') return std::string(kOneCondition) + ", not several statements: remove the \";\".";
        if (c == '(') ++depth;
        // Refused on the spot, since "a) OR (b" ends at depth 0 and a test of the total alone
        // would accept it.
        if (c == ')' && --depth < 0)
            return std::string(kOneCondition) + ": a \")\" closes a parenthesis the filter did not open.";
        ++i;
    }
    if (depth > 0) return std::string(kOneCondition) + ": a \"(\" is not closed.";
    return {};
}

void TableViewerWhereCheck::check(DuckDbManager& manager, const TableViewerRowSource& source) {
    if (!source.hasFilter()) return;
    if (auto problem = lexicalProblem(source.where()); !problem.empty()) throw TableViewerFilterRejected(problem);
    const auto sql = "SELECT * FROM " + source.filteredSource() + " AS _ft LIMIT 1";
    if (auto refusal = InterpreterPolicy::interpreterCommandPolicyError(sql, statementTypeProbe(manager)))
        throw TableViewerFilterRejected(*refusal);
    try {
        const auto description = manager.describeSingleStatement(sql);
        if (description.statement.type != DUCKDB_STATEMENT_TYPE_SELECT)
            throw TableViewerFilterRejected(std::string(kOneCondition) + ".");
    } catch (const DuckDbException& error) {
        throw TableViewerFilterRejected(error.what());
    }
}

}  // namespace fernhollow
