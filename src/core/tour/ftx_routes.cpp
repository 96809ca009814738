#include "core/tour/ftx_routes.h"

#include <array>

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
    static constexpr std::array<Row, 4> kHooks{{
        {"Open Table", &FtxController::onOpenTablePlacedOnFlow},
        {"Extract Data", &FtxController::onExtractTaskAdded},
        {"Sort Data", &FtxController::onSortTaskAdded},
        {"Export to Excel", &FtxController::onExportExcelTaskAdded},
    }};
    for (const auto& row : kHooks) {
        if (taskType == row.type) return (tour.*row.hook)();
    }
}

}  // namespace fernhollow::FtxRoutes
