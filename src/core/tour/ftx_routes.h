#pragma once

#include <string>

#include "core/tour/ftx_controller.h"

namespace fernhollow {

class FlowModel;

// Where the main page's actions go while a tour runs: Add Table takes the sample file during the
// first step, and Add Table and New Flow are held back while the tour waits for something else.
namespace FtxRoutes {

enum class AddTable { normal, sampleImport, gate };
AddTable addTable(const FtxController& tour, bool ownMode);
// True: show the gate message instead of starting a new flow.
bool gatesNewFlow(const FtxController& tour);
// The hook for a task of display type `taskType` just placed on the canvas (none for most kinds).
void notifyTaskAdded(FtxController& tour, const std::string& taskType);
// True when `taskId` is a Sort Data task fed by an Extract Data task and given a field to sort
// by: only then has the sort step been done, not when the tile merely lands on the canvas.
bool isConnectedConfiguredSort(const FlowModel& model, const std::string& taskId);

}  // namespace FtxRoutes
}  // namespace fernhollow
