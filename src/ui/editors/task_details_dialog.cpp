/*
 * Finds a task by its id, refreshes the flow's variables and opens the editor listed for the
 * task's type name. A TaskOpening is created for each request and passed to the opener, which
 * reads the task through it. Two kinds are held back outside the application's own mode with a
 * message on the page, and type names without a row fall through to the generic dialog. Callers
 * get null when nothing was opened.
 */
#include "ui/editors/task_details_dialog.h"

#include <map>

#include <QDialog>

#include "core/field_propagation/field_propagation_manager.h"
#include "ui/editors/editor_openers.h"

namespace fernhollow::ui {

namespace {

using Opener = QDialog* (*)(TaskOpening&);

// Display name -> opener. "Python" opens nothing; the two chart kinds only in the own mode.
const std::map<std::string, Opener>& openers() {
    static const std::map<std::string, Opener> table = {
        {"Open Table", &openOpenTableEditor},
        {"Import Data", &openImportDataEditor},
        {"Append", &openAppendEditor},
        {"Export to Excel", &openExportExcelEditor},
        {"Export to Delimited", &openExportDelimitedEditor},
        {"Export to PNG", &openExportPngEditor},
        {"Comments", &openCommentsEditor},
        {"Set Variable", &openSetVariableEditor},
        {"Do SCRIPT", &openDoScriptEditor},
        {"Extract Data", &openExtractDataEditor},
        {"Sort Data", &openSortDataEditor},
        {"Define Field", &openDefineFieldEditor},
        {"Summarize", &openSummarizeEditor},
        {"Duplicates", &openDuplicatesEditor},
        {"Count", &openCountEditor},
        {"Total", &openTotalEditor},
        {"Statistics", &openStatisticsEditor},
        {"Benford Analysis", &openBenfordAnalysisEditor},
        {"Crosstab", &openCrosstabEditor},
        {"Sample", &openSampleEditor},
        {"Running Totals", &openRunningTotalsEditor},
        {"Sequence", &openSequenceEditor},
        {"Join Table", &openJoinTableEditor},
        {"Unique", &openUniqueEditor},
        {"Unpivot", &openUnpivotEditor},
        {"Flatten File", &openFlattenFileEditor},
        {"Text to Columns", &openTextToColumnsEditor},
        {"Find and Replace", &openFindReplaceEditor},
        {"Cleanse Fields", &openCleanseFieldsEditor},
        {"Visualization", &openVisualizationEditor},
    };
    return table;
}

const std::map<std::string, std::string>& ownModeOnly() {
    static const std::map<std::string, std::string> kinds = {
        {"Export to PNG", "Export to PNG tasks are available in Fernhollow mode."},
        {"Visualization", "Visualization tasks are available in Fernhollow mode."},
    };
    return kinds;
}

}  // namespace

// Looks only at the table, not at the mode: "Visualization" gives true even where a request would
// end in the message. "Python" gives false, although it does not get the generic dialog either.
bool TaskDetailsDialogHandler::hasEditor(const std::string& typeName) {
    return openers().count(typeName) > 0;
}

QDialog* TaskDetailsDialogHandler::showTaskDetailsDialog(const TaskDetailsRequest& request) {
    QDialog* dialog = createTaskDetailsDialog(request);
    // open() returns at once with the dialog still on screen, so a caller can connect to its
    // finished signal.
    if (dialog) dialog->open();
    return dialog;
}

QDialog* TaskDetailsDialogHandler::createTaskDetailsDialog(const TaskDetailsRequest& request) {
    auto* opening = new TaskOpening(request);
    AnalyticsTask* task = opening->task();
    if (!task) {
        delete opening;
        return nullptr;
    }
    if (request.mode != AppMode::NotSelected) {
        // Runs before the opener, so the editor starts with current variables. The task pointer
        // found above is used again afterwards, so this call must not add or remove tasks in the
        // list.
        FieldPropagationManager::refreshTaskScalarVariables(*request.tasks, *request.connections,
                                                            request.mode == AppMode::ACL_Analytics);
    }
    const std::string type = task->type;
    QDialog* dialog = nullptr;
    // The order of these tests matters: both restricted kinds also have a row in the opener table,
    // so the mode has to be checked before the table is searched.
    if (type == "Python") {
        dialog = nullptr;
    } else if (auto restricted = ownModeOnly().find(type);
               restricted != ownModeOnly().end() && request.mode != AppMode::Fernhollow) {
        request.page->showMessage(restricted->second);
    } else if (auto row = openers().find(type); row != openers().end()) {
        dialog = row->second(*opening);
    } else if (type != "Visualization") {
        dialog = openGenericTaskDialog(*opening);
    }
    if (!dialog) {
        // Without a dialog nothing owns the opening, so it is deleted here. Otherwise
        // TaskOpening::setEditor() makes it a child of the dialog and it is deleted along with it.
        delete opening;
        return nullptr;
    }
    return dialog;
}

}  // namespace fernhollow::ui
