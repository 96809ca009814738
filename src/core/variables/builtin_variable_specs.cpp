/*
 * Maps a variable's base name to the place its value is read from, comparing case-sensitively: the
 * count and total names first, then a linear search through the built-in statistics.
 */
#include "core/variables/builtin_variable_specs.h"

#include <algorithm>

#include "core/models/statistics_task_definitions.h"

namespace fernhollow {
namespace {

bool isNumberedTotal(const std::string& base) {
    const std::string prefix = "vTotal";
    // The size must be strictly greater, since all_of is true for an empty range and would accept
    // plain vTotal; vTotal12 passes, vTotalX does not.
    return base.size() > prefix.size() && base.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(base.begin() + static_cast<long>(prefix.size()), base.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<BuiltinVariableSpec> builtinVariableSpecFor(const std::string& baseName) {
    if (baseName == "vCount") return BuiltinVariableSpec{"record_count", std::nullopt};
    if (baseName == "vTotal" || isNumberedTotal(baseName)) return BuiltinVariableSpec{"Sum", baseName};
    for (const auto& statistic : builtinStatisticComputationSpecs()) {
        if (statistic.variableName == baseName) return BuiltinVariableSpec{statistic.resultColumn, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace fernhollow
