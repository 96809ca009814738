#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/acl_field.h"

namespace fernhollow {

// Configuration of an Unpivot task: details | unpivot fields | attribute | value | skipNulls | presort.
struct UnpivotConfig {
    std::vector<std::string> detailFields;
    std::vector<std::string> unpivotFields;
    std::string attributeColumn;
    std::string valueColumn;
    bool skipNulls = true;
    bool presort = true;

    static UnpivotConfig parse(std::string_view text);
    std::string encode() const;
    bool isComplete() const;

    // The record of the value column, from the unpivot fields found among the inputs.
    AclField resolveValueField(const std::vector<AclField>& inputFields) const;
};

// "Datetime", "Date", "Logical", "Numeric", "Character", "Unknown", or the type text trimmed.
std::string unpivotTypeCategory(std::string_view type);

// The Unpivot member of the field rules: none when the first input is missing or empty.
std::optional<std::vector<AclField>> unpivotOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                         const nlohmann::ordered_json& configuration);

}  // namespace fernhollow
