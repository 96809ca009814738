#pragma once

#include <string>

#include "core/sql_generators/task_filter.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

// Shared steps of Count, Total and Statistics: the prepared filter and where to select from.
struct CountingSource {
    TaskFilter filter;
    std::string setup;    // statement before the task's statements, or ""
    std::string source;   // what to select from
    std::string cleanup;  // statement after the task's statements, or ""
};

CountingSource prepareCountingSource(const GenerationContext& context, const std::string& quotedInput);

// The variable name in a SET VARIABLE statement: bare in an ad-hoc run, else flow-qualified.
std::string scalarVariableName(const GenerationContext& context, const std::string& baseName);

// The filter and limit lines of a "SELECT * FROM <source>" subquery, each "  "-indented and ended by "\n".
std::string countingFilterLines(const CountingSource& source);

// The text that ends a section: the cleanup statement, if any, after an empty line.
std::string countingCleanup(const CountingSource& source);

}  // namespace fernhollow
