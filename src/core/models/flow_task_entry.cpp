/*
 * Converts tasks and their connectors to and from the JSON entries of a flow document. Tasks have
 * to be read first, because a connector is accepted only if both its ends are found among the
 * tasks already loaded, and it takes its colour from the source task. The two differ in
 * strictness: a malformed task entry throws, while a connector that cannot be used is logged and
 * skipped so that the others still load.
 */
#include "core/models/flow_task_entry.h"

#include <algorithm>
#include <iostream>

#include "core/models/output_field_list_json.h"
#include "core/utils/console_log.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

Json taskPosition(const Point& position) {
    Json json = Json::object();
    json["x"] = position.x;
    json["y"] = position.y;
    return json;
}

// Absent (an entry written before runs kept it, or of a run that read past nothing): none.
std::vector<std::string> columnsReadPastOf(const Json& entry) {
    std::vector<std::string> names;
    const auto list = entry.find("columnsReadPast");
    if (list == entry.end()) return names;
    // Unlike "outputFieldList", a null here is not taken as absent: it is no array, so it throws.
    // An empty array passes and gives no names.
    const bool texts = list->is_array() && std::all_of(list->begin(), list->end(), [](const Json& name) { return name.is_string(); });
    if (!texts) throw JsonTypeError("Task entry \"columnsReadPast\" must be a list of texts, found " + list->dump());
    for (const Json& name : *list) names.push_back(name.get<std::string>());
    return names;
}

Point readPosition(const Json& entry) {
    // The order of the tests matters: operator[] on a const object needs the key to be there, so
    // contains() has to come first.
    if (!entry.is_object() || !entry.contains("position") || !entry["position"].is_object()) {
        throw JsonTypeError("Task entry needs \"position\" with numeric \"x\" and \"y\"");
    }
    const Json& position = entry["position"];
    return Point{json_reading::requireNumber(position, "x"), json_reading::requireNumber(position, "y")};
}

FieldList readOutputFields(const Json& entry) {
    FieldList fields;
    auto it = entry.find("outputFieldList");
    // Absent and null both mean no fields; any other value that is not an array is an error, not
    // an empty list.
    if (it == entry.end() || it->is_null()) {
        return fields;
    }
    if (!it->is_array()) {
        throw JsonTypeError("\"outputFieldList\" must be an array, found " + std::string(it->type_name()));
    }
    for (const auto& element : *it) {
        fields.push_back(outputFieldsFromWorkflowJson(element));
    }
    return fields;
}

// The first end named by one of the keys that holds a text.
std::optional<std::string> readEnd(const Json& entry, std::initializer_list<const char*> keys) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    // A key whose value is not a text is passed over like a missing one, so {"sourceTaskId": 5,
    // "from": "a"} still gives "a".
    for (const char* key : keys) {
        auto it = entry.find(key);
        if (it != entry.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return std::nullopt;
}

// The pointer leads into the caller's vector, so it holds only while that vector is not changed.
// With duplicate ids the first task wins.
const AnalyticsTask* findTask(const std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (const auto& task : tasks) {
        if (task.id == id) {
            return &task;
        }
    }
    return nullptr;
}

}  // namespace

// The JSON object keeps the order in which keys are added, so moving a line here changes the
// written document. Five of the import and report settings are written even when unset, whereas
// "odbcImportJson" and "unsetSettings" appear only when they hold something.
void writePersistedTaskKeys(Json& json, const AnalyticsTask& task) {
    using json_reading::stringOrNull;
    json["id"] = task.id;
    json["type"] = task.type;
    json["name"] = task.name;
    json["inputData"] = task.inputData;
    json["filter"] = task.filter;
    json["exportFilename"] = task.exportFilename;
    json["outputTableName"] = task.outputTableName;
    json["printReportJson"] = stringOrNull(task.printReportJson);
    json["excelImportJson"] = stringOrNull(task.excelImportJson);
    json["restApiImportJson"] = stringOrNull(task.restApiImportJson);
    json["jsonImportJson"] = stringOrNull(task.jsonImportJson);
    json["googleSheetsImportJson"] = stringOrNull(task.googleSheetsImportJson);
    if (task.odbcImportJson) json["odbcImportJson"] = *task.odbcImportJson;
    // Only an imported task whose settings are still to be set has the key.
    if (task.unsetSettings) {
        json["unsetSettings"] = task.unsetSettings->toJson();
    }
}

Json FlowTaskEntry::toJson(const AnalyticsTask& task) {
    Json json = Json::object();
    // Comes first so that the shared keys lead the entry and those of the flow document follow.
    writePersistedTaskKeys(json, task);
    // Every field, those the wizard was told to skip ("Ignore") too: a reopened wizard shows the
    // choice, and readers downstream see getOutputFields() as before.
    json["outputFieldList"] = serializeOutputFieldList(task.outputFieldList);
    json["position"] = taskPosition(task.position);
    json["isDisabled"] = task.isDisabled;
    // Only a run that lost values leaves the key, so every other entry reads as before.
    if (!task.conversionWarning.empty()) json["conversionWarning"] = task.conversionWarning;
    // Left out when empty; columnsReadPastOf reads the missing key back as an empty list.
    if (!task.columnsReadPast.empty()) json["columnsReadPast"] = task.columnsReadPast;
    return json;
}

AnalyticsTask FlowTaskEntry::fromJson(const Json& entry) {
    using namespace json_reading;
    if (!entry.is_object()) {
        throw JsonTypeError("Task entry must be a JSON object, found " + std::string(entry.type_name()));
    }
    // These reads and the position throw before a task is built, so a bad entry never leaves a
    // half-filled one.
    std::string id = requireString(entry, "id");
    std::string type = requireString(entry, "type");
    std::string name = requireString(entry, "name");
    const Point position = readPosition(entry);
    // The style has to be looked up before the constructor call below, which moves the type text
    // away.
    const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));

    AnalyticsTask task(std::move(id), std::move(type), style.icon, opaque(style.color), std::move(name),
                       position);
    // These four fields are plain texts, so a missing key becomes an empty text. The settings
    // after them stay optional, which keeps "not set" apart from "set to empty".
    task.inputData = optionalString(entry, "inputData").value_or("");
    task.filter = optionalString(entry, "filter").value_or("");
    task.exportFilename = optionalString(entry, "exportFilename").value_or("");
    task.outputTableName = optionalString(entry, "outputTableName").value_or("");
    task.printReportJson = optionalString(entry, "printReportJson");
    task.excelImportJson = optionalString(entry, "excelImportJson");
    task.restApiImportJson = optionalString(entry, "restApiImportJson");
    task.jsonImportJson = optionalString(entry, "jsonImportJson");
    task.googleSheetsImportJson = optionalString(entry, "googleSheetsImportJson");
    task.odbcImportJson = optionalString(entry, "odbcImportJson");
    task.outputFieldList = readOutputFields(entry);
    task.isDisabled = optionalBool(entry, "isDisabled").value_or(false);
    task.conversionWarning = optionalString(entry, "conversionWarning").value_or("");
    task.columnsReadPast = columnsReadPastOf(entry);
    // The presence of the key decides, not its value: even a null is handed to
    // UnsetTaskSettings::fromJson.
    if (const auto unset = entry.find("unsetSettings"); unset != entry.end()) {
        task.unsetSettings = UnsetTaskSettings::fromJson(*unset);
    }
    return task;
}

// The colour is not written, since fromJson takes it again from the source task.
Json FlowConnectorEntry::toJson(const TaskConnection& connection) {
    Json json = Json::object();
    json["sourceTaskId"] = connection.sourceTaskId;
    json["targetTaskId"] = connection.targetTaskId;
    return json;
}

std::optional<TaskConnection> FlowConnectorEntry::fromJson(const Json& entry,
                                                           const std::vector<AnalyticsTask>& tasks) {
    const auto source = readEnd(entry, {"sourceTaskId", "fromTaskId", "from"});
    const auto target = readEnd(entry, {"targetTaskId", "toTaskId", "to"});
    if (!source || !target) {
        // The entry is dumped with invalid UTF-8 replaced, because the default handler throws on
        // it and a warning about one bad connector would then stop the load.
        logWarning(logText("Skipping connection with missing endpoints (expected sourceTaskId/targetTaskId or "
                     "from/to): ", entry.dump(-1, ' ', false, Json::error_handler_t::replace)));
        return std::nullopt;
    }
    // The task itself is kept here for its colour; of the target only the existence matters.
    const AnalyticsTask* sourceTask = findTask(tasks, *source);
    if (!sourceTask) {
        logWarning(logText("Skipping connection ", *source, " -> ", *target, " (source task not found)"));
        return std::nullopt;
    }
    if (!findTask(tasks, *target)) {
        logWarning(logText("Skipping connection ", *source, " -> ", *target, " (target task not found)"));
        return std::nullopt;
    }
    return TaskConnection(*source, *target, sourceTask->color);
}

std::vector<TaskConnection> FlowConnectorEntry::listFromJson(const Json& entries,
                                                             const std::vector<AnalyticsTask>& tasks) {
    std::vector<TaskConnection> connections;
    if (!entries.is_array()) {
        return connections;
    }
    for (const auto& entry : entries) {
        // An unusable entry gives nullopt and drops out, so the result can be shorter than the
        // array and positions in the two need not match.
        if (auto connection = fromJson(entry, tasks)) {
            connections.push_back(std::move(*connection));
        }
    }
    return connections;
}

}  // namespace fernhollow
