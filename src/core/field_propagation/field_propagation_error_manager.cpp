/*
 * Finds the tasks whose status is kStatusNeedsAttention, words a reason for each and runs the
 * clearing. The count and reasons feed a prompt, a callback supplied by the caller asks the user,
 * and clearAllFieldPropagationErrors then reconciles the tasks in place. Afterwards it reads the
 * statuses again, so report and message follow from the result, not from the attempt. Nothing is
 * stored between calls, and the view, message, dialog and completion callbacks may be empty.
 */
#include "core/field_propagation/field_propagation_error_manager.h"

#include <exception>

#include "core/field_propagation/propagation_diagnostics.h"

namespace fernhollow {

namespace {

// Without a callback the view counts as shown, so a caller that has no view can still run the
// clearing.
bool viewShown(const FieldPropagationErrorManager::ClearingContext& context) {
    return !context.isViewShown || context.isViewShown();
}

// The view is asked again before every message, because it may have gone away while the reconcile
// ran.
void show(const FieldPropagationErrorManager::ClearingContext& context, MessageBar bar) {
    if (context.showMessage && viewShown(context)) context.showMessage(bar);
}

// With a limit of 5, seven names give the first five followed by ", …", while exactly five give no
// ellipsis.
std::string joinNames(const std::vector<std::string>& names, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > limit) text += ", …";
    return text;
}

// Compares by position and looks at names only. A change of type or decimals alone passes as equal
// and ends in the general reason at the end of attentionReason.
bool sameFieldNames(const FieldList& a, const FieldList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name) return false;
    }
    return true;
}

// The returned pointer refers into the vector, so it holds only while the vector is not resized;
// null means that no task has this id.
const AnalyticsTask* taskWithId(const std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (const auto& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

// The first thing found wrong with a task's fields, upstream first.
std::string attentionReason(const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks) {
    // The order of the checks decides the wording, since the first match returns. Changes already
    // held for approval come before any look at the inputs.
    if (!task.pendingIncomingFields.empty()) return "changed fields from upstream wait to be applied in its settings";
    for (std::size_t i = 0; i < task.inputConnections.size(); ++i) {
        const AnalyticsTask* upstream = taskWithId(tasks, task.inputConnections[i]);
        if (!upstream) return "its input " + task.inputConnections[i] + " is not on the canvas";
        const FieldList given = upstream->getOutputFields();
        if (given.empty()) return "no fields reach it from " + upstream->name + " (" + upstream->type + ")";
        // A task may hold fewer lists than it has connections. With two connections and one list,
        // the second input is compared with an empty list and, as given is not empty here, is
        // reported as changed.
        const FieldList held = i < task.inputFieldLists.size() ? task.inputFieldLists[i] : FieldList{};
        if (!sameFieldNames(given, held)) return "the fields from " + upstream->name + " changed since it was set up";
    }
    if (task.inputConnections.empty() && !task.hasOutputFields()) return "it has no input: connect a table to it";
    // Reached only when the names held for every input match, so the inputs are ruled out as the
    // cause and the settings remain.
    if (!task.hasOutputFields()) return "its output fields could not be worked out: check its settings";
    return "its fields are out of step with its inputs";
}

}  // namespace

std::vector<FieldErrorItem> FieldPropagationErrorManager::fieldErrors(const std::vector<AnalyticsTask>& tasks) {
    std::vector<FieldErrorItem> items;
    for (const auto& task : tasks) {
        // Uses the same status test as the count and the name list below; all three have to stay
        // alike for the prompt and the report to agree.
        if (task.fieldPropagationStatus != kStatusNeedsAttention) continue;
        items.push_back({task.id, task.name, attentionReason(task, tasks)});
    }
    return items;
}

int FieldPropagationErrorManager::getFieldPropagationErrorCount(const std::vector<AnalyticsTask>& tasks) {
    int count = 0;
    for (const auto& task : tasks) {
        if (task.fieldPropagationStatus == kStatusNeedsAttention) ++count;
    }
    return count;
}

bool FieldPropagationErrorManager::hasFieldPropagationErrors(const std::vector<AnalyticsTask>& tasks) {
    return getFieldPropagationErrorCount(tasks) > 0;
}

std::vector<std::string> FieldPropagationErrorManager::tasksNeedingAttention(const std::vector<AnalyticsTask>& tasks) {
    std::vector<std::string> names;
    for (const auto& task : tasks) {
        if (task.fieldPropagationStatus == kStatusNeedsAttention) names.push_back(task.name);
    }
    return names;
}

// Only a count of exactly 1 takes the singular, so 0 reads "0 tasks."
ClearFieldErrorsPrompt FieldPropagationErrorManager::clearFieldErrorsPrompt(int errorCount) {
    ClearFieldErrorsPrompt prompt;
    prompt.title = "Clear Field Propagation Errors";
    prompt.countLine = "This will clear field propagation errors for " + std::to_string(errorCount) +
                       (errorCount == 1 ? " task." : " tasks.");
    prompt.heading = "This action will:";
    prompt.actions = {"• Re-run field propagation for all tasks", "• Update input/output field mappings",
                      "• Set all tasks to \"Complete\" status"};
    prompt.note = "This is the same process that runs when you load a workflow from disk.";
    prompt.cancelLabel = "Cancel";
    prompt.confirmLabel = "Clear All Errors";
    return prompt;
}

// The count line and the listed errors come from the same tasks and the same test, so the number
// announced equals the number of lines listed.
ClearFieldErrorsPrompt FieldPropagationErrorManager::clearFieldErrorsPrompt(const std::vector<AnalyticsTask>& tasks) {
    ClearFieldErrorsPrompt prompt = clearFieldErrorsPrompt(getFieldPropagationErrorCount(tasks));
    prompt.errorsHeading = "Tasks that need attention:";
    for (const auto& item : fieldErrors(tasks)) prompt.errors.push_back(item.taskName + ": " + item.reason);
    return prompt;
}

// A missing dialog counts as a refusal, so nothing is cleared without an explicit yes.
bool FieldPropagationErrorManager::showClearFieldErrorsDialog(const ConfirmDialog& confirm, int errorCount) {
    if (errorCount <= 0 || !confirm) return false;
    return confirm(clearFieldErrorsPrompt(errorCount));
}

FieldErrorClearingReport FieldPropagationErrorManager::clearAllFieldPropagationErrors(
    const ClearingContext& context, std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
    const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader, const std::function<void()>& onCompleted,
    const FieldPropagationManager::ImportDataOutputRestorer& importDataRestorer) {
    FieldErrorClearingReport report;
    // Returns before any task is touched; reconciled stays false, and so allCleared() is false
    // even though both counts are 0.
    if (!viewShown(context)) return report;
    // Has to be taken before the reconcile, which overwrites the statuses it counts.
    report.errorsBefore = getFieldPropagationErrorCount(tasks);
    try {
        show(context, {"Clearing field propagation errors...", MessageBarKind::info, 2});
        FieldPropagationManager::reconcileWorkflowFieldPropagation(tasks, connections, openTableFieldLoader,
                                                                   importDataRestorer);
        // Set only once the reconcile has returned. refreshAllTaskFields rethrows its errors, so a
        // failed run reaches the handler below with this still false.
        report.reconciled = true;
        report.tasksStillNeedingAttention = tasksNeedingAttention(tasks);
        report.errorsAfter = static_cast<int>(report.tasksStillNeedingAttention.size());
        PropagationDiagnostics::print("Field propagation reconcile completed successfully.");
        if (onCompleted) onCompleted();
        // The reconcile cannot mend every task (an unconfigured task, a missing table): say so
        // instead of announcing a success that did not happen.
        if (report.errorsAfter == 0) {
            show(context, {"Successfully cleared field propagation errors", MessageBarKind::success, 4});
        } else {
            const int n = report.errorsAfter;
            show(context, {"Field propagation re-run, but " + std::to_string(n) + (n == 1 ? " task still needs" : " tasks still need") +
                               " attention: " + joinNames(report.tasksStillNeedingAttention, 5),
                           MessageBarKind::warning, 4});
        }
    } catch (const std::exception& error) {
        report.error = error.what();
        // A reconcile that broke off may already have changed some statuses, so they are read
        // afresh instead of reusing the count from before.
        report.tasksStillNeedingAttention = tasksNeedingAttention(tasks);
        report.errorsAfter = static_cast<int>(report.tasksStillNeedingAttention.size());
        PropagationDiagnostics::print(std::string("Error clearing field propagation errors: ") + error.what());
        show(context, {std::string("Error clearing field propagation errors: ") + error.what(), MessageBarKind::error, 4});
    }
    return report;
}

}  // namespace fernhollow
