/*
 * Builds small task flows and their links for the run control tests and finds tasks in them by id.
 * chainLinks joins neighbours in list order, so tasks pushed onto a chain before the call are
 * linked as well.
 */
#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow::testing {

inline AnalyticsTask flowTask(const std::string& id, const std::string& type, double y, double x = 0) {
    AnalyticsTask task(id, type, "", 0, id, Point{x, y});
    task.outputTableName = id;
    return task;
}

// A chain "Task001" (Open Table of `table`) -> "Task002" ... each an Extract Data of every row.
inline std::vector<AnalyticsTask> chainFlow(int length, const std::string& table = "sales") {
    std::vector<AnalyticsTask> tasks;
    for (int i = 1; i <= length; ++i) {
        std::string id = std::to_string(i);
        // Pads the number to three digits, 7 to "007", so length must not exceed 999.
        id = "Task" + std::string(3 - id.size(), '0') + id;
        tasks.push_back(flowTask(id, i == 1 ? "Open Table" : "Extract Data", 100.0 * i));
        if (i == 1) tasks.back().inputData = table;
        else tasks.back().filter = "amount >= 0";
    }
    return tasks;
}

inline std::vector<TaskConnection> chainLinks(const std::vector<AnalyticsTask>& tasks) {
    std::vector<TaskConnection> links;
    // Starting at 1 means an empty or single-task list gives no links.
    for (std::size_t i = 1; i < tasks.size(); ++i) links.emplace_back(tasks[i - 1].id, tasks[i].id, 0);
    return links;
}

inline const AnalyticsTask& byId(const std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (const auto& task : tasks) {
        if (task.id == id) return task;
    }
    throw std::runtime_error("no task " + id);
}

inline AnalyticsTask& byId(std::vector<AnalyticsTask>& tasks, const std::string& id) {
    // The cast is sound because the vector passed in is itself not const; an unknown id throws
    // here too.
    return const_cast<AnalyticsTask&>(byId(static_cast<const std::vector<AnalyticsTask>&>(tasks), id));
}

}  // namespace fernhollow::testing
