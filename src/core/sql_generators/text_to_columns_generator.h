/*
 * Declares the task generator that splits a text field into columns or rows.
 */
#pragma once

#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class TextToColumnsGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

}  // namespace fernhollow
