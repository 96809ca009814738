#pragma once

#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

class ExportToPngGenerator : public TaskSqlGenerator {
public:
    std::string generate(const GenerationContext& context) const override;
};

// The target path trimmed, with "/" separators and a ".png" ending (any case kept); empty stays empty.
std::string normalizePngPath(const std::string& path);

}  // namespace fernhollow
