#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/join_table_config.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class JoinTableGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// The ON clause from the conditions, or from the key lists when there are none; none without keys.
std::optional<std::string> buildJoinOnClauseSql(const JoinTableConfig& config, const std::vector<std::string>& primary,
                                                const std::vector<std::string>& secondary);
// One condition as SQL; none when a side comes out empty.
std::optional<std::string> joinConditionToSql(const JoinCondition& condition, const std::vector<std::string>& primary,
                                              const std::vector<std::string>& secondary);
// Similarity between 0 and 1 of two side expressions (trimmed and lower-cased as configured).
std::string buildFuzzySimilaritySql(const std::string& left, const std::string& right, const FuzzyMatchConfig& fuzzy);
// The expression with its field names qualified by the alias ("p" or "s").
std::string qualifyJoinSideExpression(const std::string& expression, const std::string& alias,
                                      const std::vector<std::string>& known);

}  // namespace fernhollow
