/*
 * Keeps variable values from steering an export into another folder. One function picks the texts
 * to check, the paths or the whole command, and the other resolves each placeholder in them and
 * throws on the first refused value.
 */
#include "core/exports/export_path_variables.h"

#include <optional>

#include "core/sql_utils/sql_utils.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

void checkExportPathVariables(const std::string& writtenPath, DuckDbManager& manager) {
    size_t open = writtenPath.find("{{");
    while (open != std::string::npos) {
        const size_t close = writtenPath.find("}}", open + 2);
        // An opening without a closing is plain text, and nothing after it can be a placeholder.
        if (close == std::string::npos) return;
        const std::string placeholder = writtenPath.substr(open, close + 2 - open);
        // Each placeholder is resolved alone, so separators typed in the path itself stay allowed:
        // in "out/{{name}}" only the value of name is tested.
        const std::string value =
            TaskVariablePlaceholderResolver::resolve(placeholder, manager, TaskVariableResolveMode::plain);
        if (value.find('/') != std::string::npos || value.find('\\') != std::string::npos ||
            value.find("..") != std::string::npos) {
            throw FernhollowException(
                exportPathVariableRefusal(config_text::trim(placeholder.substr(2, placeholder.size() - 4))));
        }
        open = writtenPath.find("{{", close + 2);
    }
}

void checkWrittenExportPaths(const std::string& writtenText, const std::string& resolvedText, DuckDbManager& manager,
                             const std::function<std::vector<std::string>(const std::string&)>& pathsOf) {
    if (writtenText.empty() || writtenText == resolvedText) return;
    std::optional<std::vector<std::string>> paths;
    try {
        paths = pathsOf(writtenText);
    } catch (const std::exception&) {
        paths.reset();
    }
    // A failed reading checks everything, while an empty list checks nothing.
    if (!paths) return checkExportPathVariables(writtenText, manager);
    for (const std::string& path : *paths) checkExportPathVariables(path, manager);
}

}  // namespace fernhollow
