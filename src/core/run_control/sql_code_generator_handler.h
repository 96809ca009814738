#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/flow_storage.h"
#include "core/models/analytics_task.h"
#include "core/models/app_settings.h"

namespace fernhollow {

class DuckDbManager;

struct SqlCodeGenerationInput {
    std::vector<AnalyticsTask> tasks;  // canvas list order
    std::vector<TaskConnection> connections;
    AppSettings settings;
    std::optional<std::string> projectName;
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> aclProjectPath;
    std::optional<std::string> flowName;
    std::optional<std::string> flowFilePath;
    std::optional<std::string> flowId;
};

struct SqlCodeGenerationResult {
    std::optional<std::string> script;  // what a run of the flow would execute
    std::string errorMessage;           // "Error generating SQL code: ..." when there is no script
    std::string projectName;            // the header's project name
};

// Shows the script a run of the open flow would execute, without running it, and keeps it as a
// stored script of the project or as a .sql file.
class SqlCodeGeneratorHandler {
public:
    static constexpr const char* kDialogTitle = "Generated SQL Code";

    // Generation may touch the project (type probes of Define Field), so it runs where the
    // database calls run.
    static SqlCodeGenerationResult generateSqlCode(const SqlCodeGenerationInput& input);

    static std::string headerProjectName(const std::optional<std::string>& projectName,
                                         const std::optional<std::string>& projectDatabasePath);
    static std::string suggestedFileName(const std::string& projectName);
    // Into the project when one is open in the application's own mode, else to a file.
    static bool savesIntoProject(bool ownProjectMode, const std::optional<std::string>& projectDatabasePath);

    // Writes the whole script, replacing any file there. The message bar's kind and text: success
    // "SQL code saved to <path>", or the error that stopped the write.
    static std::pair<UserMessageKind, std::string> saveToFile(const std::string& path, const std::string& script);
    // A new row of qxj_meta.sql_scripts; the database is closed again if this call opened it.
    static std::pair<UserMessageKind, std::string> saveToProject(DuckDbManager& manager, const std::string& databasePath,
                                                                 const std::string& name,
                                                                 const std::string& description,
                                                                 const std::string& script);
};

}  // namespace fernhollow
