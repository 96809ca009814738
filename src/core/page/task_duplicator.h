#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The size of the flow workspace the copy is kept inside.
struct WorkspaceSize {
    double width = 0;
    double height = 0;
};

// Copies a canvas task for the context menu's "Duplicate": the copy sits 40 pixels down and to
// the right on the grid, takes the next task name, keeps the configuration and fields, and is
// wired to the same inputs.
class TaskDuplicator {
public:
    TaskDuplicator() = delete;

    using NameGenerator = std::function<std::string()>;
    using IdGenerator = std::function<std::string()>;

    // The copy, not yet on the canvas.
    static AnalyticsTask duplicateTask(const std::vector<std::string>& namesInUse, const NameGenerator& nextName,
                                       const AnalyticsTask& task, WorkspaceSize workspace,
                                       const IdGenerator& nextId = {});

    // Appends the copy, connects it from every upstream task of the copied task (the copied
    // task's input list first, then connector sources) and refreshes every task's field
    // status. The copy gets no outgoing connectors.
    static void applyDuplicate(std::vector<AnalyticsTask>& tasks, std::vector<TaskConnection>& connectors,
                               AnalyticsTask copy, const AnalyticsTask& copied);

    static std::string resolveVisualizationDuplicateName(const std::vector<std::string>& namesInUse,
                                                         const std::string& generatedName,
                                                         const std::string& visualizationName);

    // Task names and the visualization names of Visualization tasks, trimmed, non-empty.
    static std::vector<std::string> namesInUse(const std::vector<AnalyticsTask>& tasks);
    // The visualization name inside a Visualization task's configuration, when it parses.
    static std::optional<std::string> visualizationName(const std::string& inputData);

    // The copy's position: 40 down and right, onto the grid from (18, 34) in steps of 40, then
    // clamped so the 156 x 160 tile stays inside the workspace.
    static Point duplicatePosition(Point original, WorkspaceSize workspace);
};

// "<base> v<n>" with the first n from 2 to 9999 that no existing name (trimmed) has; the base is
// the name without a trailing " v<digits>" (either case), "Untitled" when empty.
std::string nextQxjVersionedDuplicateName(const std::string& name, const std::vector<std::string>& existingNames);

}  // namespace fernhollow
