/*
 * Stores the project's SQL scripts as rows of qxj_meta.sql_scripts and keeps references by name in
 * step with them. Creating and renaming pass through checkedName before anything is written. A
 * rename then updates the row, the tasks inside the stored flow JSON and the DO calls inside
 * script bodies as one transaction. Values reach the SQL text through the literal helpers, and
 * edits set updated_at in the same statement.
 */
#include "core/project_items/sql_script_store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/project_session.h"
#include "core/duckdb/sql_script_names.h"
#include "core/page/task_duplicator.h"
#include "core/project_items/meta_item_rows.h"
#include "core/sql_executor/do_script_references.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

std::string literal(const std::string& text) { return duckDbSqlStringLiteral(text); }

// Empty text is stored as NULL too, so a copied script does not tell the two apart.
std::string literalOrNull(const DbValue& value) {
    if (isNull(value)) return "NULL";
    const std::string text = dbValueText(value);
    return text.empty() ? "NULL" : literal(text);
}

std::string textOrEmpty(const DbValue& value) { return isNull(value) ? std::string() : dbValueText(value); }

// Quotes id, name and body itself, but inserts description, engine, favorite and tags as they
// come: callers must pass those as finished SQL, such as 'duckdb', NULL or TRUE.
std::string insertStatement(const std::string& id, const std::string& name, const std::string& description,
                            const std::string& engine, const std::string& body, const std::string& favorite,
                            const std::string& tags) {
    return "INSERT INTO qxj_meta.sql_scripts (script_id, name, description, engine, body, created_at, updated_at, "
           "is_favorite, tags) VALUES (" +
           literal(id) + ", " + literal(name) + ", " + description + ", " + engine + ", " + literal(body) +
           ", now(), now(), " + favorite + ", " + tags + ")";
}

}  // namespace

std::string SqlScriptStore::newScriptId(DuckDbManager& manager) { return MetaItemRows::newId(manager, kSqlScriptItems); }

// Passing exceptScriptId lets a script keep its own name during a rename.
std::string SqlScriptStore::checkedName(DuckDbManager& manager, const std::string& name,
                                        const std::optional<std::string>& exceptScriptId) {
    return SqlScriptNames::checkedNewName(manager, name, exceptScriptId);
}

std::string SqlScriptStore::createScript(DuckDbManager& manager, const std::string& name, const std::string& body,
                                         const std::optional<std::string>& description) {
    // Checked first, so a refused name throws before an id is made or a row written.
    const std::string trimmed = checkedName(manager, name);
    const std::string id = newScriptId(manager);
    // No description gives NULL, while a given empty one is stored as ''.
    manager.execute(insertStatement(id, trimmed, description ? literal(*description) : "NULL", "'duckdb'", body,
                                    "FALSE", "NULL"));
    return id;
}

SqlScriptRename SqlScriptStore::renameScript(DuckDbManager& manager, const std::string& scriptId,
                                             const std::string& newName) {
    SqlScriptRename rename;
    rename.newName = checkedName(manager, newName, scriptId);
    const auto rows = manager.query("SELECT name FROM qxj_meta.sql_scripts WHERE script_id = " + literal(scriptId));
    if (rows.empty()) throw FernhollowException("Script not found");
    rename.oldName = textOrEmpty(rows.front().value(0));
    // References move when the name really changes, the old one is not blank and no other script
    // bears it. If two scripts are called "Load" and one is renamed, existing references stay with
    // the other.
    rename.referencesMoved = rename.oldName != rename.newName && !config_text::trim(rename.oldName).empty() &&
                             SqlScriptNames::othersNamed(manager, rename.oldName, scriptId) == 0;
    // The name and all references change together; an exception in any step must leave none of
    // them half renamed.
    runInTransaction(manager, [&] {
        MetaItemRows::setName(manager, kSqlScriptItems, scriptId, rename.newName);
        if (!rename.referencesMoved) return;
        rename.changedFlowIds = renameDoScriptReferences(manager, rename.oldName, rename.newName);
        rename.changedScriptIds = renameDoCalls(manager, rename.oldName, rename.newName);
    });
    return rename;
}

// Opens no transaction of its own; renameScript supplies one. The renamed script's body is
// searched as well, so a script that calls itself follows its new name.
std::vector<std::string> SqlScriptStore::renameDoCalls(DuckDbManager& manager, const std::string& oldName,
                                                       const std::string& newName) {
    std::vector<std::string> changed;
    for (const auto& row : manager.query("SELECT script_id, body FROM qxj_meta.sql_scripts WHERE body IS NOT NULL")) {
        const auto body = DoScriptReferences::renamed(textOrEmpty(row.value(1)), oldName, newName);
        // No result means there is nothing to rewrite, and the row keeps its updated_at.
        if (!body) continue;
        const std::string id = textOrEmpty(row.value(0));
        manager.execute("UPDATE qxj_meta.sql_scripts SET body = " + literal(*body) +
                        ", updated_at = now() WHERE script_id = " + literal(id));
        changed.push_back(id);
    }
    return changed;
}

std::vector<std::string> SqlScriptStore::renameDoScriptReferences(DuckDbManager& manager, const std::string& oldName,
                                                                  const std::string& newName) {
    std::vector<std::string> changedFlows;
    const std::string oldTrimmed = config_text::trim(oldName);
    // Without this, a blank old name would match tasks whose script name is still blank.
    if (oldTrimmed.empty()) return changedFlows;
    for (const auto& row : manager.query("SELECT flow_id, flow_json FROM qxj_meta.flows")) {
        // The ordered type keeps the keys in their stored order when the document is written back.
        nlohmann::ordered_json document;
        try {
            document = nlohmann::ordered_json::parse(textOrEmpty(row.value(1)));
        } catch (const std::exception&) {
            continue;  // a flow that cannot be read is left exactly as stored
        }
        auto tasks = document.find("tasks");
        // find returns end() on a document that is not an object, so calling it before the type
        // check does no harm.
        if (!document.is_object() || tasks == document.end() || !tasks->is_array()) continue;
        bool changed = false;
        for (auto& task : *tasks) {
            // The object test must come first, because value() throws on other JSON types.
            if (!task.is_object() || task.value("type", "") != "Do SCRIPT") continue;
            auto input = task.find("inputData");
            if (input == task.end() || !input->is_string()) continue;
            // Blanks around the name are ignored but case counts: " Load " matches "Load", "load"
            // does not.
            if (config_text::trim(input->get<std::string>()) != oldTrimmed) continue;
            *input = newName;
            changed = true;
        }
        // Skipping unchanged flows keeps their stored text as it was, since dump() could format it
        // differently.
        if (!changed) continue;
        const std::string flowId = textOrEmpty(row.value(0));
        manager.execute("UPDATE qxj_meta.flows SET flow_json = " + literal(document.dump()) +
                        ", updated_at = now() WHERE flow_id = " + literal(flowId));
        changedFlows.push_back(flowId);
    }
    return changedFlows;
}

std::string SqlScriptStore::duplicateScript(DuckDbManager& manager, const std::string& scriptId,
                                            const std::string& displayName) {
    const auto rows = manager.query(
        "SELECT body, description, engine, is_favorite, tags FROM qxj_meta.sql_scripts WHERE script_id = " +
        literal(scriptId));
    if (rows.empty()) throw FernhollowException("Could not read script \"" + displayName + "\"");
    const DbRow& source = rows.front();
    const std::string body = textOrEmpty(source.get("body"));
    // A NULL body arrives here as "" and is refused in the same way.
    if (body.empty()) throw FernhollowException("Script \"" + displayName + "\" has no SQL body");
    // The copy's name is derived from the displayName passed in, not from the name in the row.
    const std::string copyName = nextQxjVersionedDuplicateName(displayName, MetaItemRows::names(manager, kSqlScriptItems));
    const DbValue& engine = source.get("engine");
    const DbValue& favorite = source.get("is_favorite");
    // NULL or a value of another type counts as not favorite; a plain std::get would throw.
    const bool isFavorite = std::holds_alternative<bool>(favorite) && std::get<bool>(favorite);
    // A NULL engine falls back to 'duckdb'. Both timestamps are set to now rather than taken from
    // the source.
    manager.execute(insertStatement(newScriptId(manager), copyName, literalOrNull(source.get("description")),
                                    isNull(engine) ? "'duckdb'" : literal(config_text::trim(dbValueText(engine))), body,
                                    isFavorite ? "true" : "false", literalOrNull(source.get("tags"))));
    return copyName;
}

void SqlScriptStore::deleteScript(DuckDbManager& manager, const std::string& scriptId) {
    MetaItemRows::remove(manager, kSqlScriptItems, scriptId);
}

// nullopt means there is no such row; a row with NULL name or body still loads, with empty
// strings.
std::optional<StoredSqlScript> SqlScriptStore::loadScript(DuckDbManager& manager, const std::string& scriptId) {
    const auto rows = manager.query("SELECT body, name FROM qxj_meta.sql_scripts WHERE script_id = " + literal(scriptId));
    if (rows.empty()) return std::nullopt;
    return StoredSqlScript{scriptId, textOrEmpty(rows.front().get("name")), textOrEmpty(rows.front().get("body"))};
}

// Outer blanks and line breaks are trimmed off before storing. An unknown id matches no row and
// raises no error.
void SqlScriptStore::saveBody(DuckDbManager& manager, const std::string& scriptId, const std::string& text) {
    manager.execute("UPDATE qxj_meta.sql_scripts SET body = " + literal(config_text::trim(text)) +
                    ", updated_at = now() WHERE script_id = " + literal(scriptId));
}

}  // namespace fernhollow
