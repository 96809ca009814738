#pragma once

#include <string>
#include <vector>

#include "core/models/define_field_config.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class DefineFieldGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// The SQL expression of an unsaved definition (field name "_", the trimmed formula); throws
// FieldDefinitionError when the formula is empty. Used by the editor's formula check.
std::string buildDefineFieldSqlExpression(const std::vector<FieldCondition>& conditions,
                                          const std::vector<std::string>& fieldNames, const std::string& formula,
                                          bool isConditional);

// One value expression (a formula or a condition's value) as DuckDB SQL.
std::string convertDefineFieldValueToSql(const std::string& formula, const std::vector<std::string>& fieldNames);
// One condition as DuckDB SQL.
std::string convertDefineFieldConditionToSql(const std::string& condition, const std::vector<std::string>& fieldNames);

}  // namespace fernhollow
