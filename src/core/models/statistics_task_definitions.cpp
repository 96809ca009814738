/*
 * Supplies the fixed table of built-in statistics, each entry pairing its result names with a
 * function that builds the SQL aggregate. Callers share one table by reference.
 */
#include "core/models/statistics_task_definitions.h"

namespace fernhollow {
namespace {

// The lambda copies the pointer, not the characters, so function must outlive the table, as string
// literals do. With "MIN" and the column "AMOUNT" in quotes it builds MIN("AMOUNT").
StatisticComputationSpec aggregate(const char* id, const char* label, const char* variable, const char* column,
                                   const char* function, StatisticRows rows = StatisticRows::all) {
    return StatisticComputationSpec{id,
                                    label,
                                    variable,
                                    column,
                                    [function](const std::string& c) { return std::string(function) + "(" + c + ")"; },
                                    "Decimal",
                                    rows};
}

}  // namespace

const std::vector<StatisticComputationSpec>& builtinStatisticComputationSpecs() {
    // The record count is written out because it ignores the column and is an Integer, while the
    // helper sets "Decimal". COUNT(*) also counts rows where the field is NULL.
    static const std::vector<StatisticComputationSpec> specs = {
        {"record_count", "Record count", "vRecordCount", "record_count",
         [](const std::string&) { return std::string("COUNT(*)"); }, "Integer"},
        aggregate("min", "Minimum", "vMin", "min_value", "MIN"),
        aggregate("max", "Maximum", "vMax", "max_value", "MAX"),
        aggregate("avg", "Average", "vAvg", "avg_value", "AVG"),
        aggregate("sum", "Sum", "vSum", "sum_value", "SUM"),
        aggregate("median", "Median", "vMedian", "median_value", "MEDIAN", StatisticRows::middleValues),
        aggregate("mode", "Mode", "vMode", "mode_value", "MODE", StatisticRows::mostFrequentValues),
        aggregate("stddev", "Standard deviation", "vStdDev", "stddev_value", "STDDEV"),
        aggregate("variance", "Variance", "vVariance", "variance_value", "VARIANCE"),
    };
    return specs;
}

}  // namespace fernhollow
