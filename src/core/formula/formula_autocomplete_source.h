#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/db_value.h"
#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow {

class DuckDbManager;

struct FormulaAutocompleteSuggestion {
    std::string group;  // "Functions", "Fields", "Task variables" or "Global variables"
    std::string label;
    std::string detail;
    std::string insertText;
};

struct FormulaSessionVariableRow {
    std::string name;
    std::string type;
    std::string value;
};

// Session variables of a project, split into task-qualified (flow) and plain (global) names;
// names unquoted, each lower-cased name once (the first row wins), sorted for display.
struct SessionVariableRows {
    std::vector<FormulaSessionVariableRow> flow;
    std::vector<FormulaSessionVariableRow> global;
};

using GroupedFormulaSuggestions = std::vector<std::pair<std::string, std::vector<FormulaAutocompleteSuggestion>>>;

// What the formula field's autocomplete panel offers: function templates, the task's input
// fields, its variables (propagated ones joined with task-qualified session variables) and the
// project's plain session variables. Replaced, not updated, when its inputs change.
class FormulaAutocompleteSource {
public:
    FormulaAutocompleteSource(std::vector<AclField> fields, std::vector<TaskScalarVariable> variables,
                              std::optional<std::string> projectPath, DuckDbManager& manager);

    std::vector<FormulaAutocompleteSuggestion> buildAllSuggestions() const;

    // The rows of "SELECT * FROM duckdb_variables()".
    static SessionVariableRows splitSessionVariableRows(const DbRows& rows);
    // Rows read elsewhere (the window reads them on its database worker).
    void setSessionRows(SessionVariableRows rows);
    // Reads duckdb_variables() of the project (left open); without a project path nothing is read.
    void loadSessionVariables();

    static std::vector<FormulaAutocompleteSuggestion> filterSuggestions(
        const std::vector<FormulaAutocompleteSuggestion>& suggestions, const std::string& query);
    // Groups in the fixed order, empty ones left out.
    static GroupedFormulaSuggestions groupSuggestions(const std::vector<FormulaAutocompleteSuggestion>& suggestions);
    // The same groups for what the user typed: a group whose names begin with the word comes before
    // one that only mentions it in a description ("Amo": the field Amount above DATE_ADD, whose help
    // speaks of an amount), and inside a group the names that begin with it come first; ties keep
    // the fixed order.
    static GroupedFormulaSuggestions groupSuggestions(const std::vector<FormulaAutocompleteSuggestion>& suggestions,
                                                      const std::string& query);

    const std::vector<FormulaSessionVariableRow>& globalRows() const { return globalRows_; }
    const std::vector<FormulaSessionVariableRow>& flowRows() const { return flowRows_; }
    bool loading() const { return loading_; }

private:
    std::vector<AclField> fields_;
    std::vector<TaskScalarVariable> variables_;
    std::optional<std::string> projectPath_;
    DuckDbManager& manager_;
    std::vector<FormulaSessionVariableRow> globalRows_;
    std::vector<FormulaSessionVariableRow> flowRows_;
    bool loading_ = false;
};

}  // namespace fernhollow
