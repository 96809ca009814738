#include "core/tour/ftx_routes.h"

#include <algorithm>
#include <array>

#include "core/flow_canvas/flow_model.h"
#include "core/models/sort_order_config.h"

namespace fernhollow::FtxRoutes {

AddTable addTable(const FtxController& tour, bool ownMode) {
    if (!ownMode) return AddTable::normal;
    if (tour.active() && tour.currentStep() == FtxStepId::importData) return AddTable::sampleImport;
    if (tour.active() && !tour.stepSucceeded() && !tour.allowsAddTableOnly()) return AddTable::gate;
    return AddTable::normal;
}

bool gatesNewFlow(const FtxController& tour) {
    return tour.active() && !tour.stepSucceeded() && !tour.allowsNewFlow();
}

void notifyTaskAdded(FtxController& tour, const std::string& taskType) {
    struct Row {
        const char* type;
        void (FtxController::*hook)();
    };
    static constexpr std::array<Row, 3> kHooks{{
        {"Open Table", &FtxController::onOpenTablePlacedOnFlow},
        {"Extract Data", &FtxController::onExtractTaskAdded},
        {"Export to Excel", &FtxController::onExportExcelTaskAdded},
    }};
    for (const auto& row : kHooks) {
        if (taskType == row.type) return (tour.*row.hook)();
    }
}

bool isConnectedConfiguredSort(const FlowModel& model, const std::string& taskId) {
    const AnalyticsTask* sort = model.task(taskId);
    if (!sort || sort->type != "Sort Data") return false;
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
