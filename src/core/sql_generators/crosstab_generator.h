#pragma once

#include <string>

#include "core/models/crosstab_config.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class CrosstabGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// "<field>_<method word>", e.g. Amount_avg.
std::string crosstabAggAlias(const CrosstabAggSpec& spec);
// The aggregate call of one value spec, with " AS <alias>" when an alias is given.
std::string crosstabAggregateSql(const CrosstabAggSpec& spec, const std::string& alias = "");

}  // namespace fernhollow
