#include "core/importers/odbc/odbc_sql_rules.h"

#include <algorithm>
#include <regex>

#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_typed_cells.h"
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

std::string odbcImportTypeToDuckDb(const std::string& key, int decimals, int wholeDigits) {
    if (key == "decimal") {
        const OdbcDecimalWidth width = odbcDecimalWidth(wholeDigits, decimals);
        return "DECIMAL(" + std::to_string(width.precision) + ", " + std::to_string(width.scale) + ")";
    }
    for (const OdbcImportType& type : odbcImportTypes()) {
        if (key == type.key) return type.duckType;
    }
    return "VARCHAR";
}

OdbcDecimalWidth odbcDecimalWidth(int wholeDigits, int decimals) {
    const int scale = std::clamp(decimals, 0, kOdbcMaxDecimalDigits);
    const int whole = std::clamp(wholeDigits, 1, kOdbcMaxDecimalDigits - scale > 0 ? kOdbcMaxDecimalDigits - scale : 1);
    return {std::min(whole + scale, kOdbcMaxDecimalDigits), scale};
}

std::string odbcSqlTypeToImportTypeKey(const std::string& typeName) {
    // The names drivers report: SQL Server's, PostgreSQL's (int4, timestamptz, ...), SQLite's
    // declared types. Texts, uuids, json and intervals stay text, which keeps them as written.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"int", "integer"},         {"integer", "integer"},       {"smallint", "integer"},
        {"tinyint", "integer"},     {"int2", "integer"},          {"int4", "integer"},
        {"serial", "integer"},      {"smallserial", "integer"},   {"mediumint", "integer"},
        {"bigint", "bigint"},       {"int8", "bigint"},           {"bigserial", "bigint"},
        {"bit", "boolean"},         {"boolean", "boolean"},       {"bool", "boolean"},
        {"decimal", "decimal"},     {"numeric", "decimal"},       {"money", "decimal"},
        {"smallmoney", "decimal"},  {"float", "double"},          {"real", "double"},
        {"double", "double"},       {"double precision", "double"}, {"float4", "double"},
        {"float8", "double"},       {"date", "date"},             {"time", "time"},
        {"time without time zone", "time"}, {"datetime", "timestamp"}, {"datetime2", "timestamp"},
        {"smalldatetime", "timestamp"}, {"timestamp", "timestamp"}, {"timestamp without time zone", "timestamp"},
        {"timestamptz", "timestamptz"}, {"timestamp with time zone", "timestamptz"},
        {"datetimeoffset", "timestamptz"}, {"binary", "blob"},     {"varbinary", "blob"},
        {"image", "blob"},          {"blob", "blob"},             {"bytea", "blob"}};
    std::string name = config_text::toLower(config_text::trim(typeName));
    if (name.empty() || name == "dbo") return "varchar";
    const std::size_t paren = name.find('(');
    if (paren != std::string::npos && paren > 0) {
        // "timestamp(3) with time zone" keeps what follows the width.
        const std::size_t close = name.find(')', paren);
        name = config_text::trim(name.substr(0, paren) + (close == std::string::npos ? "" : name.substr(close + 1)));
    }
    for (const auto& [type, key] : kKeys) {
        if (name == type) return key;
    }
    return "varchar";
}

namespace odbc_sql_rules_detail {

// The declared width of a decimal type name: "numeric(12,6)" gives 12 and 6, "decimal(10)" 10 and 0.
std::optional<std::pair<int, int>> odbcDeclaredDecimal(const std::string& typeName) {
    static const std::regex width(R"((?:decimal|numeric)\s*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))", std::regex::icase);
    std::smatch match;
    const std::string name = config_text::trim(typeName);
    if (!std::regex_search(name, match, width)) return std::nullopt;
    try {
        const int precision = std::stoi(match[1].str());
        const int scale = match[2].matched ? std::stoi(match[2].str()) : 0;
        return std::make_pair(precision, scale);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool odbcIsMoneyType(const std::string& typeName) {
    const std::string lower = config_text::toLower(config_text::trim(typeName));
    return config_text::startsWith(lower, "money") || config_text::startsWith(lower, "smallmoney");
}

}  // namespace odbc_sql_rules_detail

std::optional<int> odbcDecimalsFromSqlType(const std::string& typeName) {
    if (const auto declared = odbcDeclaredDecimal(typeName)) {
        return std::clamp(declared->second, 0, kOdbcMaxDecimalDigits);
    }
    if (odbcIsMoneyType(typeName)) return 2;
    return std::nullopt;
}

int odbcWholeDigitsFromSqlType(const std::string& typeName) {
    if (const auto declared = odbcDeclaredDecimal(typeName)) {
        return std::clamp(declared->first - declared->second, 1, kOdbcMaxDecimalDigits);
    }
    if (odbcIsMoneyType(typeName)) return 16;
    // A decimal without a declared width may hold any number: the widest DuckDB holds.
    return kOdbcMaxDecimalDigits - kOdbcUndeclaredDecimals;
}

std::string sanitizeDestinationTableName(const std::string& name) {
    return odbcCollapsedName(name, "odbc_import", "t_", true);
}

std::string sanitizeDestinationColumnName(const std::string& name) {
    return odbcCollapsedName(name, "column", "c_", false);
}

}  // namespace fernhollow
