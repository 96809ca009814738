/*
 * Yields a path only when there is a worker to read it, with surrounding blanks trimmed off.
 */
#include "ui/formula/field_variable_context.h"

#include "core/utils/config_text.h"

namespace fernhollow::ui {

std::optional<std::string> FieldVariableContext::sessionPath() const {
    if (!projectPath || !database) return std::nullopt;
    std::string trimmed = config_text::trim(*projectPath);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace fernhollow::ui
