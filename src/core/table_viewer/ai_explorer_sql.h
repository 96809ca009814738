#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    // What every request tells the provider: one DuckDB SELECT inside <sql> tags.
    static std::string systemPrompt();
    // "<user_request>\n<prompt>\n</user_request>\n\n<context>".
    static std::string userMessage(const std::string& prompt, const std::string& context);
    // The tables' schemas (never their rows) and the scripts' bodies, read from the open project.
    // Scripts are (script_id, name) pairs. A failing read throws.
    static std::string contextBlock(DuckDbManager& db, const std::vector<std::string>& tables,
                                    const std::vector<std::pair<std::string, std::string>>& scripts);

    // A previewed query reads the project's own tables only: a table function (read_csv, glob,
    // ...) or a name that is no table of the project (DuckDB would read it as a file or address)
    // is refused with the reason. range and generate_series make rows without reading anything.
    static std::optional<std::string> outsideAccessProblem(DuckDbManager& db, const std::string& sql);

    // "CREATE OR REPLACE TABLE <name> AS (<sql>)".
    static std::string createTableStatement(const std::string& table, const std::string& sql);
    // The script a "Save SQL as SQL script" stores: the header lines, then the body. `now` is the
    // local time as "yyyy-MM-dd HH:mm:ss", `stamp` as "yyyyMMdd_HHmmss".
    static std::string scriptText(const std::string& prompt, const std::string& effectiveSql, const std::string& now,
                                  const std::string& stamp);
};

}  // namespace fernhollow
