#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// The texts of the AI explorer: what may be previewed, the preview query, and the statements a
// save writes. No Qt, no AI service.
class AiExplorerSql {
public:
    static constexpr int kPreviewRows = 200;
    static constexpr const char* kLogSource = "AI Explorer SQL";

    // Starts with SELECT or WITH and names no writing word (INSERT, UPDATE, DELETE, DROP, CREATE,
    // ALTER, TRUNCATE) anywhere as a whole word, after invisible characters are dropped.
    static bool isSelectOnly(const std::string& sql);
    // The first SELECT/WITH piece of the text (fences and invisible characters removed).
    static std::string normalizeSqlForExecution(const std::string& sql);
    // "SELECT * FROM (<sql>) AS __qxj_ai_preview LIMIT 200".
    static std::string previewSql(const std::string& normalized);
    // The message content of a raw chat-completion JSON reply, else the reply unchanged.
    static std::string extractContentFromResponse(const std::string& reply);
    // The text with a trailing run of ";" and blanks removed, trimmed.
    static std::string withoutTrailingSemicolons(const std::string& sql);

    // DuckDB's own verdict: the text is exactly one statement and it is a SELECT; else the reason.
    // The project must be open.
    static std::optional<std::string> singleSelectProblem(DuckDbManager& db, const std::string& sql);

    // "CREATE OR REPLACE TABLE <name> AS (<sql>)".
    static std::string createTableStatement(const std::string& table, const std::string& sql);
    // The script a "Save SQL as SQL script" stores: the header lines, then the body. `now` is the
    // local time as "yyyy-MM-dd HH:mm:ss", `stamp` as "yyyyMMdd_HHmmss".
    static std::string scriptText(const std::string& prompt, const std::string& effectiveSql, const std::string& now,
                                  const std::string& stamp);
};

}  // namespace fernhollow
