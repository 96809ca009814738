#include "core/models/output_field_list_json.h"

#include "core/utils/json_reading.h"

namespace fernhollow {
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
        // The Parquet wizard's per-field marks ("parquet_keep:<type>", "parquet_ignore").
        if (field.aclFieldType) json["aclFieldType"] = *field.aclFieldType;
        // A CSV column renamed in the wizard: the header the task reads it by.
        if (field.sourceName) json["sourceName"] = *field.sourceName;
        // The columns the wizard saw, so a run names only those the file gained since.
        if (field.sourceWidth) json["sourceWidth"] = *field.sourceWidth;
        list.push_back(std::move(json));
    }
    return list;
}

AclField outputFieldsFromWorkflowJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    std::string name = requireString(object, "name");
    const std::string type = requireString(object, "type");
    const int startPosition = requireInt(object, "startPosition");
    const int length = requireInt(object, "length");
    AclField field(std::move(name), type, startPosition, length, optionalInt(object, "decimals"),
                   optionalString(object, "aclFieldType"));
    field.sourceName = optionalString(object, "sourceName");
    field.sourceWidth = optionalInt(object, "sourceWidth");
    return field;
}

}  // namespace fernhollow
