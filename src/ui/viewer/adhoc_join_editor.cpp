/*
 * Opens the join editor on a single task in memory, with two tables chosen by hand. create fills a
 * pick object with the table names, the starting pair and two callbacks, one that loads a table's
 * fields and one that receives the finished run. Pressing Run stores the values in run_ and then
 * emits runRequested, so a listener reads them through run().
 */
#include "ui/viewer/adhoc_join_editor.h"

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/table_viewer/view_tables_adhoc.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/join_table_manual_pick.h"
#include "ui/editors/task_details_dialog.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

AdhocJoinEditor::AdhocJoinEditor() : tasks_{ViewTablesAdhoc::joinEditorTask()} {}

AdhocJoinEditor* AdhocJoinEditor::create(const std::vector<std::string>& tables, const std::string& viewedTable,
                                         DatabaseWorker& worker, const std::string& dbPath, QWidget* context) {
    // Has no owner until the frame exists; from setParent on, deleting the frame deletes it too.
    auto* editor = new AdhocJoinEditor;
    auto pick = std::make_shared<JoinTableManualPick>();
    pick->tableNames = tables;
    std::tie(pick->leftTable, pick->rightTable) = ViewTablesAdhoc::initialJoinTables(tables, viewedTable);
    pick->leftId = ViewTablesAdhoc::kJoinLeftId;
    pick->rightId = ViewTablesAdhoc::kJoinRightId;
    // The editor guards its own lifetime; the worker's answer is dropped once the frame is gone.
    pick->loadFields = [editor, &worker, dbPath](const std::string& table, std::function<void(FieldList)> loaded,
                                                 std::function<void(const std::string&)> failed) {
        // The table name and the path are captured by value because the read may happen after this
        // function has returned. The worker is captured by reference and has to outlive the
        // editor.
        worker.postRead<FieldList>(
            [dbPath, table](DuckDbManager& db) { return ViewTablesAdhoc::describeTableFields(db, dbPath, table); },
            editor, std::move(loaded), [failed](const DatabaseError& error) { failed(error.message); });
    };
    // The signal carries no values, so they are kept here. Each run replaces the earlier one as a
    // whole.
    pick->onManualRun = [editor](const std::string& output, const std::string& config, const std::string& left,
                                 const std::string& right) { editor->run_ = {output, config, left, right}; };

    TaskDetailsRequest request;
    request.context = context;
    request.mode = AppMode::Fernhollow;
    request.projectDatabasePath = dbPath;
    // These point at members of the editor object, which is why it must live as long as the frame
    // that uses them.
    request.tasks = &editor->tasks_;
    request.connections = &editor->connections_;
    request.taskId = ViewTablesAdhoc::kJoinModelId;
    request.page = editor;
    request.database = &worker;
    request.viewTables = true;
    request.joinManualPick = pick;
    editor->frame_ = qobject_cast<EditorFrame*>(TaskDetailsDialogHandler::createTaskDetailsDialog(request));
    // Without an EditorFrame there is nothing to hang the object on, so it is deleted here and the
    // caller gets null.
    if (!editor->frame_) {
        delete editor;
        return nullptr;
    }
    // The opening is already the frame's child; the flow it points into goes after it.
    editor->setParent(editor->frame_);
    editor->frame_->setObjectName(QStringLiteral("adhocJoinDialog"));
    editor->frame_->setTitle(QStringLiteral("View Tables"));
    editor->frame_->setSizeCaps(900, 0.9);
    // The editor hands its run over, then "closes": that is the Run; the runner closes the frame.
    editor->frame_->setAcceptHandler([editor] { emit editor->runRequested(); });
    return editor;
}

}  // namespace fernhollow::ui
