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
// The hook of the step that task `taskId` completes, called when the task is placed, edited or
// connected, once it is what its step asks for: an Open Table with a table, an Extract Data, a
// Sort Data fed by Extract Data with a field to sort by, an Export to Excel connected after a
// task. A tile that merely lands on the canvas completes only the Extract step.
void notifyTaskReady(FtxController& tour, const FlowModel& model, const std::string& taskId);
// True when `taskId` is a Sort Data task fed by an Extract Data task and given a field to sort
// by: only then has the sort step been done, not when the tile merely lands on the canvas.
bool isConnectedConfiguredSort(const FlowModel& model, const std::string& taskId);

}  // namespace FtxRoutes
}  // namespace fernhollow
