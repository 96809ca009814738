#include "core/interchange/import_from_qxj_helper.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/interchange_sql.h"
#include "core/secrets/secrets_repository.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/data_protection.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using interchange_sql::safeSqlIdentifier;

constexpr const char* kAlias = "src_qxj";

std::vector<std::string> namesOf(DuckDbManager& manager, const std::string& database, const char* table) {
    std::vector<std::string> names;
    for (const DbRow& row :
         manager.query("SELECT name FROM " + safeSqlIdentifier(database) + ".qxj_meta." + table + " ORDER BY name")) {
        const std::string name = dbValueText(row.value(0));
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::vector<std::string> metaNames(DuckDbManager& manager, const std::string& path, const char* table) {
    std::vector<std::string> names;
    interchange_sql::readProject(manager, path, [&](const std::string& db) { names = namesOf(manager, db, table); });
    return names;
}

template <class F>
std::vector<std::string> listOrEmpty(const char* what, F list) {
    try {
        return list();
    } catch (const std::exception& error) {
        consolePrint(std::string("ImportFromQxjHelper.") + what + " error: " + error.what());
        return {};
    }
}

bool containsIgnoringCase(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names) {
        if (config_text::equalsIgnoreCase(n, name)) return true;
    }
    return false;
}

// Copies the selected rows that the source has under free names; returns how many.
int copyRows(DuckDbManager& manager, const interchange_sql::MetaRowCopy& copy, const char* kind, const char* idPrefix,
             const std::vector<std::string>& selected, const std::map<std::string, std::string>& sourceIds,
             std::vector<std::string>& taken, std::string& item) {
    int copied = 0;
    for (const std::string& name : selected) {
        const auto found = sourceIds.find(name);
        if (found == sourceIds.end()) continue;
        item = std::string(kind) + " \"" + name + "\"";
        const std::string newName = interchange_sql::resolveNameConflict(name, taken);
        const std::string id =
            idPrefix + std::to_string(interchange_sql::epochMillis()) + "_" + std::to_string(taken.size());
        interchange_sql::copyMetaRow(manager, copy, kAlias, id, newName, found->second);
        taken.push_back(newName);
        ++copied;
    }
    return copied;
}

struct CopiedTable {
    std::string target;
    std::string source;
    int64_t rows = 0;
};

}  // namespace

bool ImportFromQxjHelper::samePath(const std::string& a, const std::string& b) {
    if (DuckDbManager::samePath(a, b)) return true;
    std::error_code ec;
    return std::filesystem::equivalent(interchange_sql::attachPath(a), interchange_sql::attachPath(b), ec);
}

std::vector<std::string> ImportFromQxjHelper::loadTableNames(DuckDbManager& manager, const std::string& projectPath) {
    return listOrEmpty("loadTableNames", [&] { return loadNames(manager, projectPath).tables; });
}

std::vector<std::string> ImportFromQxjHelper::loadScriptNames(DuckDbManager& manager, const std::string& projectPath) {
    return listOrEmpty("loadScriptNames", [&] { return metaNames(manager, projectPath, "sql_scripts"); });
}

std::vector<std::string> ImportFromQxjHelper::loadFlowNames(DuckDbManager& manager, const std::string& projectPath) {
    return listOrEmpty("loadFlowNames", [&] { return metaNames(manager, projectPath, "flows"); });
}

QxjProjectNames ImportFromQxjHelper::loadNames(DuckDbManager& manager, const std::string& projectPath) {
    QxjProjectNames names;
    interchange_sql::readProject(manager, projectPath, [&](const std::string& db) {
        names.tables = interchange_sql::exportableTableNames(interchange_sql::mainTableNames(manager, db));
        names.scripts = namesOf(manager, db, "sql_scripts");
        names.flows = namesOf(manager, db, "flows");
    });
    return names;
}

QxjImportCounts ImportFromQxjHelper::importFromQxjToQxj(DuckDbManager& manager, QxjImportRequest& request) {
    if (samePath(request.sourcePath, request.targetPath))
        throw FernhollowException("Source and target QXJ project paths are the same.");
    QxjImportCounts counts;
    // The copy's transaction spans many statements: no other thread's statement may join it.
    std::lock_guard hold(manager.statementMutex());
    manager.ensureOpen(request.targetPath);
    AttachedProject source(manager, request.sourcePath, kAlias);

    // Everything the copy needs is read before the target is touched.
    const std::vector<std::string> sourceTables = interchange_sql::mainTableNames(manager, kAlias);
    const auto scriptIds = request.selectedScripts.empty()
                               ? std::map<std::string, std::string>{}
                               : interchange_sql::idsByName(manager, kAlias, "script_id", "sql_scripts");
    const auto flowIds = request.selectedFlows.empty()
                             ? std::map<std::string, std::string>{}
                             : interchange_sql::idsByName(manager, kAlias, "flow_id", "flows");
    const bool sourceHasSecrets = interchange_sql::hasMetaTable(manager, kAlias, "secrets");

    std::vector<std::string> missingTables;
    std::vector<CopiedTable> copied;
    const QxjImportRequest before = request;
    std::string item;         // what is being copied, for the failure message
    std::string failedTable;  // the table being created, logged with the error
    std::string failedSource;
    manager.execute("BEGIN TRANSACTION");
    try {
        for (const std::string& name : request.selectedTables) {
            if (!containsIgnoringCase(sourceTables, name)) {
                missingTables.push_back(name);
                continue;
            }
            const std::string target = interchange_sql::resolveNameConflict(name, request.existingTableNames, true);
            item = "table \"" + name + "\"";
            failedTable = target;
            failedSource = name;
            manager.execute("CREATE TABLE main." + safeSqlIdentifier(target) + " AS SELECT * FROM " + kAlias +
                            ".main." + safeSqlIdentifier(name));
            const auto rows = manager.query("SELECT COUNT(*) AS c FROM main." + safeSqlIdentifier(target));
            copied.push_back({target, name, rows.empty() ? 0 : interchange_sql::toInt(rows.front().get("c"))});
            request.existingTableNames.push_back(target);
        }
        failedTable.clear();
        counts.scripts = copyRows(manager, interchange_sql::scriptRowCopy(), "script", "imp_script_",
                                  request.selectedScripts, scriptIds, request.existingScriptNames, item);
        counts.flows = copyRows(manager, interchange_sql::flowRowCopy(), "flow", "imp_flow_", request.selectedFlows,
                                flowIds, request.existingFlowNames, item);
        item = "the copied items";
        manager.execute("COMMIT");
    } catch (const std::exception& error) {
        try {
            manager.execute("ROLLBACK");
        } catch (const std::exception&) {
        }
        const std::string message = "Import " + item + " failed: " + error.what();
        consolePrint(message);
        if (!failedTable.empty() && manager.logger()) {
            manager.logger()->logQxjTableImport(failedTable, 0, failedSource, request.sourcePath, "error",
                                                std::string(error.what()));
        }
        request.existingTableNames = before.existingTableNames;
        request.existingScriptNames = before.existingScriptNames;
        request.existingFlowNames = before.existingFlowNames;
        throw FernhollowException(message + " Nothing was imported.");
    }

    // Command log and provenance of each table, once the copies are stored.
    for (const CopiedTable& table : copied) {
        if (manager.logger())
            manager.logger()->logQxjTableImport(table.target, table.rows, table.source, request.sourcePath, "success");
        ++counts.tables;
    }
    for (const std::string& name : missingTables) {
        const std::string error = "Source table \"" + name + "\" not found in source QXJ project.";
        consolePrint("Import table " + name + " failed: " + error);
        counts.failures.push_back("Import table " + name + " failed: " + error);
        if (manager.logger()) manager.logger()->logQxjTableImport(name, 0, name, request.sourcePath, "error", error);
    }
    if (sourceHasSecrets) {
        counts.secrets = SecretsRepository(DpapiSecretEncryption::instance()).copyAllFromAttachedSource(manager);
    }
    try {
        source.detach();
    } catch (const std::exception& error) {
        consolePrint(std::string("DETACH src_qxj failed after the import: ") + error.what());
    }
    return counts;
}

}  // namespace fernhollow
