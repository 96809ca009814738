#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fernhollow {

// One built-in statistic of the Statistics task.
struct StatisticComputationSpec {
    std::string id;
    std::string label;
    std::string variableName;  // base name of the scalar variable holding the result
    std::string resultColumn;  // alias in the generated SELECT
    // Builds the aggregate over an already quoted column expression.
    std::function<std::string(const std::string& column)> sqlForColumn;
    std::string resultType;  // "Integer" or "Decimal"
};

// The nine built-in statistics, in the order of the generated SELECT columns and of the
// variable assignments. Built once, never changed.
const std::vector<StatisticComputationSpec>& builtinStatisticComputationSpecs();

}  // namespace fernhollow
