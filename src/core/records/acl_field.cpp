/*
 * Creates a field with a normalized type and converts it to and from JSON. Writing and reading
 * name the same nine keys separately, so a new member has to be added to both sides.
 */
#include "core/records/acl_field.h"

#include "core/acl/acl_field_category.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
// Normalizing happens only here; since type is a public member, a later assignment to it is stored
// as given. The source name and width are not parameters and start unset.
AclField::AclField(std::string name_, const std::string& type_, int startPosition_, int length_,
                   std::optional<int> decimals_, std::optional<std::string> aclFieldType_,
                   std::optional<std::string> computedFormula_)
    : name(std::move(name_)),
      type(normalizeAclFieldCategory(type_)),
      startPosition(startPosition_),
      length(length_),
      decimals(decimals_),
      aclFieldType(std::move(aclFieldType_)),
      computedFormula(std::move(computedFormula_)) {}

nlohmann::ordered_json AclField::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name;
    json["type"] = type;
    json["startPosition"] = startPosition;
    json["length"] = length;
    // Both branches are wrapped because an int and nullptr have no common type for the conditional
    // operator.
    json["decimals"] = decimals ? nlohmann::ordered_json(*decimals) : nlohmann::ordered_json(nullptr);
    json["aclFieldType"] = json_reading::stringOrNull(aclFieldType);
    json["computedFormula"] = json_reading::stringOrNull(computedFormula);
    // These two keys are left out when unset instead of being written as null, so fields without
    // them keep the plain seven-key form.
    if (sourceName) json["sourceName"] = *sourceName;
    if (sourceWidth) json["sourceWidth"] = *sourceWidth;
    return json;
}

AclField AclField::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    std::string name = requireString(object, "name");
    const int startPosition = requireInt(object, "startPosition");
    const int length = requireInt(object, "length");
    // The default goes through the constructor like a given type, so it is normalized as well.
    const std::string type = optionalString(object, "type").value_or("Character");
    AclField field(std::move(name), type, startPosition, length, optionalInt(object, "decimals"),
                   optionalString(object, "aclFieldType"), optionalString(object, "computedFormula"));
    // These are set after construction because the constructor does not take them; a missing key
    // leaves them unset.
    field.sourceName = optionalString(object, "sourceName");
    field.sourceWidth = optionalInt(object, "sourceWidth");
    return field;
}

std::string AclField::toString() const {
    return name + " (" + type + ")";
}

}  // namespace fernhollow
