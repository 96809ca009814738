#include "core/table_viewer/live_data_view_content.h"

#include <algorithm>

#include "core/models/live_data_view_settings.h"
#include "core/models/task_type.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using config_text::trim;

LiveDataViewContent LiveDataViewContent::resolve(const AnalyticsTask* task, AppMode mode,
                                                 const std::optional<std::string>& dbPath, bool liveUpdate) {
    LiveDataViewContent content;
    content.title = task ? "Live Data View \u2014 " + task->name : "Live Data View";
    if (!task) {
        content.message = liveUpdate ? "Add a task to preview it, or right-click a task and choose Preview Live Data."
                                     : "Right-click a task and choose Preview Live Data to select a preview task.";
        return content;
    }
    const bool openTable = task->type == "Open Table";
    std::optional<std::string> table;
    if (openTable) {
        table = TaskDataViewerHandler::resolveOutputTableName(mode, *task);
        if (table && trim(*table).empty()) table.reset();
    }
    const bool ready = task->status == TaskStatus::completed || (openTable && table);
    if (!ready) {
        content.message = openTable ? "Select a table in the Open Table task to preview its data."
                                    : "This task has not completed successfully. Run the task to view its data.";
        return content;
    }
    if (task->type == "Visualization") {
        content.message = "Visualization Live Data View is not available yet: open the chart from the sidebar.";
        return content;
    }
    if (!table) table = TaskDataViewerHandler::resolveOutputTableName(mode, *task);
    if (!table || trim(*table).empty()) {
        content.message = "Could not determine an output table for this task.";
        return content;
    }
    content.subtitle = "Table: " + *table;
    if (mode != AppMode::Fernhollow) {
        content.message = "The live data view of ACL tables is not available yet.";
        return content;
    }
    if (!dbPath || dbPath->empty()) {
        content.message = "No Fernhollow project is open.";
        return content;
    }
    content.table = table;
    content.viewerKey = "live_data_" + task->id + "_" + toString(task->status) + "_" + *table;
    return content;
}

double LiveDataViewSplit::availableHeight(double boxHeight) { return std::max(0.0, boxHeight - kHandleHeight); }

double LiveDataViewSplit::canvasHeight(double boxHeight, double splitRatio, std::optional<double> dragHeight) {
    const double h = availableHeight(boxHeight);
    const double wanted = dragHeight ? *dragHeight : LiveDataViewSettings::clampSplitRatio(splitRatio) * h;
    return std::clamp(wanted, 0.2 * h, 0.8 * h);
}

std::optional<double> LiveDataViewSplit::ratioForDrag(double boxHeight, double newCanvasHeight) {
    const double h = availableHeight(boxHeight);
    if (h <= 0) return std::nullopt;
    return LiveDataViewSettings::clampSplitRatio(std::clamp(newCanvasHeight, 0.2 * h, 0.8 * h) / h);
}

}  // namespace fernhollow
