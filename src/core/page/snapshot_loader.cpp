/*
 * Rebuilds tasks and connectors from the JSON maps of an undo state and decides whether fields
 * must be derived again afterwards. Each task is first read as an ordinary flow entry, then given
 * the field lists, statuses and connection ids that the snapshot adds. The connection lists come
 * straight from the task maps and are not worked out from the connectors, so the two agree only if
 * the snapshot's own parts do.
 */
#include "core/page/snapshot_loader.h"

#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Missing and null both give nullptr, which callers take as "leave the task's value alone";
// another kind throws. The pointer leads into the map and is valid only as long as the map is.
const Json* arrayAt(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw JsonTypeError(std::string("\"") + key + "\" must be an array");
    return &*it;
}

FieldList fieldList(const Json& list) {
    if (!list.is_array()) throw JsonTypeError("A snapshot field list must be an array");
    FieldList fields;
    for (const auto& element : list) fields.push_back(AclField::fromJson(element));
    return fields;
}

// Does not check that the value is an array; both callers pass what arrayAt has already checked.
std::vector<std::string> idList(const Json& list) {
    std::vector<std::string> ids;
    for (const auto& element : list) {
        if (!element.is_string()) throw JsonTypeError("Snapshot connection ids must be texts");
        ids.push_back(element.get<std::string>());
    }
    return ids;
}

}  // namespace

AnalyticsTask SnapshotLoader::taskFromMap(const Json& map) {
    using namespace json_reading;
    // The keys a snapshot shares with a flow entry, the import configurations among them.
    AnalyticsTask task = FlowTaskEntry::fromJson(map);
    if (const Json* lists = arrayAt(map, "inputFieldLists")) {
        for (const auto& list : *lists) task.inputFieldLists.push_back(fieldList(list));
    }
    if (const Json* outputs = arrayAt(map, "outputFieldList")) task.outputFieldList = fieldList(*outputs);
    // A snapshot without the statuses gives a task that needs attention and has incorrect
    // settings, so it is not taken for a finished one.
    task.fieldPropagationStatus = optionalString(map, "fieldPropagationStatus").value_or(kStatusNeedsAttention);
    task.settingsStatus = optionalString(map, "settingsStatus").value_or(kStatusIncorrect);
    if (const Json* inputs = arrayAt(map, "inputConnections")) task.inputConnections = idList(*inputs);
    if (const Json* outputs = arrayAt(map, "outputConnections")) task.outputConnections = idList(*outputs);
    return task;
}

TaskConnection SnapshotLoader::connectorFromMap(const Json& map) {
    using namespace json_reading;
    ArgbColor color = kDefaultConnectorColor;
    auto it = map.find("color");
    if (it != map.end() && it->is_object()) {
        // The colour is one integer: 4294901760 is 0xFFFF0000, opaque red.
        if (auto value = optionalInteger(*it, "value")) color = static_cast<ArgbColor>(*value);
    }
    return TaskConnection(requireString(map, "sourceTaskId"), requireString(map, "targetTaskId"), color);
}

RestoredCanvas SnapshotLoader::restore(const Snapshot& snapshot) {
    RestoredCanvas canvas;
    canvas.tasks.reserve(snapshot.tasks().size());
    for (const auto& map : snapshot.tasks()) canvas.tasks.push_back(taskFromMap(map));
    canvas.connectors.reserve(snapshot.connectors().size());
    for (const auto& map : snapshot.connectors()) canvas.connectors.push_back(connectorFromMap(map));
    return canvas;
}

bool SnapshotLoader::hasNoFieldsYet(const std::vector<AnalyticsTask>& tasks) {
    for (const auto& task : tasks) {
        // One task that fails one of the three tests settles the answer for the whole canvas.
        if (!task.getOutputFields().empty() || !task.inputFieldLists.empty() ||
            task.fieldPropagationStatus != kStatusNeedsAttention) {
            return false;
        }
    }
    return true;
}

bool SnapshotLoader::shouldRecalculate(bool isBaseline, const std::vector<AnalyticsTask>& tasks) {
    // A later state gives true without looking at the tasks; the first state gives true only when
    // some task already has fields or another propagation status.
    return !(isBaseline && hasNoFieldsYet(tasks));
}

}  // namespace fernhollow
