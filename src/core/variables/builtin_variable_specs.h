#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// Where a built-in variable's value is read: the result column of the producing task's table,
// and for totals the row whose variable_name is the variable's base name.
struct BuiltinVariableSpec {
    std::string resultColumn;
    std::optional<std::string> variableNameFilter;
};

// vCount, vTotal / vTotal<n>, and the variables of the built-in statistics; none for any other base.
std::optional<BuiltinVariableSpec> builtinVariableSpecFor(const std::string& baseName);

}  // namespace fernhollow
