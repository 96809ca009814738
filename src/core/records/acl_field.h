#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// One field (column) of a table layout: the element of every field list.
// The type is always passed through normalizeAclFieldCategory on construction.
// There is deliberately no equality: callers compare field lists name by name.
class AclField {
public:
    AclField(std::string name, const std::string& type, int startPosition, int length,
             std::optional<int> decimals = std::nullopt,
             std::optional<std::string> aclFieldType = std::nullopt,
             std::optional<std::string> computedFormula = std::nullopt);

    std::string name;
    std::string type;  // field category, or the trimmed word when it is not a known one
    int startPosition = 0;
    int length = 0;
    std::optional<int> decimals;
    std::optional<std::string> aclFieldType;
    std::optional<std::string> computedFormula;
    // The source's own name of a column the user renamed on import (a CSV file's header), by which
    // the import reads it; none when the field bears the source's name.
    std::optional<std::string> sourceName;
    // How many columns the source's header had when a wizard saved this field among all of them
    // (ignored ones too): the record by which a run tells a column the source gained from one the
    // task merely leaves out. None where the list may name only some columns.
    std::optional<int> sourceWidth;

    // All seven keys in order; absent optionals are null. "sourceName" and "sourceWidth" follow
    // only when set.
    nlohmann::ordered_json toJson() const;
    // "name" text and "startPosition"/"length" integers are required; "type" missing or null is
    // "Character". Throws JsonTypeError on a missing or ill-typed value.
    static AclField fromJson(const nlohmann::ordered_json& object);
    // "Amount (Numeric)"
    std::string toString() const;
};

}  // namespace fernhollow
