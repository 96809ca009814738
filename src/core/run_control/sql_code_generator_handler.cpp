/*
 * Builds the SQL script of a flow from a snapshot of its tasks and settings, and stores a script
 * in a file or in the project database. Generation settles the names, keeps the runnable tasks,
 * turns them into models and passes those to the generator. The methods share no state: the caller
 * carries the script from generation to a save. Standard exceptions raised while generating or
 * saving to the project come back as message text.
 */
#include "core/run_control/sql_code_generator_handler.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/duckdb/command_log_entry_format.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/sql_script_names.h"
#include "core/utils/config_text.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/sql_generator.h"
#include "core/utils/app_paths.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

using config_text::trim;

std::string SqlCodeGeneratorHandler::headerProjectName(const std::optional<std::string>& projectName,
                                                       const std::optional<std::string>& projectDatabasePath) {
    // A name of blanks counts as no name, and the next choice is the database file's stem. A name
    // given as "  Sales " becomes "Sales".
    if (projectName && !trim(*projectName).empty()) return trim(*projectName);
    if (projectDatabasePath && !projectDatabasePath->empty()) return app_paths::stem(*projectDatabasePath);
    return "Untitled Project";
}

std::string SqlCodeGeneratorHandler::suggestedFileName(const std::string& projectName) {
    return projectName + "_script.sql";
}

bool SqlCodeGeneratorHandler::savesIntoProject(bool ownProjectMode,
                                               const std::optional<std::string>& projectDatabasePath) {
    return ownProjectMode && projectDatabasePath && !projectDatabasePath->empty();
}

SqlCodeGenerationResult SqlCodeGeneratorHandler::generateSqlCode(const SqlCodeGenerationInput& input) {
    SqlCodeGenerationResult result;
    // Set before the try block, so the result carries the project name even when generation fails.
    result.projectName = headerProjectName(input.projectName, input.projectDatabasePath);
    try {
        if (input.tasks.empty()) throw FernhollowException("No tasks to generate code from");
        std::optional<std::string> flowName;
        // A flow name that is not blank wins over the file name; with neither, flowName stays
        // null.
        if (input.flowName && !trim(*input.flowName).empty()) flowName = trim(*input.flowName);
        else if (input.flowFilePath && !input.flowFilePath->empty()) flowName = app_paths::fileName(*input.flowFilePath);
        std::vector<AnalyticsTask> tasks = input.tasks;
        const auto runnable = TaskDisableState::filterRunnable(tasks, input.connections);
        if (runnable.empty()) throw FernhollowException("No runnable tasks — all tasks are disabled or blocked");
        // The same records the flow runner builds, so the shown script is what Run executes.
        auto models = VisualFlowSqlRunner::buildModelTasks(runnable, input.connections);
        for (AnalyticsTaskModel& model : models) model.flowId = input.flowId;
        // Custom header text kept in the settings has no effect while useCustomHeader is off.
        const std::optional<std::string> customHeader =
            input.settings.useCustomHeader ? input.settings.customHeader : std::nullopt;
        // A projectDatabasePath that is set wins even when empty; aclProjectPath counts only when
        // the first is null.
        const std::string databasePath = input.projectDatabasePath ? *input.projectDatabasePath
                                                                   : input.aclProjectPath.value_or("");
        // If the generator throws, this assignment never happens, so script stays null beside the
        // error message.
        result.script = SqlGenerator::generateSqlCode(models, result.projectName, input.settings, customHeader,
                                                      flowName, databasePath);
    } catch (const std::exception& error) {
        result.errorMessage = "Error generating SQL code: " + failureText(error);
    }
    return result;
}

std::pair<UserMessageKind, std::string> SqlCodeGeneratorHandler::saveToFile(const std::string& path,
                                                                            const std::string& script) {
    // Binary mode writes the line ends just as the script has them; text mode on Windows would
    // turn each \n into \r\n.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << script;
    // Closing flushes buffered text, so a full disk can show up as a failure here. Without it the
    // test below could report success too early.
    if (out) out.close();
    if (!out) {
        // Read first, because the string building that follows could change errno.
        const int code = errno;
        return {UserMessageKind::error, "Could not save SQL code to " + path + ": " +
                                            (code ? std::string(std::strerror(code)) : std::string("write failed"))};
    }
    return {UserMessageKind::success, "SQL code saved to " + path};
}

std::pair<UserMessageKind, std::string> SqlCodeGeneratorHandler::saveToProject(DuckDbManager& manager,
                                                                               const std::string& databasePath,
                                                                               const std::string& name,
                                                                               const std::string& description,
                                                                               const std::string& script) {
    const std::string scriptName = trim(name);
    bool opened = false;
    try {
        // If this throws, opened stays false and no closer exists yet, so nothing is closed.
        opened = manager.ensureOpen(databasePath);
        struct CloseIfOpened {
            DuckDbManager& manager;
            bool opened;
            // Runs on leaving the try block, after success or a throw alike. Exceptions from
            // closing are swallowed because one that escapes a destructor ends the program.
            ~CloseIfOpened() {
                try {
                    if (opened) manager.closeProject();
                } catch (const std::exception&) {
                }
            }
        } closer{manager, opened};
        // Comes before the insert, so a throw here leaves no row written.
        SqlScriptNames::checkedNewName(manager, scriptName);
        manager.execute(CommandLogViewer::insertScriptSql(std::to_string(nextEpochMillisId()), scriptName,
                                                          trim(description), script));
    } catch (const std::exception& error) {
        return {UserMessageKind::error, "Error saving SQL script: " + failureText(error)};
    }
    return {UserMessageKind::success, "SQL script \"" + scriptName + "\" saved successfully"};
}

}  // namespace fernhollow
