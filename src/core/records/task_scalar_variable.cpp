/*
 * Gives a published task variable the forms other code needs: a retyped copy, an ordered JSON
 * object, a label and a source hint.
 */
#include "core/records/task_scalar_variable.h"

namespace fernhollow {

TaskScalarVariable TaskScalarVariable::copyWith(const std::optional<std::string>& newDataType) const {
    TaskScalarVariable copy = *this;
    if (newDataType) copy.dataType = *newDataType;
    return copy;
}

nlohmann::ordered_json TaskScalarVariable::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["baseVariableName"] = baseVariableName;
    json["qualifiedName"] = qualifiedName;
    json["sourceTaskId"] = sourceTaskId;
    json["sourceTableName"] = sourceTableName;
    json["sourceColumnName"] = sourceColumnName;
    json["dataType"] = dataType;
    return json;
}

std::string TaskScalarVariable::displayLabel() const { return qualifiedName + "    Variable, " + dataType; }

std::string TaskScalarVariable::sqlSourceHint() const {
    // The column name alone picks the hint; for variable_value the table name is left out of the
    // text, since a session variable is not described by a table.
    if (sourceColumnName == "variable_value") return "DuckDB session variable (Set Variable task)";
    return "SQL column \"" + sourceColumnName + "\" in table \"" + sourceTableName + "\"";
}

}  // namespace fernhollow
