// The interactive import of an ACL project's tables, scripts and stored flows.
#include "core/acl/acl_project_parser.h"
#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/import_from_acl_helper.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/interchange_sql.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {
namespace {

// Names this import as the origin in the log entries for the tables and for their unread values.
constexpr const char* kLogSource = "import_from_acl_project";

using Progress = AclToQxjTableImportProgress;
using Phase = AclToQxjImportPhase;

// Returns true when the table was imported; a cancel is passed on, other failures are printed.
bool importTable(DuckDbManager& manager, AclImportRequest& request, const std::string& project,
                 const std::map<std::string, std::string>& dataFiles, const std::string& name) {
    const AclImportCancelToken* token = request.cancelToken;
    // The list also holds the tables imported earlier in this run, so two selected tables whose
    // names clash get different targets.
    const std::string target = interchange_sql::resolveNameConflict(name, request.existingTableNames, true);
    const auto layout = AclProjectParser::getTable(project, name);
    if (!layout) return false;
    const auto dataFile = ImportFromAclHelper::dataFilePath(project, dataFiles, name);
    if (!dataFile) {
        consolePrint("ACL\u2192QXJ: skip table " + name + " (no data file)");
        return false;
    }
    emitAclImportProgress(token, request.onProgress, {Phase::parsingFil, target, 0, 0, 0});
    std::function<void(int64_t, int64_t)> parseProgress;
    // Without a listener the function stays empty, and a cancel during reading can then only be
    // noticed by readRecords through the token.
    if (request.onProgress) {
        // Captures by reference, which holds because it is used only for the readRecords call in
        // this function. It receives (done, total), but the report lists the total first, then the
        // inserted rows, then the parsed ones.
        parseProgress = [&](int64_t done, int64_t total) {
            request.onProgress({Phase::parsingFil, target, total, 0, done});
            // The listener may just have set the token, so the cancel is raised from here, out
            // through readRecords.
            throwIfAclImportCanceled(token);
        };
    }
    // Filled while the records are read, but logged only once the table has been written.
    ConversionCheck unread;
    const auto records = ImportFromAclHelper::readRecords(*dataFile, project, *layout, token, parseProgress, &unread);
    // A source table without records therefore creates no table in the target.
    if (!records || records->empty()) {
        consolePrint("ACL\u2192QXJ: skip table " + name + " (no records)");
        return false;
    }
    const auto count = static_cast<int64_t>(records->size());
    emitAclImportProgress(token, request.onProgress, {Phase::insertingRows, target, count, 0, 0});
    try {
        ImportFromAclHelper::writeTable(manager, target, layout->fields, *records, false, token, request.onProgress);
    } catch (const AclImportCanceledException&) {
        // Handled ahead of the general case so that a cancel ends the whole import instead of
        // counting as one failed table.
        throw;
    } catch (const std::exception& error) {
        consolePrint("ACL\u2192QXJ table " + name + " failed: " + error.what());
        return false;
    }
    // Changes the caller's request, so its list includes the new table afterwards.
    request.existingTableNames.push_back(target);
    if (manager.logger()) manager.logger()->logAclTableImport(project, target, count, kLogSource, name);
    ImportFromAclHelper::logUnreadValues(manager, target, "ACL table", kLogSource, unread);
    return true;
}

// Copies the selected scripts or flows that the project has; returns how many (failures printed).
template <class Read, class Insert>
int copyItems(const char* kind, const char* idPrefix, const std::vector<std::string>& selected,
              std::vector<std::string>& taken, const AclImportCancelToken* token, Read read, Insert insert) {
    int copied = 0;
    for (const std::string& name : selected) {
        throwIfAclImportCanceled(token);
        const auto content = read(name);
        // An item the project does not have is passed over without a message and is not counted.
        if (!content) continue;
        const std::string newName = interchange_sql::resolveNameConflict(name, taken);
        // The list size keeps ids apart within one millisecond: with four names taken the id ends
        // in "_4", and after a successful insert the next ends in "_5". A failed insert leaves the
        // size as it was, so its number may be used again.
        const std::string id =
            idPrefix + std::to_string(interchange_sql::epochMillis()) + "_" + std::to_string(taken.size());
        // Covers the insert alone. A failure while reading an item, or a cancel, leaves the
        // function and ends the import.
        try {
            insert(id, newName, *content);
        } catch (const std::exception& error) {
            consolePrint(std::string("ACL\u2192QXJ ") + kind + " " + name + " failed: " + error.what());
            continue;
        }
        taken.push_back(newName);
        ++copied;
    }
    return copied;
}

}  // namespace

// Runs tables, then scripts, then flows. A single table or insert that fails lowers the counts,
// but a cancel or any other error leaves by exception, so the caller gets counts only when all
// three stages have ended. The name lists in the request grow along the way.
AclImportCounts ImportFromQxjHelper::importFromAclToQxj(DuckDbManager& manager, AclImportRequest& request) {
    AclImportCounts counts;
    const AclImportCancelToken* token = request.cancelToken;
    const std::string project = DuckDbManager::normalizePath(request.aclProjectPath);
    try {
        manager.ensureOpen(request.targetPath);
        // An empty report carries the defaults, which means the preparing phase with no table name
        // and zero counts.
        emitAclImportProgress(token, request.onProgress, {});
        // Read once and shared by all the tables.
        const auto dataFiles = AclProjectParser::getDataFilePaths(project);
        for (const std::string& name : request.selectedTables) {
            throwIfAclImportCanceled(token);
            if (importTable(manager, request, project, dataFiles, name)) ++counts.tables;
        }
        // The phase is reported only when something is selected; the two copies below run anyway
        // and return 0 for empty lists.
        if (!request.selectedScripts.empty() || !request.selectedFlows.empty())
            emitAclImportProgress(token, request.onProgress, {Phase::importingScriptsFlows, "", 0, 0, 0});
        counts.scripts = copyItems(
            "script", "imp_script_", request.selectedScripts, request.existingScriptNames, token,
            [&](const std::string& name) { return AclProjectParser::getScriptContent(project, name); },
            [&](const std::string& id, const std::string& name, const std::string& body) {
                // The texts go into the statement as quoted literals. The body is stored as it was
                // read, with the engine set to 'duckdb'.
                manager.execute(
                    "INSERT INTO qxj_meta.sql_scripts (script_id, name, description, engine, body, created_at, "
                    "updated_at, is_favorite, tags) VALUES (" +
                    duckDbSqlStringLiteral(id) + ", " + duckDbSqlStringLiteral(name) + ", NULL, 'duckdb', " +
                    duckDbSqlStringLiteral(body) + ", now(), now(), FALSE, NULL)");
            });
        counts.flows = copyItems(
            "flow", "imp_flow_", request.selectedFlows, request.existingFlowNames, token,
            [&](const std::string& name) { return AclProjectParser::getFlowJson(project, name); },
            [&](const std::string& id, const std::string& name, const std::string& document) {
                // Each flow enters as version 1 and active, with its JSON document unchanged.
                manager.execute(
                    "INSERT INTO qxj_meta.flows (flow_id, name, description, version, is_active, flow_json, "
                    "created_at, updated_at) VALUES (" +
                    duckDbSqlStringLiteral(id) + ", " + duckDbSqlStringLiteral(name) + ", NULL, 1, TRUE, " +
                    duckDbSqlStringLiteral(document) + ", now(), now())");
            });
    } catch (const AclImportCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        // Printed here and then passed on, so the caller still sees the failure; a cancel above
        // goes through without a message.
        consolePrint(std::string("ImportFromQxjHelper.importFromAclToQxj error: ") + error.what());
        throw;
    }
    return counts;
}

}  // namespace fernhollow
