#include "core/exports/export_path_variables.h"

#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

void checkExportPathVariables(const std::string& writtenPath, DuckDbManager& manager) {
    size_t open = writtenPath.find("{{");
    while (open != std::string::npos) {
        const size_t close = writtenPath.find("}}", open + 2);
        if (close == std::string::npos) return;
        const std::string placeholder = writtenPath.substr(open, close + 2 - open);
        const std::string value =
            TaskVariablePlaceholderResolver::resolve(placeholder, manager, TaskVariableResolveMode::plain);
        if (value.find('/') != std::string::npos || value.find('\\') != std::string::npos ||
            value.find("..") != std::string::npos) {
            throw FernhollowException("The value of the variable " + config_text::trim(placeholder.substr(2, placeholder.size() - 4)) +
                                      " cannot be part of an export file name: it holds a folder separator or \"..\".");
        }
        open = writtenPath.find("{{", close + 2);
    }
}

}  // namespace fernhollow
