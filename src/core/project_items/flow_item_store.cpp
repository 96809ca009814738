/*
 * Renames, deletes and copies flow rows, leaving the plain row statements to MetaItemRows and the
 * check of names to FlowNames. Each name is checked before the statement that stores it, so a
 * refused name leaves the table as it was. Copying reads the source row first and inserts the new
 * row last.
 */
#include "core/project_items/flow_item_store.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_names.h"
#include "core/page/task_duplicator.h"
#include "core/project_items/meta_item_rows.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

std::string FlowItemStore::renameFlow(DuckDbManager& manager, const std::string& flowId, const std::string& newName) {
    const std::string trimmed = config_text::trim(newName);
    if (trimmed.empty()) throw FernhollowException("Enter a flow name.");
    // The flow's own id goes along, so that keeping its present name is not taken as a clash.
    const std::string name = FlowNames::checkedName(manager, trimmed, flowId);
    MetaItemRows::setName(manager, kFlowItems, flowId, name);
    return name;
}

void FlowItemStore::deleteFlow(DuckDbManager& manager, const std::string& flowId) {
    MetaItemRows::remove(manager, kFlowItems, flowId);
}

std::string FlowItemStore::duplicateFlow(DuckDbManager& manager, const std::string& flowId,
                                         const std::string& displayName) {
    // The caller's display name, not the stored one, is the base of the copy's name and appears in
    // the messages.
    const std::string name = config_text::trim(displayName);
    const auto rows = manager.query("SELECT flow_json, description FROM qxj_meta.flows WHERE flow_id = " +
                                    duckDbSqlStringLiteral(flowId));
    if (rows.empty()) throw FlowNotCopyable("Could not read flow \"" + name + "\"");
    const DbValue& document = rows.front().get("flow_json");
    // Checked before a name or an id is sought, so a flow without a document leads to no insert.
    if (isNull(document) || dbValueText(document).empty()) {
        throw FlowNotCopyable("Flow \"" + name + "\" has no saved data");
    }
    const DbValue& description = rows.front().get("description");
    const bool hasDescription = !isNull(description) && !dbValueText(description).empty();
    const std::string copyName =
        FlowNames::checkedName(manager, nextQxjVersionedDuplicateName(name, MetaItemRows::names(manager, kFlowItems)));
    manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, description, flow_json, created_at, updated_at) VALUES (" +
                    duckDbSqlStringLiteral(MetaItemRows::newId(manager, kFlowItems)) + ", " +
                    duckDbSqlStringLiteral(copyName) + ", " +
                    (hasDescription ? duckDbSqlStringLiteral(dbValueText(description)) : "NULL") + ", " +
                    duckDbSqlStringLiteral(dbValueText(document)) + ", now(), now())");
    return copyName;
}

}  // namespace fernhollow
