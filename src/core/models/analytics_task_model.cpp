/*
 * Turns a canvas task into a self-contained snapshot for the code generators and writes the
 * snapshot's basic members as JSON. fromCanvasTask copies the task's values, so later edits on the
 * canvas do not reach the model; the outgoing links come from the caller, not from the task's own
 * connection lists. The JSON holds only part of the model: field lists, variables and the import
 * settings are not in it.
 */
#include "core/models/analytics_task_model.h"

#include "core/models/analytics_task.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

TaskConnectionModel::TaskConnectionModel(std::string targetId_) : targetId(std::move(targetId_)) {}

nlohmann::ordered_json TaskConnectionModel::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["targetId"] = targetId;
    return json;
}

AnalyticsTaskModel::AnalyticsTaskModel(std::string id_, std::string name_, TaskType type_,
                                       std::vector<TaskConnectionModel> connections_,
                                       std::string inputData_, Point position_,
                                       std::string outputTableName_)
    : id(std::move(id_)),
      name(std::move(name_)),
      type(type_),
      connections(std::move(connections_)),
      inputData(std::move(inputData_)),
      position(position_),
      outputTableName(std::move(outputTableName_)) {}

AnalyticsTaskModel AnalyticsTaskModel::fromCanvasTask(const AnalyticsTask& task,
                                                      std::vector<TaskConnectionModel> connections) {
    AnalyticsTaskModel model(task.id, task.name, TaskTypeInfo::getTaskTypeFromString(task.type),
                             std::move(connections), task.inputData, task.position,
                             task.outputTableName);
    // The task holds these two as plain strings, so both optionals are set from here on; a task
    // without a filter gives an empty text, not an absent value.
    model.filter = task.filter;
    model.exportFilename = task.exportFilename;
    // This list has the ignored fields removed, while importFields below takes the stored list
    // unfiltered, so an import keeps knowing the source columns it skips.
    model.availableFields = task.getOutputFields();
    if (model.type == TaskType::importData) model.importFields = task.outputFieldList;
    // A Define Field task has no output list until its editor applied; its table then still has
    // the input's fields.
    if (task.type == "Define Field" && task.outputFieldList.empty()) {
        // The primary input list is copied without filtering, so fields typed "Ignore" can be in
        // availableFields here. With no input list the result is empty.
        model.availableFields = task.getPrimaryInputFields();
    }
    model.propagatedVariables = task.scalarVariables;
    model.printReportJson = task.printReportJson;
    model.excelImportJson = task.excelImportJson;
    model.restApiImportJson = task.restApiImportJson;
    model.jsonImportJson = task.jsonImportJson;
    model.googleSheetsImportJson = task.googleSheetsImportJson;
    model.odbcImportJson = task.odbcImportJson;
    model.unsetSettings = task.unsetSettings;
    model.columnsReadPast = task.columnsReadPast;
    return model;
}

// Filters again although fromCanvasTask mostly stores filtered fields: the Define Field fallback
// and direct changes to the public availableFields can both bring "Ignore" fields in.
std::vector<AclField> AnalyticsTaskModel::getOutputFields() const {
    std::vector<AclField> visible;
    for (const auto& field : availableFields) {
        if (field.type != "Ignore") {
            visible.push_back(field);
        }
    }
    return visible;
}

nlohmann::ordered_json AnalyticsTaskModel::toJson() const {
    // ordered_json keeps insertion order, so the order of the assignments below is the order of
    // the keys in the output.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id;
    json["name"] = name;
    json["type"] = TaskTypeInfo::toString(type);
    nlohmann::ordered_json links = nlohmann::ordered_json::array();
    for (const auto& connection : connections) {
        links.push_back(connection.toJson());
    }
    json["connections"] = std::move(links);
    json["inputData"] = inputData;
    json["filter"] = json_reading::stringOrNull(filter);
    json["exportFilename"] = json_reading::stringOrNull(exportFilename);
    nlohmann::ordered_json point = nlohmann::ordered_json::object();
    point["dx"] = position.x;
    point["dy"] = position.y;
    json["position"] = std::move(point);
    json["showNumbers"] = showNumbers;
    return json;
}

}  // namespace fernhollow
