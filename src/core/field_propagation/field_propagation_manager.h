#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_propagation/flow_index.h"
#include "core/models/analytics_task.h"
#include "core/models/field_rules.h"

namespace fernhollow {

// The front of field propagation: one operation per occasion (a task edited, a connector moved,
// a two-input task's inputs changed or accepted, a flow loaded, the task variables to follow).
// Holds no state; works in place on the page's task and connector lists.
class FieldPropagationManager {
public:
    // Reads an Open Table task's fields from the project and stores them as its outputs; reports
    // its own failures.
    using OpenTableFieldLoader = std::function<void(AnalyticsTask&)>;
    // Gives an Import Data task without outputs its fields back from its stored import
    // configuration; true when it stored fields.
    using ImportDataOutputRestorer = std::function<bool(AnalyticsTask&)>;
    // The project-database variant of the variable refresh; may throw.
    using AlignedVariableRefresh =
        std::function<void(std::vector<AnalyticsTask>&, const std::vector<TaskConnection>&, const std::string&)>;

    FieldPropagationManager() = delete;

    // Re-derives every task's fields from the seed tasks, resynchronises each with its upstream
    // in execution order, drops stale comparisons, recomputes every status, refreshes variables.
    static void refreshAllTaskFields(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                                     bool aclMode = false);
    static void propagateFieldsToConnectedTasksRespectingModifiers(AnalyticsTask& task,
                                                                   std::vector<AnalyticsTask>& allTasks,
                                                                   const std::vector<TaskConnection>& connections);
    // Recomputes the task's outputs from its current inputs and configuration; the status is
    // left to the caller.
    static void applyFieldPropagationRules(AnalyticsTask& task);
    static void updateTaskFieldPropagationStatus(AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks);
    static void handleConnectionReconnection(AnalyticsTask& sourceTask, AnalyticsTask& targetTask,
                                             std::vector<AnalyticsTask>& allTasks,
                                             const std::vector<TaskConnection>& connections);
    static void reconcileJoinTableAfterConnectionChange(AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks,
                                                        const std::vector<TaskConnection>& connections);
    static void acceptJoinTableIncomingFieldChanges(AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks,
                                                    const std::vector<TaskConnection>& connections);
    // The restorer used when a caller of reconcileWorkflowFieldPropagation gives none. The
    // importers live above this folder, so the application sets theirs once at start.
    static void setDefaultImportDataOutputRestorer(ImportDataOutputRestorer restorer);
    // After a flow load or an undo restore: reloads Open Table fields, restores Import Data
    // outputs (with the default restorer when none is given), drops every held change, then runs
    // the full refresh. Failures pass to the caller.
    static void reconcileWorkflowFieldPropagation(std::vector<AnalyticsTask>& tasks,
                                                  const std::vector<TaskConnection>& connections,
                                                  const OpenTableFieldLoader& openTableFieldLoader,
                                                  const ImportDataOutputRestorer& importDataRestorer = {});
    // Never fail their caller.
    static void refreshTaskScalarVariables(std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections, bool aclMode = false);
    static void refreshTaskScalarVariablesAligned(std::vector<AnalyticsTask>& tasks,
                                                  const std::vector<TaskConnection>& connections,
                                                  const std::string& projectDatabasePath,
                                                  const AlignedVariableRefresh& alignedRefresh);

    // The field rules' kind of a display name: the one map (fieldRuleTaskTypeFromDisplayName)
    // that every path of field propagation and the canvas uses.
    static FieldRuleTaskType getTaskTypeFromString(std::string_view displayName);

    // Every task once, each after the tasks that feed it; a cycle does not loop.
    static std::vector<AnalyticsTask*> getTasksInExecutionOrder(std::vector<AnalyticsTask>& tasks);
    static void resyncTasksFromUpstreamOutputs(std::vector<AnalyticsTask>& tasks, const FlowIndex& index);
    static void syncPrimaryInputFromFirstSource(AnalyticsTask& task, const FlowIndex& index);
    static void rebuildAppendInputFieldLists(AnalyticsTask& task, const FlowIndex& index);
    static void clearStaleJoinComparisonFields(AnalyticsTask& task, const FlowIndex& index);
    // Find and Replace: resolves its find and replace ports against the live connectors.
    static void syncFindReplacePortsAfterConnectionChange(AnalyticsTask& task);
};

}  // namespace fernhollow
