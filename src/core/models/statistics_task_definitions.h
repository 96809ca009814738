#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fernhollow {

// Which rows a statistic reads. Median and mode read a few values picked from one histogram of the
// field (far cheaper than DuckDB's MEDIAN and MODE over every row) and keep the column's type.
enum class StatisticRows {
    all,                // every row of the task's input
    middleValues,       // the one or two values at the middle positions (NULL for the second when odd)
    mostFrequentValues  // the first row, in input order, holding a value of the highest frequency
};

// One built-in statistic of the Statistics task.
struct StatisticComputationSpec {
    std::string id;
    std::string label;
    std::string variableName;  // base name of the scalar variable holding the result
    std::string resultColumn;  // alias in the generated SELECT
    // Builds the aggregate over an already quoted column expression.
    std::function<std::string(const std::string& column)> sqlForColumn;
    std::string resultType;  // "Integer" or "Decimal"
    StatisticRows rows = StatisticRows::all;
};

// The nine built-in statistics, in the order of the generated SELECT columns and of the
// variable assignments. Built once, never changed.
const std::vector<StatisticComputationSpec>& builtinStatisticComputationSpecs();

}  // namespace fernhollow
