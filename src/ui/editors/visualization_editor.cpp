// The Visualization task's editor: the visualization editor in flow-task mode over the task's
// upstream table. The chart lives in the task's configuration text; nothing is stored in the
// project's visualizations.
#include <QDialog>

#include "core/utils/config_text.h"
#include "core/visualization/visualization_flow_task_config.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/task_opening.h"
#include "ui/worker/database_worker.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/visualization/visualization_editor_queries.h"

namespace fernhollow::ui {

namespace {

// The first upstream task, when it stands in the flow.
const AnalyticsTask* upstreamTask(TaskOpening& opening) {
    // Only the first input connection counts. The result is null when the task has no input or
    // when that id matches none of the flow's tasks, so the caller tests it before reading a
    // status.
    const AnalyticsTask& task = opening.taskRef();
    if (task.inputConnections.empty()) return nullptr;
    for (const AnalyticsTask& up : opening.tasks())
        if (up.id == task.inputConnections.front()) return &up;
    return nullptr;
}

}  // namespace

// Gives no editor without a database. Otherwise it fills the dialog's arguments from the task,
// registers the dialog with the opening and, last, may post a check for outdated data. The save
// callback holds the opening by reference, so the opening must live as long as the dialog can
// report a record.
QDialog* openVisualizationEditor(TaskOpening& opening) {
    if (!opening.database()) return nullptr;
    AnalyticsTask& task = opening.taskRef();
    const std::string source = config_text::trim(opening.upstreamSourceTable().value_or(""));
    const auto parsed = VisualizationFlowTaskConfig::tryParse(task.inputData);

    VisualizationDialogArgs args;
    args.dbPath = opening.ownModeDatabasePath().value_or("");
    // Configuration text that does not parse leaves the record unset, and the name then falls back
    // to the task's own, as it does for a blank stored name.
    if (parsed) args.existingRecord = parsed->toRecord(source, source);
    args.initialName = parsed && !config_text::isBlank(parsed->visualizationName) ? parsed->visualizationName : task.name;
    args.expectedFields = opening.primaryInputFields();
    const EditorActions actions = opening.actions(DeleteKind::confirm, true);
    args.onDelete = actions.onDelete;
    args.onUpdateFieldFlow = actions.onUpdateFieldFlow;
    args.showUpdateFieldFlow = actions.showUpdateFieldFlowButton;
    // The placeholder is only a display name; the id below stays empty when there is no upstream
    // table.
    args.initialSourceTable = source.empty() ? std::string("(upstream table)") : source;
    args.initialSourceTableId = source;

    // Copied out for the callback, which runs after this function has returned. Reusing it there
    // keeps the chart's id the same from one save to the next; a first save takes the record's id.
    const std::string storedId = parsed ? parsed->visualizationId : std::string();
    QDialog* dialog = createVisualizationTaskDialog(
        opening.context(), *opening.database(), args,
        [&opening, storedId, source](std::optional<VisualizationRecord> record) {
            if (!record || !opening.task()) return;
            VisualizationFlowTaskConfig config;
            config.version = 1;
            config.visualizationId = storedId.empty() ? record->visualizationId : storedId;
            config.visualizationName = record->name;
            // The source table read at opening replaces the one in the record.
            config.config = record->toConfig().copyWith({.sourceTable = source});
            const std::string name = record->name;
            const std::string text = config.toInputData();
            opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveConfig(current, name, text); });
        });
    opening.setEditor(dialog);

    // "Data is outdated": the upstream table exists but its task has not completed.
    const AnalyticsTask* up = upstreamTask(opening);
    const bool upstreamIncomplete = up && up->status != TaskStatus::completed;
    if (upstreamIncomplete && !source.empty() && !args.dbPath.empty()) {
        auto* editor = dialog->findChild<CreateVisualizationDialog*>();
        const std::string path = args.dbPath;
        opening.database()->postRead<bool>(
            [path, source](DuckDbManager& db) { return viz_queries::tableExists(db, path, source); }, editor,
            [editor](bool exists) { editor->setDataOutdated(exists); });
    }
    return dialog;
}

}  // namespace fernhollow::ui
