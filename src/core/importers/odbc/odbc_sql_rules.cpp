#include "core/importers/odbc/odbc_sql_rules.h"

#include <regex>

#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace odbc_sql_rules_detail {

struct OdbcDialectRow {
    const char* nameFragment;  // lower case, found anywhere in the DBMS name
    OdbcRowLimitStyle style;
};

const OdbcDialectRow kOdbcDialects[] = {
    {"microsoft sql server", OdbcRowLimitStyle::top}, {"access", OdbcRowLimitStyle::top},
    {"sybase", OdbcRowLimitStyle::top},               {"postgres", OdbcRowLimitStyle::limit},
    {"sqlite", OdbcRowLimitStyle::limit},             {"mysql", OdbcRowLimitStyle::limit},
    {"mariadb", OdbcRowLimitStyle::limit},            {"duckdb", OdbcRowLimitStyle::limit},
    {"oracle", OdbcRowLimitStyle::fetchFirst},        {"db2", OdbcRowLimitStyle::fetchFirst},
};

// Words that make a statement write, define, grant, call or reach outside the source.
// (REPLACE is also a string function; a REPLACE statement is caught by its first word.)
const char* const kOdbcRefusedWords[] = {"insert",  "update", "delete",  "merge",   "upsert",  "drop",    "create",
                                     "alter",   "truncate", "grant", "revoke",  "exec",    "execute", "call",
                                     "into",    "copy",   "attach",  "detach",  "pragma",  "vacuum",  "set",
                                     "load",    "install", "commit", "rollback", "begin",  "declare", "prepare",
                                     "reindex", "cluster", "listen", "notify",  "refresh", "import",  "export"};

// The statement with every quoted text, quoted name and comment blanked out.
std::string odbcWordsOnly(const std::string& sql, bool& unterminated) {
    std::string out;
    unterminated = false;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n') ++i;
            out += ' ';
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string::npos) {
                unterminated = true;
                return out;
            }
            i = end + 2;
            out += ' ';
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= sql.size()) {
                    unterminated = true;
                    return out;
                }
                if (sql[j] == close) {
                    if (j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            out += c == '\'' ? " '' " : " x ";
        } else if (c == '$' && i + 1 < sql.size() && (sql[i + 1] == '$' || std::isalpha(static_cast<unsigned char>(sql[i + 1])))) {
            // A PostgreSQL dollar-quoted text: $tag$ ... $tag$.
            const std::size_t tagEnd = sql.find('$', i + 1);
            if (tagEnd == std::string::npos) {
                out += c;
                ++i;
                continue;
            }
            const std::string tag = sql.substr(i, tagEnd - i + 1);
            const std::size_t end = sql.find(tag, tagEnd + 1);
            if (end == std::string::npos) {
                unterminated = true;
                return out;
            }
            i = end + tag.size();
            out += " '' ";
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> odbcWordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool isOdbcWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string odbcCollapsedName(const std::string& name, const char* emptyName, const char* digitPrefix, bool dropDollar) {
    std::string text = config_text::trim(name);
    if (text.empty()) return emptyName;
    if (dropDollar && !text.empty() && text.back() == '$') text.pop_back();
    std::string out;
    bool inRun = false;
    for (char c : text) {
        if (isOdbcWordChar(c)) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += '_';
            inRun = true;
        }
    }
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out.front()))) out = digitPrefix + out;
    return out.empty() ? emptyName : out;
}

}  // namespace odbc_sql_rules_detail

using namespace odbc_sql_rules_detail;

std::string odbcStripSemicolons(std::string sql) {
    sql = config_text::trim(sql);
    while (!sql.empty() && sql.back() == ';') sql = config_text::trim(sql.substr(0, sql.size() - 1));
    return sql;
}


OdbcRowLimitStyle odbcRowLimitStyleFor(const std::string& dbmsName) {
    const std::string name = config_text::toLower(dbmsName);
    for (const OdbcDialectRow& row : kOdbcDialects) {
        if (config_text::contains(name, row.nameFragment)) return row.style;
    }
    return OdbcRowLimitStyle::none;
}

std::string odbcReplaySql(const OdbcImportConfig& config, OdbcRowLimitStyle style) {
    const std::string sql = config_text::trim(config.sourceSql);
    if (!config.hasRowLimit()) return sql;
    const std::string limit = std::to_string(*config.rowLimit);
    bool unterminated = false;
    const std::string words = odbcWordsOnly(sql, unterminated);
    switch (style) {
        case OdbcRowLimitStyle::top: {
            static const std::regex hasTop(R"(\bTOP\s+\d+\s)", std::regex::icase);
            static const std::regex leadingSelect(R"(^SELECT\s)", std::regex::icase);
            if (std::regex_search(words, hasTop)) return sql;
            if (!std::regex_search(sql, leadingSelect)) return sql;
            return "SELECT TOP " + limit + " " + sql.substr(7);
        }
        case OdbcRowLimitStyle::limit:
            // Wrapped, so an ORDER BY or a LIMIT of its own stays valid; the line break ends a
            // trailing comment before the closing parenthesis.
            return "SELECT * FROM (" + odbcStripSemicolons(sql) + "\n) AS fernhollow_limited LIMIT " + limit;
        case OdbcRowLimitStyle::fetchFirst:
            return "SELECT * FROM (" + odbcStripSemicolons(sql) + "\n) fernhollow_limited FETCH FIRST " + limit +
                   " ROWS ONLY";
        case OdbcRowLimitStyle::none:
            return sql;
    }
    return sql;
}

std::string odbcReadOnlyRefusal(const std::string& sql) {
    bool unterminated = false;
    std::string words = odbcWordsOnly(sql, unterminated);
    if (unterminated) return "The source query has an unclosed quote or comment.";
    words = odbcStripSemicolons(words);
    if (words.find(';') != std::string::npos) return "The source query holds more than one statement.";
    const std::vector<std::string> list = odbcWordsOf(words);
    if (list.empty()) return "The source query is empty.";
    if (list.front() != "select" && list.front() != "with") {
        return "Only SELECT queries can be imported; the source query begins with \"" + list.front() + "\".";
    }
    for (const std::string& word : list) {
        for (const char* refused : kOdbcRefusedWords) {
            if (word == refused) {
                return "Only queries that read can be imported; the source query uses \"" + config_text::toUpper(word) +
                       "\".";
            }
        }
    }
    return "";
}

std::string quoteOdbcIdentifier(const std::string& name, const std::string& quoteChar) {
    if (quoteChar.empty() || quoteChar == "[") return quoteOdbcTableName(name);
    const std::string trimmed = config_text::trim(name);
    if (trimmed.empty()) return "";
    return quoteChar + config_text::replaceAll(trimmed, quoteChar, quoteChar + quoteChar) + quoteChar;
}

std::string quoteOdbcTableName(const std::string& name) {
    const std::string trimmed = config_text::trim(name);
    if (trimmed.empty()) return "";
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        const std::string inner = trimmed.substr(1, trimmed.size() - 2);
        bool balanced = true;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] != ']') continue;
            if (i + 1 < inner.size() && inner[i + 1] == ']') {
                ++i;
            } else {
                balanced = false;
                break;
            }
        }
        if (balanced) return trimmed;
    }
    return "[" + config_text::replaceAll(trimmed, "]", "]]") + "]";
}

std::vector<std::string> parseCatalogTableNames(const OdbcResultSet& result) {
    std::vector<std::string> names;
    if (result.rows.empty()) return names;
    std::size_t column = result.columns.size() >= 3 ? 2 : 0;
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        if (config_text::toUpper(result.columns[i]) == "TABLE_NAME") {
            column = i;
            break;
        }
    }
    for (const auto& row : result.rows) {
        if (column >= row.size() || !row[column]) continue;
        const std::string name = config_text::trim(*row[column]);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::string odbcImportTypeToDuckDb(const std::string& key, int decimals) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {"integer", "INTEGER"}, {"bigint", "BIGINT"}, {"boolean", "BOOLEAN"}, {"double", "DOUBLE"},
        {"date", "DATE"},       {"time", "TIME"},     {"timestamp", "TIMESTAMP"}, {"blob", "BLOB"}};
    if (key == "decimal") {
        const int d = decimals < 0 ? 0 : (decimals > 8 ? 8 : decimals);
        return "DECIMAL(18, " + std::to_string(d) + ")";
    }
    for (const auto& [k, type] : kTypes) {
        if (key == k) return type;
    }
    return "VARCHAR";
}

std::string odbcSqlTypeToImportTypeKey(const std::string& typeName) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"int", "integer"},       {"integer", "integer"},     {"smallint", "integer"},
        {"tinyint", "integer"},   {"bigint", "bigint"},       {"bit", "boolean"},
        {"boolean", "boolean"},   {"bool", "boolean"},        {"decimal", "decimal"},
        {"numeric", "decimal"},   {"money", "decimal"},       {"smallmoney", "decimal"},
        {"float", "double"},      {"real", "double"},         {"double", "double"},
        {"double precision", "double"}, {"date", "date"},     {"time", "time"},
        {"datetime", "timestamp"}, {"datetime2", "timestamp"}, {"smalldatetime", "timestamp"},
        {"timestamp", "timestamp"}, {"datetimeoffset", "timestamp"}, {"binary", "blob"},
        {"varbinary", "blob"},    {"image", "blob"},          {"blob", "blob"}};
    std::string name = config_text::toLower(config_text::trim(typeName));
    if (name.empty() || name == "dbo") return "varchar";
    const std::size_t paren = name.find('(');
    if (paren != std::string::npos && paren > 0) name = name.substr(0, paren);
    for (const auto& [type, key] : kKeys) {
        if (name == type) return key;
    }
    return "varchar";
}

std::optional<int> odbcDecimalsFromSqlType(const std::string& typeName) {
    static const std::regex scale(R"((?:decimal|numeric)\s*\(\s*\d+\s*,\s*(\d+)\s*\))", std::regex::icase);
    const std::string name = config_text::trim(typeName);
    std::smatch match;
    if (std::regex_search(name, match, scale)) {
        int value = 2;
        try {
            value = std::stoi(match[1].str());
        } catch (const std::exception&) {
            value = 2;
        }
        return value < 0 ? 0 : (value > 8 ? 8 : value);
    }
    const std::string lower = config_text::toLower(name);
    if (config_text::startsWith(lower, "money") || config_text::startsWith(lower, "smallmoney")) return 2;
    return std::nullopt;
}

std::string sanitizeDestinationTableName(const std::string& name) {
    return odbcCollapsedName(name, "odbc_import", "t_", true);
}

std::string sanitizeDestinationColumnName(const std::string& name) {
    return odbcCollapsedName(name, "column", "c_", false);
}

}  // namespace fernhollow
