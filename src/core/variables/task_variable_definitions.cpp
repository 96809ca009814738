/*
 * Works out which variables a task publishes from its type and settings. A table pairs task types
 * with producer functions, and each producer fills in a base name, a qualified name and the table
 * and column that hold the value. Set Variable entries go through one shared routine that takes a
 * callback for undeclared types: the plain route guesses from the literal, the aligned route asks
 * DuckDB first. The placeholder resolver looks values up by the same base.key names, so a change
 * of naming here has to be matched there.
 */
#include "core/variables/task_variable_definitions.h"

#include <functional>
#include <set>

#include "core/models/analytics_task.h"
#include "core/models/set_variable_config.h"
#include "core/models/statistics_task_definitions.h"
#include "core/models/task_type.h"
#include "core/records/variable_data_type.h"
#include "core/variables/acl_variable_naming.h"
#include "core/variables/duckdb_type_inference.h"

namespace fernhollow {
namespace {

using variable_text::isBlank;
using variable_text::trim;
namespace vdt = variable_data_type;

// The placeholder resolver selects this column by a literal of its own when it falls back to the
// task's table, so a rename has to be made in both places.
constexpr const char* kSetVariableColumn = "variable_value";

// The key fills both the source task id and the source table name, because the output table goes
// by the task's key. The recorded source id is therefore the trimmed task name when there is one,
// not task.id.
TaskScalarVariable makeVariable(const std::string& base, const std::string& qualified, const std::string& key,
                                const std::string& column, const std::string& dataType) {
    return TaskScalarVariable{base, qualified, key, key, column, dataType};
}

// Empty pieces are dropped, so "a, ,b" gives a and b, and an empty text gives no fields.
std::vector<std::string> splitTotalFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        // When no comma is left, the end of the text stands in for it, which moves start past the
        // size and ends the loop. For "a,b" the cut points are 1 and 3, so start runs 0, 2, 4.
        size_t comma = std::min(text.find(',', start), text.size());
        std::string field = trim(std::string_view(text).substr(start, comma - start));
        if (!field.empty()) fields.push_back(std::move(field));
        start = comma + 1;
    }
    return fields;
}

// "totalFields" of the configuration map, else the configuration text split at commas.
std::vector<std::string> totalFieldsOf(const AnalyticsTask& task) {
    // A configuration that throws while it is read counts as absent, and the comma-separated text
    // is used instead.
    try {
        const auto configuration = task.getTaskConfiguration();
        if (configuration.is_object() && configuration.contains("totalFields") &&
            configuration["totalFields"].is_array()) {
            std::vector<std::string> fields;
            for (const auto& element : configuration["totalFields"]) {
                // An element that is not a string is taken as its JSON text, so the number 12
                // becomes the field "12".
                std::string text = trim(element.is_string() ? element.get<std::string>() : element.dump());
                if (!text.empty()) fields.push_back(std::move(text));
            }
            // An array with nothing but blank entries also falls through to the comma-separated
            // text.
            if (!fields.empty()) return fields;
        }
    } catch (const std::exception&) {
    }
    return splitTotalFields(trim(task.inputData));
}

std::vector<TaskScalarVariable> countVariables(const AnalyticsTask& task, bool aclMode) {
    const std::string key = TaskVariableDefinitions::taskOutputTableKey(task);
    if (aclMode) return {makeVariable("COUNT1", AclCountNaming::qualifyForTask(key), key, "COUNT1", vdt::kInteger)};
    return {makeVariable("vCount", "vCount." + key, key, "record_count", vdt::kInteger)};
}

std::vector<TaskScalarVariable> totalVariables(const AnalyticsTask& task, bool aclMode) {
    const std::string key = TaskVariableDefinitions::taskOutputTableKey(task);
    const std::vector<std::string> fields = totalFieldsOf(task);
    std::vector<TaskScalarVariable> variables;
    for (size_t i = 0; i < fields.size(); ++i) {
        // ACL names are built from the field's text, while the flow names below depend only on how
        // many fields there are and on their position.
        if (aclMode) {
            variables.push_back(makeVariable(AclTotalNaming::qualifiedBase(fields[i]),
                                             AclTotalNaming::qualifyForTask(key, fields[i]), key, "TOTAL1",
                                             vdt::kDecimal));
            continue;
        }
        // One field gives vTotal; two give vTotal1 and vTotal2. Adding a second field therefore
        // renames the first variable, and references to the old name no longer match a published
        // one.
        const std::string base = fields.size() == 1 ? "vTotal" : "vTotal" + std::to_string(i + 1);
        variables.push_back(makeVariable(base, base + "." + key, key, "Sum", vdt::kDecimal));
    }
    return variables;
}

std::vector<TaskScalarVariable> statisticsVariables(const AnalyticsTask& task, bool aclMode) {
    if (isBlank(task.inputData)) return {};
    const std::string key = TaskVariableDefinitions::taskOutputTableKey(task);
    std::vector<TaskScalarVariable> variables;
    if (aclMode) {
        for (const char* name : {"LOW1", "HIGH1", "RANGE1", "ABS1", "AVERAGE1", "MIN1", "MAX1", "TOTAL1", "COUNT1"}) {
            // The name is a C string, so it is wrapped before the comparison; == between two bare
            // pointers would compare addresses, not letters.
            const std::string type = std::string(name) == "COUNT1" ? vdt::kInteger : vdt::kDecimal;
            variables.push_back(makeVariable(name, AclSetVariableNaming::qualify(key, name), key, name, type));
        }
        return variables;
    }
    for (const auto& statistic : builtinStatisticComputationSpecs()) {
        variables.push_back(makeVariable(statistic.variableName, statistic.variableName + "." + key, key,
                                         statistic.resultColumn, statistic.resultType));
    }
    return variables;
}

using TypeOfUndeclared = std::function<std::string(const std::string& name, const std::string& value)>;

// A literal that yields no guess is typed Text, so callers need no case for a missing type.
std::string literalGuessOrText(const std::string& value) {
    return DuckDbTypeInference::guessPropagatedDataTypeFromLiteral(value).value_or(vdt::kText);
}

// Entries parsed, blank and repeated names skipped; the same naming in both modes.
std::vector<TaskScalarVariable> setVariableDefinitions(const AnalyticsTask& task, const TypeOfUndeclared& typeOf) {
    if (isBlank(task.inputData)) return {};
    const std::string key = TaskVariableDefinitions::taskOutputTableKey(task);
    std::vector<TaskScalarVariable> variables;
    std::set<std::string> seen;
    for (const auto& entry : parseSetVariableConfig(task.inputData)) {
        const std::string name = trim(entry.name);
        // insert reports whether the name is new, so the first entry of a name wins. The set
        // compares exactly: Rate and rate are both kept.
        if (name.empty() || !seen.insert(name).second) continue;
        const std::string declared = entry.dataType ? trim(*entry.dataType) : std::string();
        // typeOf runs only when the declared type is missing or blank, which spares the aligned
        // route its queries for declared entries.
        const std::string dataType = declared.empty() ? typeOf(name, trim(entry.value)) : declared;
        // A name that is already ACL-qualified is kept whole as the qualified name, and the base
        // is derived from it. Any other name is itself the base: vLimit in Task024 becomes
        // vLimit.Task024.
        if (AclSetVariableNaming::isAclQualifiedName(name)) {
            variables.push_back(makeVariable(AclSetVariableNaming::displaySuffix(key, name), name, key,
                                             kSetVariableColumn, dataType));
        } else {
            variables.push_back(makeVariable(name, name + "." + key, key, kSetVariableColumn, dataType));
        }
    }
    return variables;
}

struct Producer {
    TaskType type;
    std::function<std::vector<TaskScalarVariable>(const AnalyticsTask&, bool)> produce;
};

const std::vector<Producer>& producers() {
    // Built on the first call and then reused. A further task type that publishes variables needs
    // a row here, or variablesProducedBy returns an empty list for it.
    static const std::vector<Producer> table = {
        {TaskType::count, countVariables},
        {TaskType::total, totalVariables},
        {TaskType::statistics, statisticsVariables},
        {TaskType::setVariable,
         [](const AnalyticsTask& task, bool) {
             return setVariableDefinitions(task, [](const std::string&, const std::string& value) {
                 return literalGuessOrText(value);
             });
         }},
    };
    return table;
}

}  // namespace

std::vector<TaskScalarVariable> TaskVariableDefinitions::variablesProducedBy(const AnalyticsTask& task, bool aclMode) {
    for (const auto& producer : producers()) {
        // A task carries its type as display text, so the match is an exact comparison with that
        // text.
        if (task.type == TaskTypeInfo::displayName(producer.type)) return producer.produce(task, aclMode);
    }
    return {};
}

std::vector<TaskScalarVariable> TaskVariableDefinitions::setVariableDefinitionsAligned(
    const AnalyticsTask& task, const std::optional<std::string>& projectPath, DuckDbManager& manager) {
    const std::string key = taskOutputTableKey(task);
    const bool hasProject = projectPath && !isBlank(*projectPath);
    // The callback holds key and hasProject by reference, which works because
    // setVariableDefinitions calls it before returning and does not keep it.
    return setVariableDefinitions(task, [&](const std::string& name, const std::string& value) -> std::string {
        if (auto inferred = DuckDbTypeInference::inferPropagatedDataTypeForRhs(projectPath, value, manager)) {
            return *inferred;
        }
        if (!hasProject) return literalGuessOrText(value);
        // The task-qualified name is asked first, so a value this task has set is preferred to a
        // bare session variable: vLimit.Task024, then vLimit.
        for (const std::string& candidate : {name + "." + key, name}) {
            if (auto duckType = DuckDbTypeInference::readSessionVariableDuckType(*projectPath, candidate, manager)) {
                return DuckDbTypeInference::duckTypeToPropagatedDataType(*duckType);
            }
        }
        // With a project given, the literal is not guessed: a value that neither the expression
        // nor the session could type becomes Text.
        return vdt::kText;
    });
}

}  // namespace fernhollow
