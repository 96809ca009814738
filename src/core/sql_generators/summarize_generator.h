#pragma once

#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class SummarizeGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// The Summarize section of the context's task for a given configuration text
// ("<groups>|<subtotals>|<others>|<presort>"); Crosstab falls back to it.
std::string summarizeSectionSql(const GenerationContext& context, const std::string& configText);

}  // namespace fernhollow
