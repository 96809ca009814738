/*
 * Connects the main page and the flow canvas to the tour. The first two functions only read the
 * tour's state to decide whether an action runs normally, uses the sample or is held back. The
 * task check looks at a task in the flow model and, when it is ready, calls the matching hook,
 * which itself ignores reports for a step the tour is not on.
 */
#include "core/tour/ftx_routes.h"

#include <algorithm>
#include <array>

#include "core/flow_canvas/flow_model.h"
#include "core/models/sort_order_config.h"

namespace fernhollow::FtxRoutes {

AddTable addTable(const FtxController& tour, bool ownMode) {
    if (!ownMode) return AddTable::normal;
    // Tested before the gate and without regard to success, so the sample import stays in place
    // until the tour leaves the first step.
    if (tour.active() && tour.currentStep() == FtxStepId::importData) return AddTable::sampleImport;
    if (tour.active() && !tour.stepSucceeded() && !tour.allowsAddTableOnly()) return AddTable::gate;
    return AddTable::normal;
}

bool gatesNewFlow(const FtxController& tour) {
    return tour.active() && !tour.stepSucceeded() && !tour.allowsNewFlow();
}

namespace {

bool hasTable(const FlowModel&, const AnalyticsTask& task) {
    // A name made only of spaces and tabs counts as no table.
    return task.inputData.find_first_not_of(" \t") != std::string::npos;
}
bool always(const FlowModel&, const AnalyticsTask&) { return true; }
bool isConnected(const FlowModel& model, const AnalyticsTask& task) {
    // A connection counts only if its source id still finds a task in the model.
    return std::any_of(task.inputConnections.begin(), task.inputConnections.end(),
                       [&](const std::string& sourceId) { return model.task(sourceId) != nullptr; });
}
bool isReadySort(const FlowModel& model, const AnalyticsTask& task) { return isConnectedConfiguredSort(model, task.id); }

}  // namespace

void notifyTaskReady(FtxController& tour, const FlowModel& model, const std::string& taskId) {
    struct Row {
        const char* type;
        bool (*ready)(const FlowModel&, const AnalyticsTask&);
        void (FtxController::*hook)();
    };
    // The type texts must equal the tasks' type names exactly; a task of another type reports
    // nothing. A new row needs a hook without parameters.
    static constexpr std::array<Row, 4> kHooks{{
        {"Open Table", &hasTable, &FtxController::onOpenTablePlacedOnFlow},
        {"Extract Data", &always, &FtxController::onExtractTaskAdded},
        {"Sort Data", &isReadySort, &FtxController::onSortTaskAdded},
        {"Export to Excel", &isConnected, &FtxController::onExportExcelTaskAdded},
    }};
    const AnalyticsTask* task = model.task(taskId);
    if (!task) return;
    for (const auto& row : kHooks) {
        // Each type has one row, so at most one hook is called per notification.
        if (task->type == row.type && row.ready(model, *task)) return (tour.*row.hook)();
    }
}

bool isConnectedConfiguredSort(const FlowModel& model, const std::string& taskId) {
    const AnalyticsTask* sort = model.task(taskId);
    if (!sort || sort->type != "Sort Data") return false;
    // One Extract Data source is enough, whatever else feeds the sort.
    const bool fedByExtract = std::any_of(sort->inputConnections.begin(), sort->inputConnections.end(),
                                          [&](const std::string& sourceId) {
                                              const AnalyticsTask* source = model.task(sourceId);
                                              return source && source->type == "Extract Data";
                                          });
    const auto entries = parseSortOrderConfig(sort->inputData);
    const bool configured =
        std::any_of(entries.begin(), entries.end(), [](const SortOrderEntry& entry) { return !entry.field.empty(); });
    return fedByExtract && configured;
}

}  // namespace fernhollow::FtxRoutes
