#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/task_type.h"

namespace fernhollow::testing {

// A task of the kind, styled as the canvas places it.
inline AnalyticsTask placedTask(const std::string& id, TaskType type, const std::string& name, Point position = {}) {
    const TaskTypeStyle style = TaskTypeInfo::getStyle(type);
    return AnalyticsTask(id, style.name, style.icon, opaque(style.color), name, position);
}

// The "tasks" member of a hand-written document: an Open Table of Sales and a Sort Data.
inline const std::string kTwoTasks = R"("tasks":[
    {"id":"1","type":"Open Table","name":"Task001","position":{"x":18,"y":34},"inputData":"Sales"},
    {"id":"2","type":"Sort Data","name":"Task002","position":{"x":218,"y":34}}])";

// One task of every kind, each with a configuration text that a careless writer would damage
// (quotes, bars, backslashes, line breaks, non-ASCII letters), plus Import Data tasks holding
// each of the five import configurations. Unconnected: the configurations are what matters.
inline std::vector<AnalyticsTask> everyKindTasks() {
    std::vector<AnalyticsTask> tasks;
    int index = 0;
    for (TaskType type : TaskTypeInfo::allTypes()) {
        ++index;
        const std::string number = std::to_string(index);
        AnalyticsTask task = placedTask("k" + number, type, "Task" + std::string(index < 10 ? "00" : "0") + number,
                                        Point{18.0 + 40.0 * (index % 6), 34.0 + 40.0 * (index / 6)});
        task.inputData = TaskTypeInfo::displayName(type) + "|\"quoted\"|a\\b|line\nbreak|Zürich ✓|" + number;
        task.filter = "\"Amount\" > " + number + ".5";
        task.exportFilename = type == TaskType::exportToExcel ? "/tmp/out/report v" + number + ".xlsx" : "";
        task.outputTableName = "Table_" + number;
        task.isDisabled = index % 7 == 0;
        tasks.push_back(std::move(task));
    }
    const std::vector<std::pair<std::string, std::string>> imports{
        {"printReportJson", R"({"lineTypes":[{"name":"Detail","pattern":"^\\d+"}],"file":"/data/r.pdf"})"},
        {"excelImportJson", R"({"filePath":"/data/ledger.xlsx","sheet":"Jan \"24\"","headerRow":1})"},
        {"restApiImportJson", R"({"url":"https://api.example.test/v1/items?x=1&y=2","headers":{"A":"{{SECRET.Api.Key}}"}})"},
        {"jsonImportJson", R"({"filePath":"/data/items.json","recordPath":"$.items[*]","flatten":true})"},
        {"googleSheetsImportJson", R"({"sheetUrl":"https://docs.example.test/s/abc","gid":0,"range":"A1:Z"})"},
    };
    for (std::size_t i = 0; i < imports.size(); ++i) {
        AnalyticsTask task = placedTask("imp" + std::to_string(i), TaskType::importData, "Import " + imports[i].first,
                                        Point{300.0, 34.0 + 40.0 * static_cast<double>(i)});
        task.inputData = imports[i].first == "printReportJson" ? "PRINT_REPORT" : "IMPORT";
        const std::string& config = imports[i].second;
        if (imports[i].first == "printReportJson") task.printReportJson = config;
        if (imports[i].first == "excelImportJson") task.excelImportJson = config;
        if (imports[i].first == "restApiImportJson") task.restApiImportJson = config;
        if (imports[i].first == "jsonImportJson") task.jsonImportJson = config;
        if (imports[i].first == "googleSheetsImportJson") task.googleSheetsImportJson = config;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

}  // namespace fernhollow::testing
