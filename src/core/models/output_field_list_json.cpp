#include "core/models/output_field_list_json.h"

#include <limits>

#include "core/models/json_reading.h"

namespace fernhollow {
namespace {

int toInt(long long value, const char* key) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw JsonTypeError(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int>(value);
}

}  // namespace

nlohmann::ordered_json serializeOutputFieldList(const std::vector<AclField>& fields) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& field : fields) {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json["name"] = field.name;
        json["type"] = field.type;
        json["startPosition"] = field.startPosition;
        json["length"] = field.length;
        if (field.decimals) {
            json["decimals"] = *field.decimals;
        }
        list.push_back(std::move(json));
    }
    return list;
}

AclField outputFieldsFromWorkflowJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    std::string name = requireString(object, "name");
    const std::string type = requireString(object, "type");
    const int startPosition = toInt(requireInteger(object, "startPosition"), "startPosition");
    const int length = toInt(requireInteger(object, "length"), "length");
    std::optional<int> decimals;
    if (auto value = optionalInteger(object, "decimals")) {
        decimals = toInt(*value, "decimals");
    }
    return AclField(std::move(name), type, startPosition, length, decimals);
}

}  // namespace fernhollow
