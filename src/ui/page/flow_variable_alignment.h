#pragma once

#include <functional>

namespace fernhollow {
class FlowModel;
}

namespace fernhollow::ui {

class MainWindow;

// After ad-hoc SQL or a Set Variable save in the own mode: the types of the Set Variable values
// that tasks pass downstream are read again from the project, whose script may have changed them.
// The probes run on the database worker over a copy of the flow; the lists then go to the canvas
// tasks still there. Outside the own mode, or with no project open, nothing happens. `then` runs
// once the lists are in (or at once when nothing is read; also after a failed read).
void alignFlowVariablesWithProject(MainWindow& window, FlowModel& flow, std::function<void()> then = {});

}  // namespace fernhollow::ui
