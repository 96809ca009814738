/*
 * Decides what the live data pane shows for the previewed task, and how the canvas and the pane
 * share their height. The upstream table found by visualizationSource is meant to be passed to
 * resolve, which checks one condition after another, stops at the first that fails with a message,
 * and otherwise fills in a table or a chart with its viewer key. The split functions are
 * arithmetic on a box height: canvasHeight turns a ratio or a drag into a height, and ratioForDrag
 * turns a height back into a ratio. No state is kept between calls.
 */
#include "core/table_viewer/live_data_view_content.h"

#include <algorithm>

#include "core/models/live_data_view_settings.h"
#include "core/models/task_type.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_flow_task_config.h"

namespace fernhollow {

using config_text::trim;

namespace {

// Text of spaces alone counts as missing, so callers can chain fallbacks with a plain test; "
// sales " comes back as "sales".
std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text || trim(*text).empty()) return std::nullopt;
    return trim(*text);
}

// The stored id stays as written: a fresh id per rebuild would make every rebuild a new chart.
std::optional<VisualizationFlowTaskConfig> chartTaskConfig(const AnalyticsTask& task) {
    return VisualizationFlowTaskConfig::tryParse(task.inputData, VisualizationFlowTaskConfig::MissingId::keepEmpty);
}

// The body of a ready Visualization task: a message, or the chart on its source.
void resolveChart(LiveDataViewContent& content, const AnalyticsTask& task, AppMode mode,
                  const std::optional<std::string>& dbPath, const std::optional<std::string>& source) {
    if (mode != AppMode::Fernhollow) {
        content.message = "Visualization Live Data View is only available in Fernhollow mode.";
        return;
    }
    if (!dbPath || trim(*dbPath).empty()) {
        content.message = "No Fernhollow project is open.";
        return;
    }
    const auto config = chartTaskConfig(task);
    if (!config || trim(config->visualizationName).empty()) {
        content.message = "This Visualization task is not configured. Open the task editor to set it up.";
        return;
    }
    if (!config->config.hasRequiredFields()) {
        content.message = "This Visualization is missing required chart fields. Open the task editor to finish setup.";
        return;
    }
    if (!source) {
        content.message = "Connect this Visualization to an upstream table and run the flow.";
        return;
    }
    // The resolved source replaces the table named in the stored configuration, so an upstream
    // connection wins over what was saved with the chart.
    VisualizationConfigChanges table;
    table.sourceTable = *source;
    content.chart = config->config.copyWith(table);
    // A change of status, source or chart id changes the key and so starts a fresh chart. A rerun
    // that ends in the same status on the same source keeps the key.
    content.viewerKey =
        "live_viz_" + task.id + "_" + toString(task.status) + "_" + *source + "_" + config->visualizationId;
}

}  // namespace

LiveDataViewContent LiveDataViewContent::resolve(const AnalyticsTask* task, AppMode mode,
                                                 const std::optional<std::string>& dbPath, bool liveUpdate,
                                                 const std::optional<std::string>& visualizationSource,
                                                 const std::optional<std::string>& aclPath,
                                                 const std::optional<std::string>& flowId) {
    LiveDataViewContent content;
    content.title = task ? "Live Data View \u2014 " + task->name : "Live Data View";
    if (!task) {
        content.message = liveUpdate ? "Add a task to preview it, or right-click a task and choose Preview Live Data."
                                     : "Right-click a task and choose Preview Live Data to select a preview task.";
        return content;
    }
    // An Open Table task has its table looked up before the readiness test, because having one is
    // what makes it ready.
    const bool openTable = task->type == "Open Table";
    std::optional<std::string> table;
    if (openTable) {
        table = TaskDataViewerHandler::resolveOutputTableName(mode, *task, flowId);
        // A blank name is dropped here so that testing `table` below means a usable name.
        if (table && trim(*table).empty()) table.reset();
    }
    // An Open Table task needs no run once it names a table; other types must have completed. A
    // completed Open Table task without a table also passes, and ends at the "Could not determine"
    // message.
    const bool ready = task->status == TaskStatus::completed || (openTable && table);
    if (!ready) {
        content.message = openTable ? "Select a table in the Open Table task to preview its data."
                                    : "This task has not completed successfully. Run the task to view its data.";
        return content;
    }
    if (task->type == "Visualization") {
        std::optional<std::string> source = nonBlank(visualizationSource);
        if (!source) {
            if (const auto config = chartTaskConfig(*task)) source = nonBlank(config->config.sourceTable);
        }
        // Set before the chart is resolved, so the source is still named when resolveChart leaves
        // a message instead of a chart.
        if (source) content.subtitle = "Source: " + *source;
        resolveChart(content, *task, mode, dbPath, source);
        return content;
    }
    // Still unset here for types other than Open Table, and for a completed Open Table task whose
    // name was blank.
    if (!table) table = TaskDataViewerHandler::resolveOutputTableName(mode, *task, flowId);
    if (!table || trim(*table).empty()) {
        content.message = "Could not determine an output table for this task.";
        return content;
    }
    content.subtitle = "Table: " + *table;
    // Modes other than Fernhollow take the ACL path, which needs the ACL project and ignores
    // dbPath.
    if (mode != AppMode::Fernhollow) {
        if (!aclPath || trim(*aclPath).empty()) {
            content.message = "No ACL project is open.";
            return content;
        }
        content.table = table;
        content.aclProjectPath = aclPath;
        // The separate prefix keeps this key apart from the Fernhollow one, so the same task and
        // table in the other mode gets a fresh viewer.
        content.viewerKey = "live_data_acl_" + task->id + "_" + toString(task->status) + "_" + *table;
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

std::optional<std::string> LiveDataViewContent::visualizationSource(const AnalyticsTask& task,
                                                                    const std::vector<AnalyticsTask>& tasks,
                                                                    AppMode mode,
                                                                    const std::optional<std::string>& flowId) {
    if (!task.inputConnections.empty()) {
        const std::string& upstreamId = task.inputConnections.front();
        for (const AnalyticsTask& upstream : tasks) {
            // Only the first connection is followed. The upstream task's status is not looked at
            // here, so a name can come back before that task has run; resolve does its own check
            // on the chart task.
            if (upstream.id != upstreamId) continue;
            if (auto table = nonBlank(TaskDataViewerHandler::resolveOutputTableName(mode, upstream, flowId))) return table;
            if (auto table = nonBlank(upstream.outputTableName)) return table;
            if (upstream.type == "Open Table") {
                if (auto table = nonBlank(upstream.inputData)) return table;
            }
            // The task was found but names no table, so the search ends and the chart's own
            // configuration decides.
            break;
        }
    }
    if (const auto config = chartTaskConfig(task)) return nonBlank(config->config.sourceTable);
    return std::nullopt;
}

// A box lower than the handle gives 0 rather than a negative height: 4 - 6 becomes 0.
double LiveDataViewSplit::availableHeight(double boxHeight) { return std::max(0.0, boxHeight - kHandleHeight); }

// A drag in progress overrides the stored ratio. Either way the canvas keeps between 20% and 80%
// of the shared height: a box of 506 shares 500, so a drag to 480 gives 400 and one to 50 gives
// 100.
double LiveDataViewSplit::canvasHeight(double boxHeight, double splitRatio, std::optional<double> dragHeight) {
    const double h = availableHeight(boxHeight);
    const double wanted = dragHeight ? *dragHeight : LiveDataViewSettings::clampSplitRatio(splitRatio) * h;
    return std::clamp(wanted, 0.2 * h, 0.8 * h);
}

std::optional<double> LiveDataViewSplit::ratioForDrag(double boxHeight, double newCanvasHeight) {
    const double h = availableHeight(boxHeight);
    // Without this guard the division below would be by zero.
    if (h <= 0) return std::nullopt;
    return LiveDataViewSettings::clampSplitRatio(std::clamp(newCanvasHeight, 0.2 * h, 0.8 * h) / h);
}

}  // namespace fernhollow
