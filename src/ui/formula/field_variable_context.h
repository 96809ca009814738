#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow::ui {

class DatabaseWorker;

// What a text field that accepts fields and variables offers: the task's input fields, the
// variables propagated to it and, with a project database path, the project's session variables
// (read on the database worker).
struct FieldVariableContext {
    std::vector<AclField> fields;
    std::vector<TaskScalarVariable> variables;
    std::optional<std::string> projectPath;  // blank counts as none
    bool aclMode = false;                    // variables inserted as %name%
    DatabaseWorker* database = nullptr;

    // The trimmed path, none when blank or when there is no worker to read it.
    std::optional<std::string> sessionPath() const;
};

}  // namespace fernhollow::ui
