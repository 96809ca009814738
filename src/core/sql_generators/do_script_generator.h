#pragma once

#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

// The script name as a DO line names it: bare when it is a plain identifier, else double-quoted
// with its double quotes doubled, line breaks removed.
std::string doScriptTargetText(const std::string& scriptName);

class DoScriptGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

}  // namespace fernhollow
