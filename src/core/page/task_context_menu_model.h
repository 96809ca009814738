#pragma once

#include <string>
#include <vector>

#include "core/field_propagation/field_propagation_error_manager.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// One entry of a task's context menu, fixed when the menu opens.
struct TaskMenuEntry {
    enum class Tone { normal, positive, muted, danger };

    std::string action;  // "run_from_here", "edit", "view_data", ...
    std::string label;
    std::string icon;  // Material Icons glyph name, empty for none
    bool enabled = true;
    std::string tooltip;
    Tone iconTone = Tone::normal;
    Tone labelTone = Tone::normal;
};

// What the page offers the menu for one task.
struct TaskMenuOffer {
    bool runFromHereOffered = false;  // own mode, flow view
    bool canRunFromHere = false;
    bool viewResultsAvailable = false;  // a Benford results viewer is bound
};

// The entries of the task context menu, by the task's kind and state. Builds no widget.
class TaskContextMenuModel {
public:
    TaskContextMenuModel() = delete;

    static std::vector<TaskMenuEntry> entries(const AnalyticsTask& task, const TaskMenuOffer& offer);
    // Open Table, a completed task, or an Import Data task whose import is configured.
    static bool canViewData(const AnalyticsTask& task);
    // "Are you sure you want to delete "<name>"?"
    static std::string deleteQuestion(const AnalyticsTask& task);
};

// Flips a task's disabled flag: a task that becomes disabled is reset to not processed. The
// message says how many tasks the flow's disable state now blocks.
class TaskDisableToggle {
public:
    TaskDisableToggle() = delete;

    static MessageBar toggle(AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks,
                             const std::vector<TaskConnection>& connectors);
};

}  // namespace fernhollow
