#pragma once

#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class UnpivotGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// Whether the unpivot fields fall into more than one type category (unknown types aside).
bool unpivotFieldsHaveMixedTypes(const std::vector<std::string>& unpivotFields, const std::vector<AclField>& fields);

}  // namespace fernhollow
