/*
 * Decides what a task's context menu holds and carries out its disable switch. The entries are
 * built in menu order from the task's type and state plus what the page offers, with canViewData
 * deciding whether View Data can be chosen. An entry that applies but can't be used yet stays in
 * the list, disabled and with a tooltip, while one that doesn't apply is left out. Only the toggle
 * changes anything: it edits the task in place and returns the message to show.
 */
#include "core/page/task_context_menu_model.h"

#include "core/sql_executor/task_disable_state.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

bool TaskContextMenuModel::canViewData(const AnalyticsTask& task) {
    if (task.type == "Open Table" || task.status == TaskStatus::completed) return true;
    // A stale task's table of an earlier run is there to look at; an export's is a file.
    if (task.staleRun && task.type.rfind("Export", 0) != 0) return true;
    // Its table went with the session: View Data says how to make it again.
    if (task.outputNotKept) return true;
    // An import can be viewed before it has run, as long as it has a source: a non-blank print
    // report, or input data other than the PRINT_REPORT marker. With inputData "PRINT_REPORT" and
    // a blank printReportJson the answer is false, since the marker alone configures nothing.
    if (task.type != "Import Data") return false;
    const bool printReport = !gentext::trim(task.printReportJson.value_or("")).empty();
    return printReport || (!task.inputData.empty() && task.inputData != "PRINT_REPORT");
}

std::string TaskContextMenuModel::deleteQuestion(const AnalyticsTask& task) {
    return "Are you sure you want to delete \"" + task.name + "\"?";
}

namespace {

TaskMenuEntry entry(std::string action, std::string label, std::string icon, bool enabled = true) {
    TaskMenuEntry made;
    made.action = std::move(action);
    made.label = std::move(label);
    made.icon = std::move(icon);
    made.enabled = enabled;
    return made;
}

}  // namespace

std::vector<TaskMenuEntry> TaskContextMenuModel::entries(const AnalyticsTask& task, const TaskMenuOffer& offer) {
    using Tone = TaskMenuEntry::Tone;
    const bool completed = task.status == TaskStatus::completed;
    std::vector<TaskMenuEntry> entries;
    if (offer.runFromHereOffered) {
        TaskMenuEntry run = entry("run_from_here", "Run from here", "play_arrow", offer.canRunFromHere);
        if (run.enabled) {
            run.iconTone = Tone::positive;
        } else {
            run.tooltip = "All input tasks must be completed (green)";
            run.iconTone = run.labelTone = Tone::muted;
        }
        entries.push_back(run);
    }
    entries.push_back(entry("edit", "Edit Task", "edit"));
    // A chart writes no table: there is no data of its own to view.
    if (task.type != "Visualization") {
        TaskMenuEntry view = entry("view_data", "View Data", "table_chart", canViewData(task));
        if (!view.enabled) {
            view.tooltip =
                task.type == "Import Data" ? "Configure import settings first" : "Task must be completed to view data";
            view.iconTone = view.labelTone = Tone::muted;
        }
        entries.push_back(view);
    }
    // Stays enabled whatever the status; for a task that is not completed only the icon is muted.
    TaskMenuEntry live = entry("preview_live_data", "Preview Live Data", "visibility");
    if (!completed) live.iconTone = Tone::muted;
    entries.push_back(live);
    if (task.type == "Benford Analysis") {
        // Stricter than View Data: the leftover table of an earlier run is not enough here, the
        // status itself must be completed.
        TaskMenuEntry results = entry("view_results", "View Results", "bar_chart", completed && offer.viewResultsAvailable);
        if (!results.enabled) {
            results.tooltip = "Task must be completed to view Benford results";
            results.iconTone = results.labelTone = Tone::muted;
        }
        entries.push_back(results);
    }
    entries.push_back(entry("properties", "Properties", "info_outline"));
    // Both branches use the same action, so the direction of the switch comes from the task's
    // flag, not from the action string.
    if (task.isDisabled) {
        TaskMenuEntry enable = entry("toggle_disabled", "Enable task", "toggle_on");
        enable.iconTone = Tone::positive;
        entries.push_back(enable);
    } else {
        entries.push_back(entry("toggle_disabled", "Disable task", "toggle_off"));
    }
    entries.push_back(entry("duplicate", "Duplicate", "content_copy"));
    TaskMenuEntry remove = entry("delete", "Delete", "delete");
    remove.iconTone = remove.labelTone = Tone::danger;
    entries.push_back(remove);
    return entries;
}

MessageBar TaskDisableToggle::toggle(AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks,
                                     const std::vector<TaskConnection>& connectors) {
    // Flipped before the blocked tasks are computed below, as that count must reflect the new
    // flag. For this, task has to be an element of tasks, not a separate copy.
    task.isDisabled = !task.isDisabled;
    // Enabling leaves the status alone, so a task switched off and on again stays not processed.
    if (task.isDisabled) task.status = TaskStatus::notProcessed;
    const std::string quoted = "\"" + task.name + "\"";
    if (!task.isDisabled) return MessageBar{quoted + " enabled", MessageBarKind::success, 4};
    const auto blocked = TaskDisableState::compute(tasks, connectors).blockedIds().size();
    if (blocked > 0) {
        return MessageBar{quoted + " disabled — " + std::to_string(blocked) + " downstream task(s) will not run",
                          MessageBarKind::warning, 4};
    }
    return MessageBar{quoted + " disabled — it will not run", MessageBarKind::warning, 4};
}

}  // namespace fernhollow
