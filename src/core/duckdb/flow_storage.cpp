/*
 * Stores, changes and loads the rows of qxj_meta.flows. Most operations take the one DuckDbManager
 * and open the project through OpenedHere; saveTaskRunNotes works on the manager it is given.
 * Save-as is a normal save with the flow id taken away, which makes it an insert. A save checks
 * the name and writes in one transaction, and calls back only after that. Saving and loading turn
 * database errors into a message or false, while insertNewEmptyFlow, flowIdNamed and
 * saveTaskRunNotes let them through to the caller.
 */
#include "core/duckdb/flow_storage.h"

#include <map>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/flow_names.h"
#include "core/duckdb/sql_logger.h"
#include "core/models/analytics_task.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {
namespace {

constexpr const char* kNoProject = "No Fernhollow project is open. Please open or create a project first.";

void showFlowMessage(const UserMessageSink& messages, UserMessageKind kind, const std::string& text) {
    if (messages) messages(kind, text);
}

// Closes the gateway again when this operation opened it, also on failure.
class OpenedHere {
public:
    // The result of ensureOpen decides who closes: when it is false, neither closeNow nor the
    // destructor touches the project.
    OpenedHere(DuckDbManager& gateway, const std::string& path) : gateway_(gateway), opened_(gateway.ensureOpen(path)) {}
    ~OpenedHere() {
        if (opened_) gateway_.closeProject();
    }
    void closeNow() {
        if (opened_) gateway_.closeProject();
        // With the flag cleared, the destructor does not close the project a second time.
        opened_ = false;
    }

private:
    DuckDbManager& gateway_;
    bool opened_;
};

// The statement is joined text, so each value has to pass through duckDbSqlStringLiteral. Both
// times come from now(), which DuckDB holds fixed within a transaction, so a new row starts with
// equal created_at and updated_at.
std::string insertFlowSql(const std::string& flowId, const std::string& name, const std::string& documentText) {
    return "INSERT INTO qxj_meta.flows (flow_id, name, description, flow_json, created_at, updated_at) VALUES (" +
           duckDbSqlStringLiteral(flowId) + ", " + duckDbSqlStringLiteral(name) + ", NULL, " +
           duckDbSqlStringLiteral(documentText) + ", now(), now())";
}

// An id that no stored flow has yet (the clock id, moved on while taken).
std::string freshFlowId(DuckDbManager& gateway) {
    // Each round takes a new id and asks the table for it, for at most 100 rounds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string id = std::to_string(nextEpochMillisId());
        if (gateway.query("SELECT 1 FROM qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(id)).empty()) {
            return id;
        }
    }
    return std::to_string(nextEpochMillisId());
}

}  // namespace

// Updates the row of input.flowId, or inserts a new one when there is no id. With `quiet` no
// message is shown and neither saved nor metadataReload is called, but flowSaved still runs after
// an insert, since the caller has no other way to learn the new id.
bool FernhollowWorkflowSaver::saveWorkflowFernhollow(const SaveInput& input, const Callbacks& callbacks, bool quiet) {
    if (!input.projectPath || input.projectPath->empty()) {
        if (!quiet) showFlowMessage(callbacks.messages, UserMessageKind::error, kNoProject);
        return false;
    }
    const std::string documentText = FlowDocument::serialize(input.document);
    std::string name = input.flowName.value_or(FlowDocument::kUntitledWorkflow);
    try {
        auto& gateway = DuckDbManager::instance();
        // Declared inside the try block, so on an exception the project is closed before a handler
        // shows its message.
        OpenedHere scope(gateway, *input.projectPath);
        bool inserted = false;
        std::string flowId;
        // The flows the user chose to replace go with the save, or stay when it is refused.
        runInTransaction(gateway, [&] {
            // The deletes come before the name check: a replaced flow usually holds the very name
            // wanted, and checkedName would refuse it while that row is still there.
            for (const std::string& replaced : input.replacedFlowIds) {
                // The flow being saved keeps its row, which is updated below. For a new flow there
                // is no id to match, so each listed flow is deleted.
                if (replaced == input.flowId) continue;
                gateway.execute("DELETE FROM qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(replaced));
            }
            // Written back to the outer variable, so the row, flowSaved and the success message
            // all carry the name as stored.
            name = FlowNames::checkedName(gateway, name, input.flowId);
            if (!input.flowId) {
                flowId = freshFlowId(gateway);
                gateway.execute(insertFlowSql(flowId, name, documentText));
                inserted = true;
                // Leaves only the lambda; the save goes on after runInTransaction.
                return;
            }
            // RETURNING yields one row for each row updated, so an empty result means that no row
            // has this id.
            const auto updated = gateway.query(
                "UPDATE qxj_meta.flows SET name = " + duckDbSqlStringLiteral(name) +
                ", flow_json = " + duckDbSqlStringLiteral(documentText) +
                ", updated_at = now() WHERE flow_id = " + duckDbSqlStringLiteral(*input.flowId) + " RETURNING flow_id");
            // The row was deleted meanwhile: store the flow again under its id rather than lose it.
            if (updated.empty()) gateway.execute(insertFlowSql(*input.flowId, name, documentText));
        });
        // Called after the transaction, so the caller does not take over an id whose insert was
        // undone.
        if (inserted && callbacks.flowSaved) callbacks.flowSaved(flowId, name);
        if (!quiet) {
            showFlowMessage(callbacks.messages, UserMessageKind::success,
                            "Workflow \"" + name + (inserted ? "\" saved successfully" : "\" updated successfully"));
        }
        // Closed before saved and metadataReload run, so these callbacks do not work inside a
        // project that this save opened only for itself.
        scope.closeNow();
        if (!quiet) {
            if (callbacks.saved) callbacks.saved();
            if (callbacks.metadataReload) callbacks.metadataReload();
        }
        return true;
    } catch (const FlowNameTaken& taken) {
        // This handler stands before the general one, so the text reaches the user without the
        // "Error saving workflow: " prefix.
        if (!quiet) showFlowMessage(callbacks.messages, UserMessageKind::error, taken.what());
        return false;
    } catch (const std::exception& error) {
        if (!quiet) showFlowMessage(callbacks.messages, UserMessageKind::error, std::string("Error saving workflow: ") + error.what());
        return false;
    }
}

bool FernhollowWorkflowSaver::saveLiveDataViewSettings(const std::string& projectPath, const std::string& flowId,
                                                       const nlohmann::ordered_json& settings) {
    try {
        auto& gateway = DuckDbManager::instance();
        OpenedHere scope(gateway, projectPath);
        const auto rows =
            gateway.query("SELECT flow_json FROM qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(flowId));
        if (rows.empty() || isNull(rows.front().value(0))) return false;
        auto document = nlohmann::ordered_json::parse(dbValueText(rows.front().value(0)));
        if (!document.is_object()) return false;
        // An existing key keeps its place in the document and a new one goes to the end; the other
        // keys are written back with the values just read.
        document["liveDataView"] = settings;
        gateway.execute("UPDATE qxj_meta.flows SET flow_json = " +
                        duckDbSqlStringLiteral(FlowDocument::serialize(document)) +
                        ", updated_at = now() WHERE flow_id = " + duckDbSqlStringLiteral(flowId));
        return true;
    } catch (const std::exception&) {
        return false;  // quiet: the stored row stays as it was
    }
}

bool FernhollowWorkflowSaver::saveWorkflowAsFernhollow(
    const SaveInput& input, const std::optional<std::string>& newName, const Callbacks& callbacks,
    const std::function<void(const std::optional<std::string>&)>& restoreFlowId) {
    if (!input.projectPath || input.projectPath->empty()) {
        showFlowMessage(callbacks.messages, UserMessageKind::error, kNoProject);
        return false;
    }
    // A cancelled dialog, like a blank name below, ends without a message and without
    // restoreFlowId, because nothing has been tried yet.
    if (!newName) return false;
    const auto begin = newName->find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return false;
    // For "  My flow" followed by a line break, begin is 2 and the last kept character is at 8, so
    // 8 - 2 + 1 = 7 characters are taken: "My flow".
    const std::string name = newName->substr(begin, newName->find_last_not_of(" \t\r\n") - begin + 1);
    SaveInput asNew = input;
    // Without the id the save inserts a new row and the source flow counts as another flow. Its
    // name is therefore refused, unless the source is listed in replacedFlowIds, in which case its
    // row is deleted.
    asNew.flowId.reset();
    asNew.flowName = name;
    const bool saved = saveWorkflowFernhollow(asNew, callbacks, false);
    // Gives the caller back the id it had before, so that after a failed save-as the canvas can
    // still belong to its old flow.
    if (!saved && restoreFlowId) restoreFlowId(input.flowId);
    return saved;
}

std::string FernhollowWorkflowSaver::insertNewEmptyFlow(const std::string& flowName, const std::string& projectPath) {
    auto& gateway = DuckDbManager::instance();
    OpenedHere scope(gateway, projectPath);
    // No own id is passed, so one stored flow of that name is enough to throw, before anything is
    // written.
    const std::string name = FlowNames::checkedName(gateway, flowName);
    const std::string flowId = freshFlowId(gateway);
    gateway.execute(insertFlowSql(flowId, name, FlowDocument::serialize(FlowDocument::emptyFlow())));
    return flowId;
}

std::optional<std::string> FernhollowWorkflowSaver::flowIdNamed(const std::string& flowName,
                                                               const std::string& projectPath) {
    auto& gateway = DuckDbManager::instance();
    OpenedHere scope(gateway, projectPath);
    const std::vector<std::string> ids = FlowNames::idsNamed(gateway, flowName);
    if (ids.empty()) return std::nullopt;
    return ids.front();
}

void FernhollowFlowLoader::loadFlow(const std::optional<std::string>& projectPath, const DbRow& flowEntry,
                                    const Callbacks& callbacks) {
    if (!projectPath || projectPath->empty()) {
        showFlowMessage(callbacks.messages, UserMessageKind::error, kNoProject);
        return;
    }
    const DbValue* id = flowEntry.find("flow_id");
    if (!id || isNull(*id)) {
        showFlowMessage(callbacks.messages, UserMessageKind::error, "Error: Flow ID not found");
        return;
    }
    const std::string flowId = dbValueText(*id);
    try {
        // Declared outside the block so that the rows outlive the scope: the project is closed
        // again, if it was opened here, before the callbacks run.
        DbRows rows;
        {
            auto& gateway = DuckDbManager::instance();
            OpenedHere scope(gateway, *projectPath);
            rows = gateway.query("SELECT name, flow_json FROM qxj_meta.flows WHERE flow_id = " +
                                 duckDbSqlStringLiteral(flowId));
        }
        if (rows.empty()) {
            showFlowMessage(callbacks.messages, UserMessageKind::error, "Error: Flow not found in database");
            return;
        }
        // Decoding comes before the first callback, so a document that cannot be read leaves the
        // caller's canvas as it was.
        const auto document = FlowDocument::decode(dbValueText(rows.front().value(1)));
        if (callbacks.loadDocument) callbacks.loadDocument(document);
        const DbValue& name = rows.front().value(0);
        // The id and name are reported only after loadDocument has returned. If that callback
        // throws, the handler below shows the error and the flow is not reported as loaded.
        if (callbacks.flowLoaded) {
            callbacks.flowLoaded(flowId, isNull(name) ? FlowDocument::kUntitledWorkflow : dbValueText(name));
        }
        if (callbacks.metadataReload) callbacks.metadataReload();
    } catch (const std::exception& error) {
        showFlowMessage(callbacks.messages, UserMessageKind::error, std::string("Error loading workflow: ") + error.what());
    }
}

// Reads the stored document, matches its entries to `tasks` by id, changes the two note keys in
// place and writes the text back only if a note differs.
void FernhollowWorkflowSaver::saveTaskRunNotes(DuckDbManager& manager, const std::string& flowId,
                                               const std::vector<AnalyticsTask*>& tasks) {
    if (tasks.empty()) return;
    const std::string where = " WHERE flow_id = " + duckDbSqlStringLiteral(flowId);
    const DbRows rows = manager.query("SELECT flow_json FROM qxj_meta.flows" + where);
    if (rows.empty() || isNull(rows.front().value(0))) return;
    nlohmann::ordered_json document = FlowDocument::decode(dbValueText(rows.front().value(0)));
    auto entries = document.find("tasks");
    if (entries == document.end() || !entries->is_array()) return;
    std::map<std::string, const AnalyticsTask*> byId;
    // If two tasks share an id, the later one wins.
    for (const AnalyticsTask* task : tasks) byId[task->id] = task;
    bool changed = false;
    // The key holds the note, or is not there when there is none: an entry without notes reads as before.
    const auto keep = [&changed](nlohmann::ordered_json& entry, const char* key, nlohmann::ordered_json note, bool none) {
        const auto stored = entry.find(key);
        if (none) {
            if (stored == entry.end()) return;
            entry.erase(stored);
        } else {
            // An equal note does not count as a change, so a run that gives the same notes again
            // writes nothing.
            if (stored != entry.end() && *stored == note) return;
            // Adding a key can move the members of an ordered_json object, so `stored` must not be
            // used after this line.
            entry[key] = std::move(note);
        }
        changed = true;
    };
    for (auto& entry : *entries) {
        // Entries of another shape, without a text id or without a task in `tasks` are skipped and
        // go back into the row unchanged.
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string()) continue;
        const auto found = byId.find(id->get<std::string>());
        if (found == byId.end()) continue;
        const AnalyticsTask& task = *found->second;
        keep(entry, "conversionWarning", task.conversionWarning, task.conversionWarning.empty());
        keep(entry, "columnsReadPast", task.columnsReadPast, task.columnsReadPast.empty());
    }
    if (!changed) return;
    // A run is no edit of the flow: its time of change stays.
    manager.execute("UPDATE qxj_meta.flows SET flow_json = " + duckDbSqlStringLiteral(FlowDocument::serialize(document)) +
                    where);
}

}  // namespace fernhollow
