#pragma once

#include <string>

#include "core/variables/placeholder_value_formatter.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {

class DuckDbManager;

// Replaces every {{name}} of a text by the current value of the variable it names: a task
// variable (vCount.Task003, read from the producing task's table or the session), or a plain
// session variable (rate). Each value is written in the form its place in the text needs
// (see PlaceholderValueFormatter); values are never rescanned for placeholders.
class TaskVariablePlaceholderResolver {
public:
    static bool containsPlaceholders(const std::string& text);

    // Throws TaskVariableResolutionException for the first placeholder that cannot be resolved;
    // never returns a partly resolved text. A text without placeholders runs no query.
    static std::string resolve(const std::string& text, DuckDbManager& manager, TaskVariableResolveMode mode);

    // The value of one trimmed name, with its DuckDB type name.
    static PlaceholderValue lookupValue(const std::string& name, DuckDbManager& manager);
};

}  // namespace fernhollow
