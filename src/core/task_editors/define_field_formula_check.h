#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/define_field_config.h"

namespace fernhollow {

class DuckDbManager;

// The outcome of a Define Field formula check.
struct DefineFieldFormulaCheckResult {
    bool ok = false;
    std::string message;
    std::optional<std::string> aclCategory;  // set on success only
    std::optional<std::string> sqlType;      // set on success only
    std::optional<std::string> duckDbType;   // set only when DuckDB answered
    // DuckDB divides in floating point, decimal amounts too: such a field's values are not exact
    // (665.91 / 1.2 is 554.92499..., so ROUND(…, 2) gives 554.92).
    bool floatingPointDivision = false;

    static DefineFieldFormulaCheckResult failure(std::string message) { return {false, std::move(message), {}, {}, {}}; }
};

// Set from another thread to abandon a check (a newer keystroke): the check stops before its next
// query and answers with `cancelled`.
using FormulaCheckCancel = std::shared_ptr<std::atomic<bool>>;

// Asks DuckDB for the type a Define Field formula would have, over typed NULLs for the input
// fields and typed constants for the variables. DuckDB prepares exactly one SELECT and never runs
// it: a formula that would make a second statement is not valid. In the project when a path is
// given (falling back to a throw-away in-memory database), else in memory. Every outcome is a result.
struct DefineFieldFormulaCheck {
    struct Input {
        std::vector<FieldCondition> conditions;
        std::optional<std::string> projectPath;
        std::string formula;
        FieldList fields;
        bool isConditional = false;
        std::vector<TaskScalarVariable> variables;
    };

    static DefineFieldFormulaCheckResult check(const Input& input, DuckDbManager& manager,
                                               const FormulaCheckCancel& cancel = nullptr);
    static DefineFieldFormulaCheckResult cancelled() { return DefineFieldFormulaCheckResult::failure("Check cancelled."); }

    // The propagated variables plus one for each placeholder of the formula that names none of
    // them, typed from the project's session variable of that name (else "Integer").
    static std::vector<TaskScalarVariable> variablesForFormulaCheck(const std::optional<std::string>& projectPath,
                                                                    const std::string& formula,
                                                                    const std::vector<TaskScalarVariable>& variables,
                                                                    DuckDbManager& manager,
                                                                    const FormulaCheckCancel& cancel = nullptr);
    // The category of a formula made only of placeholders joined by "+"; none otherwise.
    static std::optional<std::string> aclCategoryFromPlaceholderOnlyFormula(
        const std::string& formula, const std::vector<TaskScalarVariable>& variables);
    // Every {{name}} replaced by its variable's typed constant (longest names first), the rest by
    // an integer constant.
    static std::string replacePlaceholders(const std::string& sql, std::vector<TaskScalarVariable> variables);
};

}  // namespace fernhollow
