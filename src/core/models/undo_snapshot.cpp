/*
 * Builds, compares, hashes and serializes detached JSON copies of the task and connector lists.
 * Live objects become maps through taskMap and connectorMap, while fromJson takes maps that are
 * already stored and checks only their outer shape. Equality and hashing walk the same JSON trees
 * recursively and must stay in step: values that snapshotValuesEqual accepts as equal have to give
 * the same snapshotValueHash, or a hashed container could miss an entry. The order of tasks and of
 * connectors counts for equality but not for the hash.
 */
#include "core/models/undo_snapshot.h"

#include <functional>

#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Shifting the seed makes the result depend on the argument order, so combine(a, b) and combine(b,
// a) normally differ. The arithmetic is unsigned and wraps on overflow.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

Json fieldMap(const AclField& field) {
    Json json = Json::object();
    json["name"] = field.name;
    json["type"] = field.type;
    json["startPosition"] = field.startPosition;
    json["length"] = field.length;
    // The key is written even without decimals, as null. Equality therefore tells a field with no
    // decimals from one with 0 decimals, since null and a number differ in type.
    json["decimals"] = field.decimals ? Json(*field.decimals) : Json(nullptr);
    return json;
}

Json fieldMaps(const FieldList& fields) {
    Json list = Json::array();
    for (const auto& field : fields) {
        list.push_back(fieldMap(field));
    }
    return list;
}

Json idList(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const auto& id : ids) {
        list.push_back(id);
    }
    return list;
}

Json taskMap(const AnalyticsTask& task) {
    Json json = Json::object();
    // This fills the object first, so the assignments below replace a value already stored under
    // the same key.
    writePersistedTaskKeys(json, task);
    Json position = Json::object();
    position["x"] = task.position.x;
    position["y"] = task.position.y;
    json["position"] = std::move(position);
    Json inputLists = Json::array();
    for (const auto& list : task.inputFieldLists) {
        inputLists.push_back(fieldMaps(list));
    }
    json["inputFieldLists"] = std::move(inputLists);
    json["outputFieldList"] = fieldMaps(task.outputFieldList);  // "Ignore" fields included
    json["fieldPropagationStatus"] = task.fieldPropagationStatus;
    json["settingsStatus"] = task.settingsStatus;
    json["inputConnections"] = idList(task.inputConnections);
    json["outputConnections"] = idList(task.outputConnections);
    json["isDisabled"] = task.isDisabled;
    return json;
}

Json connectorMap(const TaskConnection& connection) {
    Json json = Json::object();
    json["sourceTaskId"] = connection.sourceTaskId;
    json["targetTaskId"] = connection.targetTaskId;
    Json color = Json::object();
    color["value"] = connection.color;
    json["color"] = std::move(color);
    return json;
}

// Same length and equal elements in order; for JSON arrays and lists of maps alike.
template <typename Sequence>
bool sequencesEqual(const Sequence& a, const Sequence& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!snapshotValuesEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// XOR makes the result independent of the element order, and an empty list gives 0. Lists holding
// the same maps in another order share a hash, and operator== then tells them apart.
std::size_t listHash(const std::vector<Json>& maps) {
    std::size_t result = 0;
    for (const auto& map : maps) {
        result ^= snapshotValueHash(map);
    }
    return result;
}

std::vector<Json> readMaps(const Json& json, const char* key) {
    // The key is tested before json[key] is used, because operator[] on a const JSON object
    // requires the key to exist.
    if (!json.is_object() || !json.contains(key) || !json[key].is_array()) {
        throw JsonTypeError(std::string("Snapshot needs \"") + key + "\" as an array");
    }
    std::vector<Json> maps;
    for (const auto& element : json[key]) {
        if (!element.is_object()) {
            throw JsonTypeError(std::string("Snapshot \"") + key + "\" must hold objects");
        }
        maps.push_back(element);
    }
    return maps;
}

}  // namespace

bool snapshotValuesEqual(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        return a == b;  // nlohmann compares integers and reals by value
    }
    // Numbers were handled above, so an integer 2 and a real 2.0 never reach this test. Other
    // values of different types are unequal, such as 1 and "1".
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        // Keys within an object are unique and the sizes match, so finding each key of a in b
        // proves that both have the same keys. No second pass from b to a is needed.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !snapshotValuesEqual(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        return sequencesEqual(a, b);
    }
    return a == b;
}

std::size_t snapshotValueHash(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            // XOR over the entries, so the key order does not change the hash.
            std::size_t result = 0x51ed;
            for (auto it = value.begin(); it != value.end(); ++it) {
                // Key and value are mixed before the XOR, which ties each value to its key.
                // Otherwise {"x": 1, "y": 2} and {"x": 2, "y": 1} would always hash alike.
                result ^= combine(std::hash<std::string>{}(it.key()), snapshotValueHash(it.value()));
            }
            return result;
        }
        case Json::value_t::array: {
            std::size_t result = 0xa11;
            for (const auto& element : value) {
                // The running result is the seed, so element order matters here, as it does in
                // sequencesEqual.
                result = combine(result, snapshotValueHash(element));
            }
            return result;
        }
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            // Integers and reals that compare equal hash alike.
            const double number = value.get<double>();
            // Negative zero compares equal to zero, so both are hashed as 0.0. Large integers that
            // round to the same double merely share a hash.
            return std::hash<double>{}(number == 0.0 ? 0.0 : number);
        }
        case Json::value_t::string:
            return std::hash<std::string>{}(value.get_ref<const std::string&>());
        case Json::value_t::boolean:
            return value.get<bool>() ? 1231 : 1237;
        // Null ends up here, along with the remaining JSON types, and they share one constant.
        default:
            return 0x4e11;
    }
}

Snapshot::Snapshot(std::vector<Json> tasks, std::vector<Json> connectors)
    : tasks_(std::move(tasks)), connectors_(std::move(connectors)) {}

Snapshot Snapshot::fromAppState(const std::vector<TaskConnection>& connectors,
                                const std::vector<AnalyticsTask>& tasks) {
    std::vector<Json> taskMaps;
    taskMaps.reserve(tasks.size());
    for (const auto& task : tasks) {
        taskMaps.push_back(taskMap(task));
    }
    std::vector<Json> connectorMaps;
    connectorMaps.reserve(connectors.size());
    for (const auto& connector : connectors) {
        connectorMaps.push_back(connectorMap(connector));
    }
    // The constructor takes tasks first, the reverse of this method's parameters. Both of its
    // arguments have the same type, so the compiler would not notice a swap.
    return Snapshot(std::move(taskMaps), std::move(connectorMaps));
}

Snapshot Snapshot::fromJson(const Json& json) {
    // The evaluation order of the two arguments is unspecified, so when both lists are malformed
    // either one may be named in the error.
    return Snapshot(readMaps(json, "tasks"), readMaps(json, "connectors"));
}

Json Snapshot::toJson() const {
    Json json = Json::object();
    json["tasks"] = Json(tasks_);
    json["connectors"] = Json(connectors_);
    return json;
}

std::string Snapshot::toString() const {
    return "Snapshot(tasks: " + std::to_string(tasks_.size()) + ", connectors: " +
           std::to_string(connectors_.size()) + ")";
}

bool operator==(const Snapshot& a, const Snapshot& b) {
    return sequencesEqual(a.tasks_, b.tasks_) && sequencesEqual(a.connectors_, b.connectors_);
}

std::size_t Snapshot::hash() const {
    // Mixing the two list hashes in a fixed order keeps the roles of tasks and connectors apart.
    // Two empty lists give combine(0, 0), which is the constant in combine.
    return combine(listHash(tasks_), listHash(connectors_));
}

}  // namespace fernhollow
