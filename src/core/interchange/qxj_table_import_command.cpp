/*
 * Copies one table from another project file into the open project, and connects two text commands
 * to their importers. Each handler parses the command text into options, takes the open database
 * as the target and hands both to a helper. The table copy checks its paths before it touches the
 * manager, then opens the target, attaches the source under a fixed alias and writes through a
 * logged command. Failures leave as exceptions, while success returns a row count.
 */
#include "core/interchange/qxj_table_import_command.h"

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/import_from_acl_helper.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/interchange_sql.h"
#include "core/qxj/import_acl_qxj_command.h"
#include "core/qxj/import_qxj_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

int64_t ImportFromQxjTableHelper::importSingleQxjTableToQxj(DuckDbManager& manager, const std::string& targetTable,
                                                            const std::string& sourceTable,
                                                            const std::string& sourceProjectPath,
                                                            const std::string& targetProjectPath) {
    using interchange_sql::safeSqlIdentifier;
    const std::string source = interchange_sql::attachPath(sourceProjectPath);
    std::error_code ec;
    // With the error_code overload an unreadable path gives false instead of a filesystem
    // exception, so it ends in the same message as a missing file.
    if (!std::filesystem::is_regular_file(source, ec))
        throw FernhollowException("Source QXJ project not found: " + source);
    // Compared before ensureOpen, so a rejected call has not yet changed which database is open.
    if (ImportFromQxjHelper::samePath(source, targetProjectPath))
        throw FernhollowException("Source and target QXJ project paths are the same.");
    manager.ensureOpen(targetProjectPath);
    // The alias must match the prefix in the string below, and the object has to outlive the copy,
    // which reads through that alias.
    AttachedProject attached(manager, source, "src_qxj_import");
    const std::string from = "src_qxj_import.main." + safeSqlIdentifier(sourceTable);
    try {
        (void)manager.query("SELECT 1 AS x FROM " + from + " LIMIT 1");
    } catch (const std::exception&) {
        // The probe runs before the replace, so a missing source table is reported while the
        // target is still untouched. An empty source table passes, because the query only has to
        // execute.
        throw FernhollowException("Source table \"" + sourceTable + "\" not found in source QXJ project.");
    }
    // CREATE TABLE AS takes over columns and rows but not keys, other constraints or indexes.
    const std::string target = "main." + safeSqlIdentifier(targetTable);
    (void)manager.runLoggedCommand("import_qxj_single_table",
                                   "CREATE OR REPLACE TABLE " + target + " AS SELECT * FROM " + from);
    const auto rows = manager.query("SELECT COUNT(*) AS c FROM " + target);
    return rows.empty() ? 0 : interchange_sql::toInt(rows.front().get("c"));
}

namespace {

// The target comes from the manager, not from the command text, so a replayed command writes into
// whichever project is open then.
std::string openProjectPath(const AppCommandContext& context) {
    const auto target = context.manager.currentPath();
    if (!target) throw FernhollowException("No database file is open; open a Fernhollow project first.");
    return *target;
}

}  // namespace

void registerInterchangeCommands() {
    AppCommandRegistry::registerHandler(
        AppCommand::importQxj, [](const std::string& command, const AppCommandContext& context) {
            const ImportQxjOptions options = parseImportQxjCommand(command);
            return ImportFromQxjTableHelper::importSingleQxjTableToQxj(context.manager, options.targetTable,
                                                                       options.sourceTable, options.sourceProjectPath,
                                                                       openProjectPath(context));
        });
    AppCommandRegistry::registerHandler(
        AppCommand::importAcl, [](const std::string& command, const AppCommandContext& context) {
            const ImportAclOptions options = parseImportAclCommand(command);
            return ImportFromAclHelper::importSingleAclTableToQxj(context.manager, context.source, options.targetTable,
                                                                  options.aclProjectPath, options.aclTableName,
                                                                  openProjectPath(context));
        });
}

}  // namespace fernhollow
