#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/point.h"
#include "core/models/task_type.h"
#include "core/models/unset_task_settings.h"
#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow {

class AnalyticsTask;

// An outgoing link of a generator task.
class TaskConnectionModel {
public:
    explicit TaskConnectionModel(std::string targetId);

    std::string targetId;

    // {"targetId": text}
    nlohmann::ordered_json toJson() const;
};

// The slimmer, typed snapshot of a runnable canvas task that the code generators work on.
// Changing the canvas afterwards does not change it.
class AnalyticsTaskModel {
public:
    AnalyticsTaskModel(std::string id, std::string name, TaskType type,
                       std::vector<TaskConnectionModel> connections, std::string inputData,
                       Point position, std::string outputTableName);

    // Builds the record from a canvas task. `connections` are the task's outgoing links to
    // runnable tasks, chosen by the caller. A Define Field task whose output list is still empty
    // gets its primary input fields as available fields.
    static AnalyticsTaskModel fromCanvasTask(const AnalyticsTask& task,
                                             std::vector<TaskConnectionModel> connections);

    std::string id;
    std::string name;
    TaskType type = TaskType::openTable;
    std::vector<TaskConnectionModel> connections;
    std::string inputData;
    std::optional<std::string> filter;
    std::optional<std::string> exportFilename;
    Point position;
    std::vector<AclField> availableFields;
    // An Import Data task's fields as saved, ignored ones too: the source's columns as the task
    // knows them (availableFields holds only those it makes). Empty for other tasks.
    std::vector<AclField> importFields;
    // importFields when set, else availableFields.
    const std::vector<AclField>& savedImportFields() const { return importFields.empty() ? availableFields : importFields; }
    // The columns of its source the task's last run read past (AnalyticsTask::columnsReadPast).
    std::vector<std::string> columnsReadPast;
    std::vector<TaskScalarVariable> propagatedVariables;
    bool showNumbers = false;
    std::string outputTableName;
    std::optional<std::string> printReportJson;
    std::optional<std::string> excelImportJson;
    std::optional<std::string> restApiImportJson;
    std::optional<std::string> jsonImportJson;
    std::optional<std::string> googleSheetsImportJson;
    std::optional<std::string> odbcImportJson;
    std::optional<UnsetTaskSettings> unsetSettings;
    // The flow the task runs in (none outside a stored flow): its generated table names carry it.
    std::optional<std::string> flowId;

    // The available fields not typed exactly "Ignore", in order.
    std::vector<AclField> getOutputFields() const;

    // The generator task's configuration map (fewer kinds decoded than the canvas task's).
    nlohmann::ordered_json getTaskConfiguration() const;

    // "id", "name", "type" ("TaskType.<member>"), "connections", "inputData", "filter",
    // "exportFilename", "position" ({"dx", "dy"}) and "showNumbers", in that order.
    nlohmann::ordered_json toJson() const;
};

}  // namespace fernhollow
