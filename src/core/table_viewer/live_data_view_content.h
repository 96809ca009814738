#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

// What the live data pane below the canvas shows for the previewed task: its title and subtitle, and
// either a message or the table to open in the embedded viewer. Charts of Visualization tasks come
// with the charts work; until then such a task gets a message.
struct LiveDataViewContent {
    std::string title;
    std::string subtitle;
    std::optional<std::string> message;  // centred in the pane instead of a table
    std::optional<std::string> table;    // the table for the embedded viewer
    std::string viewerKey;               // a new key means a fresh viewer

    static LiveDataViewContent resolve(const AnalyticsTask* task, AppMode mode, const std::optional<std::string>& dbPath,
                                       bool liveUpdate);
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
