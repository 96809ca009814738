/*
 * Checks a statement against a fixed sequence of refusals and returns the message of the first
 * that applies. Two views of the statement feed the checks: the statement types a probe reports,
 * and the text itself, reduced to lower case and single spaces. EXPLAIN ANALYZE is unwrapped in
 * both views, since DuckDB executes the statement inside it. When the probe is absent or gives no
 * clear answer, the text patterns decide alone.
 */
#include "core/sql_executor/interpreter_policy.h"

#include <algorithm>

#include "core/sql_executor/credential_statement_policy.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/config_regex.h"

namespace fernhollow {

using namespace sql_text;

namespace {

// How the policy sees a statement kind.
enum class StatementClass { readOnly, write, drop, extension };

// One row of the table that maps DuckDB's statement types to the policy's classes.
struct StatementTypeRule {
    duckdb_statement_type type;
    StatementClass statementClass;
};

// Every type not listed writes (or may write) something.
constexpr StatementTypeRule kStatementTypeRules[] = {
    {DUCKDB_STATEMENT_TYPE_SELECT, StatementClass::readOnly},   // also SHOW, DESCRIBE, SUMMARIZE
    {DUCKDB_STATEMENT_TYPE_EXPLAIN, StatementClass::readOnly},  // EXPLAIN ANALYZE is resolved first
    {DUCKDB_STATEMENT_TYPE_DROP, StatementClass::drop},
    {DUCKDB_STATEMENT_TYPE_LOAD, StatementClass::extension},    // LOAD, INSTALL, FORCE INSTALL
};

StatementClass classOf(duckdb_statement_type type) {
    for (const auto& rule : kStatementTypeRules) {
        if (rule.type == type) return rule.statementClass;
    }
    // The default is the strict class, so a type that nobody has listed is refused on the metadata
    // schema until it gets a row.
    return StatementClass::write;
}

// The classes of what actually runs, or none when DuckDB cannot tell.
std::optional<std::vector<StatementClass>> statementClasses(const std::string& statement,
                                                            const StatementTypeProbe& probe, int depth = 0) {
    // The depth bounds the recursion through nested EXPLAIN ANALYZE; beyond it the answer is
    // "cannot tell", as it is without a probe.
    if (!probe || depth > 4) return std::nullopt;
    auto types = probe(statement);
    if (!types || types->empty()) return std::nullopt;
    std::vector<StatementClass> classes;
    for (auto type : *types) {
        // One unknown type makes the whole answer unknown, because a partial list could pass for a
        // read-only one.
        if (type == DUCKDB_STATEMENT_TYPE_INVALID) return std::nullopt;
        if (type == DUCKDB_STATEMENT_TYPE_EXPLAIN) {
            // The classes of the inner statement take the place of EXPLAIN's own, so "EXPLAIN
            // ANALYZE DROP TABLE t" counts as a drop. A plain EXPLAIN runs nothing and falls
            // through to the table.
            if (auto inner = InterpreterPolicy::explainAnalyzeInner(statement)) {
                auto innerClasses = statementClasses(*inner, probe, depth + 1);
                if (!innerClasses) return std::nullopt;
                classes.insert(classes.end(), innerClasses->begin(), innerClasses->end());
                continue;
            }
        }
        classes.push_back(classOf(type));
    }
    return classes;
}

bool any(const std::vector<StatementClass>& classes, StatementClass wanted) {
    return std::find(classes.begin(), classes.end(), wanted) != classes.end();
}

// Step 1 of normalising: whitespace runs to one space, trimmed, lower-cased.
std::string collapseWhitespace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inSpace = false;
    for (char c : text) {
        if (isSpace(c)) {
            inSpace = true;
            continue;
        }
        // The pending space is written only before the next visible character, which trims both
        // ends: "  SELECT \n 1 " becomes "select 1". Quotes are not looked at, so string literals
        // are collapsed as well; the result serves for comparing, not for running.
        if (inSpace && !out.empty()) out += ' ';
        inSpace = false;
        out += c;
    }
    return toLower(out);
}

// Steps 2 to 4: one leading and one trailing code fence, then a leading "sql ".
std::string removeFencesAndSqlWord(std::string text) {
    static const ConfigRegex leadingFence("^```[a-z]*\\s*");
    static const ConfigRegex trailingFence("\\s*```$");
    static const ConfigRegex sqlWord("^sql\\s+");
    // The fence has to go first, as the later pattern sees "sql" only at the very start. In
    // "```sql select 1 ```" the first pattern takes the fence together with its language word, the
    // second the closing fence.
    if (auto m = leadingFence.search(text)) text.erase(0, m->end);
    if (auto m = trailingFence.search(text)) text.erase(m->start);
    if (auto m = sqlWord.search(text)) text.erase(0, m->end);
    return text;
}

// The name patterns have one group for each way of quoting, and only the one that matched is set.
// The result refers into `match`, which must outlive it; the static empty value keeps the other
// return valid too.
const std::optional<std::string>& firstGroup(const ConfigRegex::Match& match) {
    for (std::size_t i = 1; i < match.groups.size(); ++i) {
        if (match.groups[i]) return match.groups[i];
    }
    static const std::optional<std::string> none;
    return none;
}

// Makes "main.sales", "Sales" and "sales" the same name for the comparison of target and source.
std::string comparableTableName(const std::string& name) {
    std::string out = toLower(trim(name));
    if (startsWith(out, "main.")) out.erase(0, 5);
    return out;
}

// The text that runs: for EXPLAIN ANALYZE the inner statement, leading comments removed.
std::string effectiveText(const std::string& statement) {
    // Each round works on a shorter text, so nested EXPLAIN ANALYZE comes to an end.
    if (auto inner = InterpreterPolicy::explainAnalyzeInner(statement)) return effectiveText(*inner);
    return InterpreterPolicy::stripLeadingComments(statement);
}

std::optional<std::string> schemaSwitchError(const std::string& t) {
    // The pattern is anchored at the start and expects single-spaced text, so callers must first
    // remove leading comments and any EXPLAIN ANALYZE.
    static const ConfigRegex pattern(
        "^(use\\s+(\"?qxj_meta\"?)|set\\s+schema\\s*=?\\s*[\"]?qxj_meta[\"]?|"
        "set\\s+search_path\\s*=?\\s*[\"][^\"]*\\bqxj_meta\\b[^\"]*[\"])",
        true);
    if (pattern.matches(t)) return InterpreterPolicy::kSchemaSwitchMessage;
    return std::nullopt;
}

bool mentionsMetadataSchema(const std::string& t) {
    // The name must stand free of other identifier characters: "qxj_meta.runs" counts,
    // "my_qxj_meta" and "qxj_meta2" do not. Expects lower-cased text.
    static const ConfigRegex pattern("(^|[^a-z0-9_])\"?qxj_meta\"?([^a-z0-9_]|$)");
    return pattern.matches(t);
}

bool beginsWithReadOnlyVerb(const std::string& n) {
    static const ConfigRegex pattern("^(select|with|show|describe|desc|explain)\\b", true);
    return pattern.matches(n);
}

}  // namespace

std::string InterpreterPolicy::normalizeSqlForPolicyCheck(const std::string& statement) {
    return removeFencesAndSqlWord(collapseWhitespace(statement));
}

std::optional<std::string> InterpreterPolicy::parseCreateTableTargetName(const std::string& normalized) {
    // Written for the output of normalizeSqlForPolicyCheck. The name comes back without its
    // quotes, but a bare one keeps its "main." prefix.
    static const ConfigRegex pattern(
        "^create\\s+(?:or\\s+replace\\s+)?table\\s+(?:\"([^\"]+)\"|'([^']+)'|((?:main\\.)?[a-z0-9_]+))");
    auto match = pattern.search(normalized);
    if (!match) return std::nullopt;
    return firstGroup(*match);
}

std::vector<std::string> InterpreterPolicy::parseFromOrJoinTableNames(const std::string& normalized) {
    static const ConfigRegex pattern(
        "\\b(?:from|join)\\s+(?:\"([^\"]+)\"|'([^']+)'|((?:main\\.)?[a-z0-9_]+))");
    std::vector<std::string> names;
    std::size_t offset = 0;
    while (offset <= normalized.size()) {
        auto match = pattern.search(normalized, offset);
        if (!match) break;
        const auto& name = firstGroup(*match);
        if (name && !name->empty()) names.push_back(*name);
        // Goes on behind the match; an empty match would otherwise leave the offset in place and
        // loop for ever.
        offset = match->end > match->start ? match->end : match->start + 1;
    }
    return names;
}

std::optional<std::string> InterpreterPolicy::selfReferentialCreateTableError(const std::string& statement) {
    static const ConfigRegex createWord("^create\\b");
    static const ConfigRegex tableWord("\\btable\\b");
    static const ConfigRegex asWord("\\bas\\s+");
    const std::string normalized = normalizeSqlForPolicyCheck(statement);
    if (normalized.empty()) return std::nullopt;
    // Only a CREATE TABLE that takes its rows from a query can read its own target, hence all
    // three words are needed before names are compared.
    if (!createWord.matches(normalized) || !tableWord.matches(normalized) || !asWord.matches(normalized))
        return std::nullopt;
    auto target = parseCreateTableTargetName(normalized);
    if (!target) return std::nullopt;
    const std::string comparableTarget = comparableTableName(*target);
    for (const auto& source : parseFromOrJoinTableNames(normalized)) {
        // For "create or replace table sales as select * from main.sales" the target and the
        // source both compare as "sales", and the statement is refused.
        if (comparableTableName(source) == comparableTarget) {
            return "Access denied: cannot CREATE OR REPLACE TABLE from the same table (\"" + *target +
                   "\"). That would overwrite existing data. Write results to a new table name instead.";
        }
    }
    return std::nullopt;
}

std::string InterpreterPolicy::stripLeadingComments(const std::string& statement) {
    std::size_t i = 0;
    const std::size_t n = statement.size();
    while (i < n) {
        if (isSpace(statement[i])) {
            ++i;
        } else if (statement.compare(i, 2, "--") == 0) {
            std::size_t feed = statement.find('\n', i);
            i = feed == std::string::npos ? n : feed + 1;
        } else if (statement.compare(i, 2, "/*") == 0) {
            std::size_t close = statement.find("*/", i + 2);
            // An unclosed block comment swallows the rest, and the result is empty.
            i = close == std::string::npos ? n : close + 2;
        } else {
            break;
        }
    }
    return trim(std::string_view(statement).substr(i));
}

std::optional<std::string> InterpreterPolicy::explainAnalyzeInner(const std::string& statement) {
    const std::string text = stripLeadingComments(statement);
    if (!startsWithIgnoreCase(text, "explain")) return std::nullopt;
    // Behind the seven letters of "explain" there must be white space or a parenthesis, so a
    // longer word is not taken for it.
    std::size_t i = 7;
    if (i >= text.size() || !(isSpace(text[i]) || text[i] == '(')) return std::nullopt;
    auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    skipSpace();
    bool analyze = false;
    if (i < text.size() && text[i] == '(') {
        std::size_t close = text.find(')', i);
        if (close == std::string::npos) return std::nullopt;
        // The shared stem finds both spellings, ANALYZE and ANALYSE, anywhere in the option list.
        analyze = containsIgnoreCase(text.substr(i, close - i), "analy");
        i = close + 1;
        skipSpace();
    }
    for (const char* word : {"analyze", "analyse"}) {
        // Both words have seven letters, so one offset serves. In "EXPLAIN ANALYZE SELECT 1" the
        // word starts at 8, the white space behind it is at 15, and the inner statement starts at
        // 16.
        if (startsWithIgnoreCase(std::string_view(text).substr(i), word) && i + 7 < text.size() &&
            isSpace(text[i + 7])) {
            analyze = true;
            i += 7;
            skipSpace();
            break;
        }
    }
    if (!analyze) return std::nullopt;
    return text.substr(i);
}

std::optional<std::string> InterpreterPolicy::interpreterCommandPolicyError(const std::string& statement,
                                                                            const StatementTypeProbe& probe) {
    const std::string runs = effectiveText(statement);
    const std::string normalizedRuns = normalizeSqlForPolicyCheck(runs);
    // Gets the whole statement rather than `runs`, as statementClasses unwraps EXPLAIN ANALYZE
    // itself.
    const auto classes = statementClasses(statement, probe);

    static const ConfigRegex dropWord("^drop\\b");
    static const ConfigRegex extensionWord("^(load|install|force\\s+install)\\b");
    // Either view is enough to refuse: the type finds a DROP that does not open the text, the text
    // finds one that DuckDB could not prepare.
    if ((classes && any(*classes, StatementClass::drop)) ||
        (!normalizedRuns.empty() && dropWord.matches(normalizedRuns)))
        return std::string(kDropMessage);
    if ((classes && any(*classes, StatementClass::extension)) || extensionWord.matches(normalizedRuns))
        return std::string(kExtensionMessage);
    if (auto error = selfReferentialCreateTableError(runs)) return error;
    if (auto error = CredentialStatementPolicy::secretStoreRefusal(statement)) return error;

    const std::string t = collapseWhitespace(statement);
    if (t.empty()) return std::nullopt;
    if (auto error = schemaSwitchError(collapseWhitespace(runs))) return error;
    if (mentionsMetadataSchema(t)) {
        // Every class must be read-only, so one write among several statements refuses them all.
        // "SELECT * FROM qxj_meta.runs" passes and an INSERT into the same table does not.
        const bool readOnly = classes ? std::all_of(classes->begin(), classes->end(),
                                                    [](StatementClass c) { return c == StatementClass::readOnly; })
                                      : beginsWithReadOnlyVerb(normalizedRuns);
        if (!readOnly) return std::string(kMetadataReadOnlyMessage);
    }
    return std::nullopt;
}

}  // namespace fernhollow
