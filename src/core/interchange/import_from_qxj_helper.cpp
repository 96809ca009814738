/*
 * Copies chosen tables, scripts and flows, and the secrets, from one project database into the
 * open one, with the source attached under a fixed alias. Tables go first because scripts and
 * flows are rewritten to the names the copied tables received, and scripts go before flows because
 * the flow rewriting is told the scripts' new names. Each item fails alone and is noted in the
 * counts, while a source that cannot be read stops the run before the target changes. Afterwards
 * the copied tables are linked to the copied flows and scripts that made them. The name loaders
 * serve the choice beforehand.
 */
#include "core/interchange/import_from_qxj_helper.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/imported_flow_tables.h"
#include "core/interchange/interchange_sql.h"
#include "core/models/flow_task_entry.h"
#include "core/sql_executor/replaced_user_tables.h"
#include "core/secrets/secrets_repository.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/data_protection.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using interchange_sql::safeSqlIdentifier;

// The name the source is attached under. Statements put it before a schema to reach the source;
// `main` and `qxj_meta` without it mean the open project.
constexpr const char* kAlias = "src_qxj";

// The table name goes into the SQL as it stands, so callers pass fixed literals. Rows with an
// empty name are left out.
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
    // The database name handed to the callback is used only inside it; the result leaves through
    // the captured vector.
    interchange_sql::readProject(manager, path, [&](const std::string& db) { names = namesOf(manager, db, table); });
    return names;
}

// The work comes as a callable so that an error at any point of it, opening the project included,
// ends in an empty list and a console line. The caller cannot tell this from a project that has no
// such items.
template <class F>
std::vector<std::string> listOrEmpty(const char* what, F list) {
    try {
        return list();
    } catch (const std::exception& error) {
        consolePrint(std::string("ImportFromQxjHelper.") + what + " error: " + error.what());
        return {};
    }
}

// Used for table names, which the database compares without regard to case.
bool containsIgnoringCase(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names) {
        if (config_text::equalsIgnoreCase(n, name)) return true;
    }
    return false;
}

// One item that could not be copied: printed, and kept for the caller's report.
void noteFailure(QxjImportCounts& counts, const std::string& what, const std::string& error) {
    const std::string message = "Import " + what + " failed: " + error;
    consolePrint(message);
    counts.failures.push_back(message);
}

// The selected rows that the source has, each under a free name and a new id; the items copied
// come back as (source name, new name), and each one that fails is noted and skipped.
std::vector<std::pair<std::string, std::string>> copyRows(
    DuckDbManager& manager, const interchange_sql::MetaRowCopy& copy, const char* kind, const char* idPrefix,
    const std::vector<std::string>& selected, const std::map<std::string, std::string>& sourceIds,
    std::vector<std::string>& taken, QxjImportCounts& counts,
    const std::function<std::string(const std::string& id, const std::string& newName,
                                    const std::string& sourceId)>& rewrite = {}) {
    std::vector<std::pair<std::string, std::string>> copied;
    for (const std::string& name : selected) {
        const auto found = sourceIds.find(name);
        // Names are looked up with exact case, and one the source lacks is passed over without a
        // failure note, unlike a missing table.
        if (found == sourceIds.end()) continue;
        const std::string newName = interchange_sql::resolveNameConflict(name, taken);
        // The size of `taken` tells apart items copied within the same millisecond: with 4 names
        // taken, one id ends in "_4" and the next in "_5". After a failure the size stays the
        // same, but the failed row was rolled back, so its id is free again.
        const std::string id =
            idPrefix + std::to_string(interchange_sql::epochMillis()) + "_" + std::to_string(taken.size());
        try {
            // The rewritten document is ready before the row is written: an item comes over whole or not at all.
            const std::optional<std::string> document =
                rewrite ? std::optional<std::string>(rewrite(id, newName, found->second)) : std::nullopt;
            // The transaction spans the row copy and the update of its document, so a row that
            // still holds the source's document never remains on its own.
            manager.execute("BEGIN TRANSACTION");
            try {
                interchange_sql::copyMetaRow(manager, copy, kAlias, id, newName, found->second);
                if (document) {
                    // The copied row carries the source's document at first; this puts the
                    // rewritten one in its place, found by the new id.
                    manager.execute(std::string("UPDATE qxj_meta.") + copy.table + " SET " + copy.documentColumn +
                                    " = " + duckDbSqlStringLiteral(*document) + " WHERE " + copy.idColumn + " = " +
                                    duckDbSqlStringLiteral(id));
                }
                manager.execute("COMMIT");
            } catch (const std::exception&) {
                // An error of the rollback itself is dropped, because the error worth reporting is
                // the one that made the rollback necessary.
                try {
                    manager.execute("ROLLBACK");
                } catch (const std::exception&) {
                }
                // The inner handler has ended by now, so this passes on the copy's error and not
                // the rollback's.
                throw;
            }
        } catch (const std::exception& error) {
            noteFailure(counts, std::string(kind) + " " + name, error.what());
            continue;
        }
        // The name counts as taken only after the commit, so a failed item leaves it free for a
        // later one.
        taken.push_back(newName);
        copied.emplace_back(name, newName);
    }
    return copied;
}

// What linking tables to a copied flow needs: the flow's id in the source, its id here, and the
// document after rewriting, which names the tables as they are called in this project. An empty
// `id` stands for no copy.
struct CopiedFlow {
    std::string sourceId;
    std::string id;
    std::string document;
};

// A copied table that the copied flow made in its own project stays that flow's, so that the flow's
// runs replace it without the question a table of the user's gets. Bookkeeping only: a source
// without provenance, or any failure here, leaves the copy's provenance as the import wrote it.
void keepTablesWithTheirFlow(DuckDbManager& manager, const std::vector<std::pair<std::string, std::string>>& copiedTables,
                             const CopiedFlow& flow) {
    if (copiedTables.empty() || flow.id.empty()) return;
    try {
        // Parsing with exceptions off turns malformed text into a discarded value, which the
        // object test then turns away.
        const auto document = nlohmann::ordered_json::parse(flow.document, nullptr, false);
        if (!document.is_object() || !document.contains("tasks") || !document["tasks"].is_array()) return;
        for (const auto& entry : document["tasks"]) {
            for (const std::string& table : userTablesWrittenBy(FlowTaskEntry::fromJson(entry))) {
                for (const auto& [sourceName, target] : copiedTables) {
                    // The rewritten document names target tables, so the match is made on the
                    // copy's name, while the lookup in the source below needs the original name.
                    if (!config_text::equalsIgnoreCase(target, table)) continue;
                    std::string sql = "SELECT created_flow_id FROM ";
                    sql.append(kAlias).append(".qxj_meta.table_metadata WHERE lower(table_name) = lower(");
                    const auto made = manager.query(sql.append(duckDbSqlStringLiteral(sourceName)).append(") LIMIT 1"));
                    // Writing a table is not enough: the source must also record this flow as its
                    // maker. Say flow "f1" made "Out", copied as "Out_1" by a flow with the new id
                    // "g7". If the source's row for "Out" holds "f1", the row for "Out_1" gets
                    // "g7"; with another id there, it is left alone.
                    if (made.empty() || dbValueText(made.front().value(0)) != flow.sourceId) continue;
                    manager.execute("UPDATE qxj_meta.table_metadata SET created_flow_id = " +
                                    duckDbSqlStringLiteral(flow.id) + " WHERE lower(table_name) = lower(" +
                                    duckDbSqlStringLiteral(target) + ")");
                }
            }
        }
    } catch (const std::exception& error) {
        consolePrint(std::string("Copied tables kept as imported, not linked to their flow: ") + error.what());
    }
}

void noteRenames(QxjImportCounts& counts, ImportRename::Kind kind,
                 const std::vector<std::pair<std::string, std::string>>& copied) {
    for (const auto& [from, to] : copied) {
        // Items that kept their name are not renames. The comparison is exact, so a change of case
        // alone would be listed.
        if (from != to) counts.renames.push_back({kind, from, to, {}});
    }
}

}  // namespace

bool ImportFromQxjHelper::samePath(const std::string& a, const std::string& b) {
    // The comparison of the path texts comes first and settles the common case without looking at
    // the files.
    if (DuckDbManager::samePath(a, b)) return true;
    std::error_code ec;
    // Two different paths can lead to one file, for instance through a link. On an error, such as
    // a path that does not exist, the result is false and the paths count as different.
    return std::filesystem::equivalent(interchange_sql::attachPath(a), interchange_sql::attachPath(b), ec);
}

std::vector<std::string> ImportFromQxjHelper::loadTableNames(DuckDbManager& manager, const std::string& projectPath) {
    // This reads the whole set of names, so a source whose scripts or flows cannot be listed also
    // gives no tables here.
    return listOrEmpty("loadTableNames", [&] { return loadNames(manager, projectPath).tables; });
}

std::vector<std::string> ImportFromQxjHelper::loadScriptNames(DuckDbManager& manager, const std::string& projectPath) {
    return listOrEmpty("loadScriptNames", [&] { return metaNames(manager, projectPath, "sql_scripts"); });
}

std::vector<std::string> ImportFromQxjHelper::loadFlowNames(DuckDbManager& manager, const std::string& projectPath) {
    return listOrEmpty("loadFlowNames", [&] { return metaNames(manager, projectPath, "flows"); });
}

// Reads all three lists in one visit to the project. Unlike the single-list loaders, it lets
// errors through to the caller.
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
    // Checked before anything is opened or attached, since an import into itself would copy each
    // item beside its original.
    if (samePath(request.sourcePath, request.targetPath))
        throw FernhollowException("Source and target QXJ project paths are the same.");
    QxjImportCounts counts;
    // No other thread's statement may land between a flow's copy and its rewrite.
    std::lock_guard hold(manager.statementMutex());
    manager.ensureOpen(request.targetPath);
    AttachedProject source(manager, request.sourcePath, kAlias);

    // What the copy needs is read before the target is touched: a source that cannot be read
    // leaves the target as it was.
    const std::vector<std::string> sourceTables = interchange_sql::mainTableNames(manager, kAlias);
    // With nothing selected the source's table is not queried at all, so a source without it can
    // still supply the other kinds of items.
    const auto scriptIds = request.selectedScripts.empty()
                               ? std::map<std::string, std::string>{}
                               : interchange_sql::idsByName(manager, kAlias, "script_id", "sql_scripts");
    const auto flowIds = request.selectedFlows.empty()
                             ? std::map<std::string, std::string>{}
                             : interchange_sql::idsByName(manager, kAlias, "flow_id", "flows");
    const bool sourceHasSecrets = interchange_sql::hasMetaTable(manager, kAlias, "secrets");
    // A copy taken before the loop below adds to the list, so it holds just the tables the project
    // had before this import.
    const std::vector<std::string> hostTables = request.existingTableNames;

    // Each table, script and flow succeeds or fails on its own.
    std::vector<std::pair<std::string, std::string>> copiedTables;
    for (const std::string& name : request.selectedTables) {
        if (!containsIgnoringCase(sourceTables, name)) {
            const std::string error = "Source table \"" + name + "\" not found in source QXJ project.";
            noteFailure(counts, "table " + name, error);
            // No target name has been chosen yet, so the log row carries the source name in both
            // places.
            if (manager.logger()) manager.logger()->logQxjTableImport(name, 0, name, request.sourcePath, "error", error);
            continue;
        }
        // The list grows with each copied table, so two selected tables cannot end up with the
        // same target name.
        const std::string target = interchange_sql::resolveNameConflict(name, request.existingTableNames, true);
        int64_t rows = 0;
        try {
            // CREATE TABLE AS takes over columns and rows, but not constraints or indexes. As a
            // single statement it leaves no half-filled table when it fails.
            manager.execute("CREATE TABLE main." + safeSqlIdentifier(target) + " AS SELECT * FROM " + kAlias +
                            ".main." + safeSqlIdentifier(name));
        } catch (const std::exception& error) {
            noteFailure(counts, "table " + name, error.what());
            if (manager.logger())
                manager.logger()->logQxjTableImport(target, 0, name, request.sourcePath, "error", error.what());
            continue;
        }
        // The count only serves the log row. If it fails, the table is still a success and is
        // logged with 0 rows.
        try {
            const auto counted = manager.query("SELECT COUNT(*) AS c FROM main." + safeSqlIdentifier(target));
            rows = counted.empty() ? 0 : interchange_sql::toInt(counted.front().get("c"));
        } catch (const std::exception&) {
        }
        if (manager.logger()) manager.logger()->logQxjTableImport(target, rows, name, request.sourcePath, "success");
        ++counts.tables;
        request.existingTableNames.push_back(target);
        copiedTables.emplace_back(name, target);
    }
    noteRenames(counts, ImportRename::Kind::table, copiedTables);
    // Failing here is noted, but the tables already copied stay.
    try {
        interchange_sql::copyTableKinds(manager, kAlias, copiedTables);
    } catch (const std::exception& error) {
        noteFailure(counts, "table metadata", error.what());
    }

    // The copied scripts and flows read the copies, and the flows never write a table the project
    // held before.
    ImportedFlowTables flowTables(hostTables, copiedTables);
    // The ids of the copies are not needed for scripts; the rewriting only reads the source's body
    // and points its table names at the copies.
    const auto copiedScripts = copyRows(
        manager, interchange_sql::scriptRowCopy(), "script", "imp_script_", request.selectedScripts, scriptIds,
        request.existingScriptNames, counts, [&](const std::string&, const std::string&, const std::string& sourceId) {
            const auto rows = manager.query("SELECT coalesce(body, '') FROM " + std::string(kAlias) +
                                            ".qxj_meta.sql_scripts WHERE script_id = " + duckDbSqlStringLiteral(sourceId));
            return flowTables.retargetSql(rows.empty() ? std::string() : dbValueText(rows.front().value(0)));
        });
    counts.scripts = static_cast<int>(copiedScripts.size());
    noteRenames(counts, ImportRename::Kind::script, copiedScripts);
    // The flows are rewritten after this call, so the scripts' new names have to be handed over
    // first.
    flowTables.scriptsCopied({copiedScripts.begin(), copiedScripts.end()});
    std::map<std::string, std::string> documents;  // source flow id -> its document
    for (const std::string& name : request.selectedFlows) {
        const auto found = flowIds.find(name);
        // Keyed by the source id, so a flow whose name was selected twice is read once.
        if (found == flowIds.end() || documents.count(found->second)) continue;
        const auto rows = manager.query("SELECT coalesce(flow_json, '{}') FROM " + std::string(kAlias) +
                                        ".qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(found->second));
        // Both a missing row and a NULL document become "{}", which leaves the rewriting with an
        // empty object instead of empty text.
        documents[found->second] = rows.empty() ? "{}" : dbValueText(rows.front().value(0));
    }
    // Free names for what every flow writes first, so that a flow reading what another writes follows it.
    std::vector<std::string> flowNames = request.existingFlowNames;
    for (const std::string& name : request.selectedFlows) {
        const auto found = flowIds.find(name);
        if (found == flowIds.end()) continue;
        // This walks the selection as copyRows will, with the same resolver, order and starting
        // names, because the names reserved here are looked up again by the new flow name. It
        // works on a copy of the list, since copyRows itself adds to the request's list.
        const std::string newName = interchange_sql::resolveNameConflict(name, flowNames);
        flowNames.push_back(newName);
        flowTables.reserve(documents[found->second], newName);
    }
    // Filled from inside the rewriting, because copyRows returns only names and the linking below
    // also needs the ids and the document.
    std::map<std::string, CopiedFlow> written;  // new name -> the copy
    const auto copiedFlows =
        copyRows(manager, interchange_sql::flowRowCopy(), "flow", "imp_flow_", request.selectedFlows, flowIds,
                 request.existingFlowNames, counts,
                 [&](const std::string& id, const std::string& newName, const std::string& sourceId) {
                     std::string document = flowTables.retarget(documents[sourceId], newName);
                     // Stored before the row is written, so a flow that then fails has an entry
                     // too. Only names in `copiedFlows` are looked up later, which leaves such
                     // entries unused.
                     written[newName] = CopiedFlow{sourceId, id, document};
                     return document;
                 });
    counts.flows = static_cast<int>(copiedFlows.size());
    // Runs after all flows are copied, outside their transactions, so trouble with the links
    // cannot undo a flow.
    for (const auto& [from, to] : copiedFlows) keepTablesWithTheirFlow(manager, copiedTables, written[to]);
    try {
        std::map<std::string, std::string> scriptCopies;
        for (const auto& [from, to] : copiedScripts) {
            // The copies are known by name only, so each new id is read back from the target to
            // build the map from source script id to copied script id.
            const auto id = manager.query("SELECT script_id FROM qxj_meta.sql_scripts WHERE name = " +
                                          duckDbSqlStringLiteral(to) + " LIMIT 1");
            const auto source = scriptIds.find(from);
            if (!id.empty() && source != scriptIds.end()) scriptCopies[source->second] = dbValueText(id.front().value(0));
        }
        // Tables that a script made are tied to that script's copy. A failure is only printed and
        // not put among the failures, because the tables themselves are complete.
        interchange_sql::linkCopiedMakers(manager, kAlias, copiedTables, {}, scriptCopies);
    } catch (const std::exception& error) {
        consolePrint(std::string("Copied tables not linked to their scripts: ") + error.what());
    }
    noteRenames(counts, ImportRename::Kind::flow, copiedFlows);
    // Redirects were worked out for every selected flow, so those belonging to a flow that failed
    // to copy are left out of the report. `flow` is compared with the new name.
    for (const ImportRename& redirect : flowTables.redirected()) {
        for (const auto& [from, to] : copiedFlows) {
            if (to == redirect.flow) counts.renames.push_back(redirect);
        }
    }

    if (sourceHasSecrets) {
        // No selection is consulted for secrets: when the source has the table, the repository's
        // copy is run, and it needs the source still attached.
        counts.secrets = SecretsRepository(DpapiSecretEncryption::instance()).copyAllFromAttachedSource(manager);
        try {
            // The allowances belong to secrets and so follow them. Their failure is noted and
            // leaves the copied secrets in place.
            interchange_sql::copySecretAllowances(manager, kAlias);
        } catch (const std::exception& error) {
            noteFailure(counts, "secret allowances", error.what());
        }
    }
    try {
        // Detached by an explicit call so that an error can be caught and printed; by now the
        // copies are done, and it must not turn the finished import into a failed one.
        source.detach();
    } catch (const std::exception& error) {
        consolePrint(std::string("DETACH src_qxj failed after the import: ") + error.what());
    }
    return counts;
}

}  // namespace fernhollow
