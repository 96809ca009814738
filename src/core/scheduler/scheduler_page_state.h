#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow {

// What the scheduler page shows: the listed tasks in the listing's order, the selected one (by
// name and folder), whether a listing runs, and the listing's failure.
struct QxjSchedulerPageState {
    std::string projectPath;
    std::vector<QxjScheduledTaskInfo> tasks;
    std::optional<std::pair<std::string, std::string>> selected;  // task name, task path
    bool loading = true;
    std::optional<std::string> error;

    static bool sameTask(const QxjScheduledTaskInfo& task, const std::pair<std::string, std::string>& key) {
        return task.taskName == key.first && task.taskPath == key.second;
    }
    bool isSelected(const QxjScheduledTaskInfo& task) const { return selected && sameTask(task, *selected); }
    void select(const QxjScheduledTaskInfo& task) { selected = std::make_pair(task.taskName, task.taskPath); }
    void deselect(const QxjScheduledTaskInfo& task) {
        if (isSelected(task)) selected.reset();
    }

    void beginRefresh() {
        loading = true;
        error.reset();
    }
    // A selection that is no longer listed goes.
    void listed(std::vector<QxjScheduledTaskInfo> listedTasks) {
        tasks = std::move(listedTasks);
        if (!selected) return;
        for (const auto& task : tasks)
            if (sameTask(task, *selected)) return;
        selected.reset();
    }
    // The project an edit opens with: the task's own, else the page's.
    std::string projectFor(const QxjScheduledTaskInfo& task) const {
        return task.projectPath && !task.projectPath->empty() ? *task.projectPath : projectPath;
    }
};

}  // namespace fernhollow
