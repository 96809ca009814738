#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// A single value that a task publishes for later tasks. A plain record: the naming,
// ordering and propagation rules live beside it in variables/.
struct TaskScalarVariable {
    std::string baseVariableName;  // vCount, vTotal2, COUNT1, a Set Variable name
    std::string qualifiedName;     // vCount.Task003 (flow mode), COUNT1_Task003 (ACL mode)
    std::string sourceTaskId;      // task key of the producing task
    std::string sourceTableName;   // table that holds the value
    std::string sourceColumnName;  // column that holds the value
    std::string dataType;          // Text, Integer, Decimal, Logical, Date or DateTime

    // A copy with another data type; none keeps the current one.
    TaskScalarVariable copyWith(const std::optional<std::string>& newDataType = std::nullopt) const;
    // The six fields under their own names, in field order.
    nlohmann::ordered_json toJson() const;
    // "vCount.Task003    Variable, Integer"
    std::string displayLabel() const;
    // Where the value comes from, for tooltips.
    std::string sqlSourceHint() const;
};

}  // namespace fernhollow
