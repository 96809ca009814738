#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"
#include "core/visualization/visualization_config.h"

namespace fernhollow {

// What the live data pane below the canvas shows for the previewed task: its title and subtitle, and
// a message, the table to open in the embedded viewer, or the chart of a Visualization task.
struct LiveDataViewContent {
    std::string title;
    std::string subtitle;
    std::optional<std::string> message;       // centred in the pane instead of a table or chart
    std::optional<std::string> table;         // the table for the embedded viewer
    std::optional<VisualizationConfig> chart; // a Visualization task's chart, reading its source
    std::string viewerKey;                    // a new key means a fresh viewer or chart
    std::optional<std::string> aclProjectPath; // ACL mode: the project whose data file `table` is

    // `visualizationSource` is the page's answer for a Visualization task (its upstream table);
    // the task's own chart configuration names the table when that is blank.
    static LiveDataViewContent resolve(const AnalyticsTask* task, AppMode mode, const std::optional<std::string>& dbPath,
                                       bool liveUpdate,
                                       const std::optional<std::string>& visualizationSource = std::nullopt,
                                       const std::optional<std::string>& aclPath = std::nullopt,
                                       const std::optional<std::string>& flowId = std::nullopt);

    // The table a Visualization task draws from: the output table of the task on its first input
    // (as the viewer finds it, else its output table name, else an Open Table task's table), else
    // the source table of its chart configuration; none when all are blank.
    static std::optional<std::string> visualizationSource(const AnalyticsTask& task,
                                                          const std::vector<AnalyticsTask>& tasks, AppMode mode,
                                                          const std::optional<std::string>& flowId = std::nullopt);
};

// The split of canvas and pane: the canvas's height for a box height (the handle is 6 high).
class LiveDataViewSplit {
public:
    static constexpr double kHandleHeight = 6.0;
    static double availableHeight(double boxHeight);
    static double canvasHeight(double boxHeight, double splitRatio, std::optional<double> dragHeight);
    // The ratio a drag to this canvas height reports; none while there is no height to share.
    static std::optional<double> ratioForDrag(double boxHeight, double newCanvasHeight);
};

}  // namespace fernhollow
