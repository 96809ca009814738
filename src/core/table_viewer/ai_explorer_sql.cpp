#include "core/table_viewer/ai_explorer_sql.h"

#include <cctype>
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
    static const char* const invisible[] = {"\xEF\xBB\xBF", "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D",
                                            "\xE2\x81\xA0"};
    std::string out;
    out.reserve(text.size());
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
            i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
        } else {
            out += text[i++];
        }
    }
    return trim(out);
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithSelectOrWith(const std::string& upperText) {
    return upperText.rfind("SELECT", 0) == 0 || upperText.rfind("WITH", 0) == 0;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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

bool AiExplorerSql::isSelectOnly(const std::string& sql) {
    const std::string text = upper(cleaned(sql));
    if (text.empty() || !startsWithSelectOrWith(text)) return false;
    for (const char* word : {"INSERT", "UPDATE", "DELETE", "DROP", "CREATE", "ALTER", "TRUNCATE"})
        if (hasWord(text, word)) return false;
    return true;
}

std::string AiExplorerSql::normalizeSqlForExecution(const std::string& sql) {
    std::string text = cleaned(sql);
    if (text.rfind("```", 0) == 0) {
        size_t at = 3;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
        text = text.substr(at);
        const std::string tail = trim(text);
        if (tail.size() >= 3 && tail.compare(tail.size() - 3, 3, "```") == 0) text = tail.substr(0, tail.size() - 3);
        text = trim(text);
    }
    if (text.empty()) return sql;
    std::stringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, ';');)
        if (startsWithSelectOrWith(upper(cleaned(piece)))) return trim(piece);
    return withoutTrailingSemicolons(text);
}

std::string AiExplorerSql::withoutTrailingSemicolons(const std::string& sql) {
    std::string text = sql;
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
    return trim(text);
}

std::string AiExplorerSql::previewSql(const std::string& normalized) {
    return "SELECT * FROM (" + withoutTrailingSemicolons(trim(normalized)) + ") AS __qxj_ai_preview LIMIT " +
           std::to_string(kPreviewRows);
}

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

std::optional<std::string> AiExplorerSql::singleSelectProblem(DuckDbManager& db, const std::string& sql) {
    std::vector<StatementInfo> statements;
    try {
        statements = db.statementTypes(sql);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    if (statements.size() != 1) return std::string("Only one SELECT statement can be run here.");
    if (statements.front().type != DUCKDB_STATEMENT_TYPE_SELECT)
        return "Only SELECT queries can be run here (DuckDB reads this as " + statements.front().typeName + ").";
    return std::nullopt;
}

std::string AiExplorerSql::createTableStatement(const std::string& table, const std::string& sql) {
    return "CREATE OR REPLACE TABLE " + quoteTableName(table) + " AS (" + withoutTrailingSemicolons(trim(sql)) + ")";
}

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
    std::stringstream lines(asked);
    for (std::string line; std::getline(lines, line);) out += "--   " + line + "\n";
    return out + "--\n" + trim(body) + "\n";
}

}  // namespace fernhollow
