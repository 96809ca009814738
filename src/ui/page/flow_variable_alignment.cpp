/*
 * Re-reads the types of the scalar variables that tasks carry, in three stages. The flow's tasks
 * and connections are copied first, a read posted to the database worker refreshes those copies,
 * and the result callback writes the lists into the live model. Just pairs of task id and variable
 * list come back, so nothing else about a task is written. The early returns, the result callback
 * and the error callback all end in the same completion wrapper.
 */
#include "ui/page/flow_variable_alignment.h"

#include <string>
#include <utility>
#include <vector>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "core/variables/variable_propagation.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {

namespace {
using AlignedLists = std::vector<std::pair<std::string, std::vector<TaskScalarVariable>>>;

// Compares by position: the same names in another order count as different, while a change of type
// alone still counts as the same list.
bool sameVariableNames(const std::vector<TaskScalarVariable>& a, const std::vector<TaskScalarVariable>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].qualifiedName != b[i].qualifiedName) return false;
    }
    return true;
}
}  // namespace

void alignFlowVariablesWithProject(MainWindow& window, FlowModel& flow, std::function<void()> then) {
    const auto done = [then] {
        if (then) then();
    };
    const auto& state = window.pageState();
    if (state.mode() != AppMode::Fernhollow || !state.projectDbPath() || state.projectDbPath()->empty()) return done();
    if (flow.tasks().empty() || !window.databaseWorker().heldProject()) return done();
    std::vector<AnalyticsTask> tasks = flow.tasks();
    std::vector<TaskConnection> connections = flow.connections();
    const std::string path = *state.projectDbPath();
    // The job owns its copies and is mutable because the refresh rewrites the tasks in place. The
    // result callback holds the flow by reference, so the model has to live until that callback
    // has run.
    window.databaseWorker().postRead<AlignedLists>(
        [tasks = std::move(tasks), connections = std::move(connections), path](DuckDbManager& db) mutable {
            FieldPropagationManager::refreshTaskScalarVariablesAligned(
                tasks, connections, path,
                [&db](std::vector<AnalyticsTask>& all, const std::vector<TaskConnection>& links, const std::string& project) {
                    VariablePropagation::refreshAligned(all, links, project, db);
                });
            AlignedLists lists;
            lists.reserve(tasks.size());
            for (auto& task : tasks) lists.emplace_back(task.id, std::move(task.scalarVariables));
            return lists;
        },
        &window,
        [&flow, done](AlignedLists lists) {
            // Only the types change: a task whose variables were edited meanwhile keeps its list.
            for (const auto& [id, variables] : lists) {
                // Looked up again by id, since the task may have been removed while the read ran;
                // a null result skips that list.
                const AnalyticsTask* task = flow.task(id);
                if (task && sameVariableNames(task->scalarVariables, variables)) flow.setTaskScalarVariables(id, variables);
            }
            done();
        },
        [done](const DatabaseError&) { done(); });
}

}  // namespace fernhollow::ui
