/*
 * Prepares SQL written by a language model for preview, for a new table or for a saved script, and
 * builds the prompt texts that ask for it. normalizeSqlForExecution and isSelectOnly work on the
 * text alone, singleSelectProblem asks DuckDB which statements it sees, and outsideAccessProblem
 * walks DuckDB's serialized syntax tree to find the tables and table functions a query names. The
 * two problem methods return a message to show, or nullopt when they have no objection. previewSql
 * and createTableStatement only wrap text and check nothing, so checks belong before them.
 */
#include "core/table_viewer/ai_explorer_sql.h"

#include <cctype>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using config_text::trim;

namespace {

// Zero-width characters and the byte-order mark dropped; no-break spaces become spaces; CR LF and
// lone CR become LF.
std::string cleaned(const std::string& text) {
    // Each entry is a complete multi-byte UTF-8 sequence and is compared as a whole, so a
    // character that merely shares its first bytes is kept.
    static const char* const invisible[] = {"\xEF\xBB\xBF", "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D",
                                            "\xE2\x81\xA0"};
    std::string out;
    out.reserve(text.size());
    // The index moves on by the length of whatever matched. Close to the end, compare sees fewer
    // bytes than the mark has and simply finds no match.
    for (size_t i = 0; i < text.size();) {
        bool dropped = false;
        for (const char* mark : invisible) {
            const size_t n = std::char_traits<char>::length(mark);
            if (text.compare(i, n, mark) == 0) {
                i += n;
                dropped = true;
                break;
            }
        }
        if (dropped) continue;
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            out += ' ';
            i += 2;
        } else if (text[i] == '\r') {
            out += '\n';
            // Taking CR LF as a pair turns it into one line break; handled singly it would give
            // two.
            i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        } else {
            out += text[i++];
        }
    }
    // Trimmed last, so that spaces which came from no-break spaces at either end go as well.
    return trim(out);
}

std::string upper(std::string text) {
    // The cast matters for bytes of non-ASCII text: where char is signed they are negative, and
    // std::toupper is undefined for such values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Tests the very start of the text, so callers pass it already trimmed and in upper case.
bool startsWithSelectOrWith(const std::string& upperText) {
    return upperText.rfind("SELECT", 0) == 0 || upperText.rfind("WITH", 0) == 0;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A hit counts only when both neighbours are non-word characters or the edge of the text:
// UPDATED_AT and LAST_UPDATE don't contain the word UPDATE, but "UPDATE(" does. After a rejected
// hit the search goes on one character further, so a later whole word is still found.
bool hasWord(const std::string& upperText, const std::string& word) {
    for (size_t at = upperText.find(word); at != std::string::npos; at = upperText.find(word, at + 1)) {
        const bool before = at > 0 && isWordChar(upperText[at - 1]);
        const size_t end = at + word.size();
        const bool after = end < upperText.size() && isWordChar(upperText[end]);
        if (!before && !after) return true;
    }
    return false;
}

}  // namespace

// A check on words, without parsing: a listed word counts wherever it stands, so a SELECT that
// compares with the text 'drop' is refused too. Cleaning comes first so that an invisible
// character in front of SELECT doesn't hide it.
bool AiExplorerSql::isSelectOnly(const std::string& sql) {
    const std::string text = upper(cleaned(sql));
    if (text.empty() || !startsWithSelectOrWith(text)) return false;
    for (const char* word : {"INSERT", "UPDATE", "DELETE", "DROP", "CREATE", "ALTER", "TRUNCATE"})
        if (hasWord(text, word)) return false;
    return true;
}

// Removes a Markdown code fence with its language word, then returns the first piece between
// semicolons that starts with SELECT or WITH. A fenced reply holding "SELECT 1;" first loses the
// fence lines, then splits at the semicolon, and gives "SELECT 1".
std::string AiExplorerSql::normalizeSqlForExecution(const std::string& sql) {
    std::string text = cleaned(sql);
    if (text.rfind("```", 0) == 0) {
        size_t at = 3;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
        text = text.substr(at);
        const std::string tail = trim(text);
        // The closing fence is optional, so a reply that breaks off before it still loses its
        // opening one.
        if (tail.size() >= 3 && tail.compare(tail.size() - 3, 3, "```") == 0) text = tail.substr(0, tail.size() - 3);
        text = trim(text);
    }
    // When cleaning leaves nothing, the caller gets its input back unchanged instead of an empty
    // text.
    if (text.empty()) return sql;
    std::stringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, ';');)
        if (startsWithSelectOrWith(upper(cleaned(piece)))) return trim(piece);
    // No piece starts like a query, so the text comes back whole, apart from semicolons and blanks
    // at its end.
    return withoutTrailingSemicolons(text);
}

// Semicolons and white space go in any mixture, so "SELECT 1 ; ;" becomes "SELECT 1". The methods
// that put a query in parentheses need this, because a semicolon before the closing parenthesis is
// a syntax error.
std::string AiExplorerSql::withoutTrailingSemicolons(const std::string& sql) {
    std::string text = sql;
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
    return trim(text);
}

// The limit sits outside the subquery, so a LIMIT of the query's own still applies and the outer
// one caps the result at kPreviewRows.
std::string AiExplorerSql::previewSql(const std::string& normalized) {
    return "SELECT * FROM (" + withoutTrailingSemicolons(trim(normalized)) + ") AS __qxj_ai_preview LIMIT " +
           std::to_string(kPreviewRows);
}

// Accepts either plain text or a JSON chat completion. Text that doesn't start with a brace is
// returned as it came; for JSON the content of the first choice's message is taken. at() throws on
// a missing key and parse on malformed JSON, and both end in the catch, so the caller then sees
// the full reply.
std::string AiExplorerSql::extractContentFromResponse(const std::string& reply) {
    const std::string text = trim(reply);
    if (text.empty() || text.front() != '{') return reply;
    try {
        const auto json = nlohmann::json::parse(text);
        const auto& choices = json.at("choices");
        if (!choices.is_array() || choices.empty()) return reply;
        const auto& content = choices.at(0).at("message").at("content");
        return content.is_string() ? trim(content.get<std::string>()) : reply;
    } catch (const std::exception&) {
        return reply;
    }
}

// An error from reading the statements becomes the returned message, so the caller has one way to
// report problems.
std::optional<std::string> AiExplorerSql::singleSelectProblem(DuckDbManager& db, const std::string& sql) {
    std::vector<StatementInfo> statements;
    try {
        statements = db.statementTypes(sql);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    // Covers no statement as well as several, and has to come before front(), which needs a
    // non-empty list.
    if (statements.size() != 1) return std::string("Only one SELECT statement can be run here.");
    if (statements.front().type != DUCKDB_STATEMENT_TYPE_SELECT)
        return "Only SELECT queries can be run here (DuckDB reads this as " + statements.front().typeName + ").";
    return std::nullopt;
}

// OR REPLACE means that an existing table of this name loses its contents; a caller that wants to
// keep it has to check the name beforehand.
std::string AiExplorerSql::createTableStatement(const std::string& table, const std::string& sql) {
    return "CREATE OR REPLACE TABLE " + quoteTableName(table) + " AS (" + withoutTrailingSemicolons(trim(sql)) + ")";
}

// A query that passes isSelectOnly is wrapped so that running the script writes a table named from
// stamp; other text is stored trimmed, without the note about a table. Both now and stamp come
// from the caller, so two scripts with the same stamp replace the same table.
std::string AiExplorerSql::scriptText(const std::string& prompt, const std::string& effectiveSql, const std::string& now,
                                      const std::string& stamp) {
    const std::string normalized = normalizeSqlForExecution(effectiveSql);
    std::optional<std::string> table;
    std::string body = trim(effectiveSql);
    if (isSelectOnly(normalized)) {
        table = "AI_Created_" + stamp;
        body = "CREATE OR REPLACE TABLE " + quoteTableName(*table) + " AS (\n" + withoutTrailingSemicolons(trim(normalized)) +
               "\n);";
    }
    std::string out = "-- Created: " + now + "\n-- Created by AI Explorer mode\n";
    if (table)
        out += "-- Running this script creates/replaces table: \"" + *table +
               "\" (CREATE OR REPLACE TABLE ... AS the SELECT below).\n";
    out += "-- User query:\n";
    const std::string asked = trim(prompt);
    if (asked.empty()) out += "--   (none)\n";
    // Each line of the request gets its own comment mark; with a mark on the first line only, the
    // rest of a longer request would be run as SQL. An empty request yields no lines here, leaving
    // just the "(none)" above.
    std::stringstream lines(asked);
    for (std::string line; std::getline(lines, line);) out += "--   " + line + "\n";
    return out + "--\n" + trim(body) + "\n";
}

// These rules ask for what isSelectOnly and singleSelectProblem later enforce, so change them
// together; otherwise the model is told to write queries that the checks turn away. The metadata
// mentioned here is the text of contextBlock, which userMessage takes as its context.
std::string AiExplorerSql::systemPrompt() {
    return "You are helping a user query their Fernhollow project. The analytics engine is DuckDB.\n"
           "They will describe what data they want.\n"
           "- Use ONLY the table and column names from the metadata provided in the user message.\n"
           "- Return a single DuckDB SQL SELECT statement (DuckDB dialect only \u2014 not PostgreSQL, MySQL, or T-SQL) "
           "that produces the requested results.\n"
           "- Your response MUST contain the DuckDB SQL inside <sql>...</sql> tags. No other code blocks.\n"
           "- Return ONLY SELECT queries. No INSERT, UPDATE, DELETE, CREATE, or DROP.\n"
           "- Ensure the query is valid DuckDB SQL and will run without errors.\n";
}

std::string AiExplorerSql::userMessage(const std::string& prompt, const std::string& context) {
    return "<user_request>\n" + trim(prompt) + "\n</user_request>\n\n" + context;
}

// Runs one DESCRIBE per table and one query per script, and an exception from any of them reaches
// the caller. An empty list leaves out its section along with the surrounding tags, so two empty
// lists give an empty text.
std::string AiExplorerSql::contextBlock(DuckDbManager& db, const std::vector<std::string>& tables,
                                        const std::vector<std::pair<std::string, std::string>>& scripts) {
    std::string out;
    if (!tables.empty()) {
        out += "<fernhollow_tables>\nDuckDB tables and schema (use these names in your SELECT):\n\n";
        for (const std::string& table : tables) {
            const DbRows rows = db.query("DESCRIBE " + quoteTableName(table));
            out += "Table: " + table + "\nSchema:\n";
            for (const DbRow& row : rows) {
                // Looks for the column under either of two names, then falls back to its position,
                // and gives an empty text if the row is too short. The schema lines thus don't
                // depend on how the result names its columns.
                const auto text = [&row](const char* first, const char* second, std::size_t index) {
                    if (const DbValue* value = row.findIgnoringCase(first)) return dbValueText(*value);
                    if (const DbValue* value = row.findIgnoringCase(second)) return dbValueText(*value);
                    return index < row.size() ? dbValueText(row.value(index)) : std::string();
                };
                out += "  - " + text("column_name", "Column", 0) + ": " + text("column_type", "Type", 1) + "\n";
            }
            out += "\n";
        }
        out += "</fernhollow_tables>\n";
    }
    if (!scripts.empty()) {
        out += "\n<fernhollow_scripts>\nExisting SQL scripts (for reference):\n\n";
        for (const auto& [id, name] : scripts) {
            const DbRows rows =
                db.query("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = " + duckDbSqlStringLiteral(id));
            // A script without a stored row is still listed by name, just without a body.
            const std::string body = rows.empty() ? std::string() : dbValueText(rows.front().get("body"));
            out += "Script: " + name + "\n";
            if (!body.empty()) out += body + "\n";
            out += "---\n";
        }
        out += "</fernhollow_scripts>\n";
    }
    return out;
}

namespace ai_explorer_access_detail {

using Json = nlohmann::json;

// A query refers to its own WITH names the way it refers to tables, so they must be known before
// firstOutsideRead runs; otherwise "WITH t AS (...) SELECT * FROM t" would be refused because of
// t. The walk goes through the whole tree, which also finds WITH clauses inside subqueries.
void collectCteNames(const Json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        if (node.contains("cte_map") && node["cte_map"].is_object() && node["cte_map"].contains("map")) {
            for (const Json& entry : node["cte_map"]["map"])
                if (entry.is_object() && entry.contains("key") && entry["key"].is_string())
                    names.insert(config_text::toLower(entry["key"].get<std::string>()));
        }
        for (const auto& [key, value] : node.items()) collectCteNames(value, names);
    } else if (node.is_array()) {
        for (const Json& value : node) collectCteNames(value, names);
    }
}

// Searches depth first and stops at the first objection, so the message names one table or
// function even if there are several. known must hold lower-case names, since each name is lowered
// before the lookup.
std::optional<std::string> firstOutsideRead(const Json& node, const std::set<std::string>& known) {
    if (node.is_array()) {
        for (const Json& value : node)
            if (auto found = firstOutsideRead(value, known)) return found;
        return std::nullopt;
    }
    if (!node.is_object()) return std::nullopt;
    // Checked for being a string first, because get would throw on a "type" that holds something
    // else.
    const std::string type = node.contains("type") && node["type"].is_string() ? node["type"].get<std::string>() : "";
    if (type == "TABLE_FUNCTION") {
        std::string name;
        if (node.contains("function") && node["function"].is_object())
            name = config_text::toLower(node["function"].value("function_name", std::string()));
        // These two only generate rows and read no data. A function node without a readable name
        // leaves name empty and is refused like the rest.
        if (name != "range" && name != "generate_series")
            return "The query calls the table function " + name +
                   ", which reads outside the project; only the project's tables can be previewed here.";
    }
    if (type == "BASE_TABLE") {
        const std::string name = node.value("table_name", std::string());
        if (!known.count(config_text::toLower(name)))
            return "The query names \"" + name +
                   "\", which is no table of the project; only the project's tables can be previewed here.";
    }
    // Goes on below accepted nodes too, which is how joins, subqueries and the bodies of WITH
    // clauses get checked.
    for (const auto& [key, value] : node.items())
        if (auto found = firstOutsideRead(value, known)) return found;
    return std::nullopt;
}

}  // namespace ai_explorer_access_detail

// The query is passed to json_serialize_sql as a quoted text, so DuckDB parses it without running
// it. With a project table "Sales", a query on SALES is looked up as "sales" and passes, while one
// on an unlisted "Orders" returns the message naming it.
std::optional<std::string> AiExplorerSql::outsideAccessProblem(DuckDbManager& db, const std::string& sql) {
    namespace detail = ai_explorer_access_detail;
    const DbRows serialized = db.query("SELECT json_serialize_sql(" + duckDbSqlStringLiteral(sql) + ") AS tree");
    if (serialized.empty()) return std::nullopt;
    detail::Json tree;
    try {
        tree = detail::Json::parse(dbValueText(serialized.front().value(0)));
    } catch (const std::exception&) {
        return std::string("The query could not be read.");
    }
    // A text DuckDB cannot parse fails when it is run, with DuckDB's own message.
    if (tree.value("error", false)) return std::nullopt;
    std::set<std::string> known;
    for (const DbRow& row : db.query("SELECT table_name FROM information_schema.tables"))
        known.insert(config_text::toLower(dbValueText(row.value(0))));
    // The names are added to the same set as the project's tables, and this must happen before the
    // search on the next line.
    detail::collectCteNames(tree, known);
    return detail::firstOutsideRead(tree, known);
}

}  // namespace fernhollow
