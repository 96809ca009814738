#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records/task_scalar_variable.h"

namespace fernhollow {

// Names of flow variables: base name, a dot and the task key (vCount.Task003).

// The trimmed name ends in ".Task<digits>" with optional "_Task<digits>" groups (any case).
bool isTaskQualifiedFlowVariableName(const std::string& name);

// The trimmed text before the last dot; the trimmed name when there is no dot or it comes first.
std::string baseNameFromQualifiedOrPlain(const std::string& name);

// The trimmed text after the last dot; none without a dot or when the dot is last.
std::optional<std::string> taskKeySuffixFromQualifiedName(const std::string& name);

// The number of a key that starts with "Task" and digits (any case): Task007 -> 7, task12b -> 12.
std::optional<long long> taskOrdinalFromTaskKey(const std::string& key);

// Display order of two variable names: by task ordinal (Task2 before Task10), keys with an
// ordinal before those without, then by lowered key, then by lowered base name.
int compareFlowVariableDisplayKeys(const std::string& a, const std::string& b,
                                   const std::optional<std::string>& fallbackTaskKeyA = std::nullopt,
                                   const std::optional<std::string>& fallbackTaskKeyB = std::nullopt);

// The order of every variable list shown or stored after propagation.
int compareTaskScalarVariablesForDisplay(const TaskScalarVariable& a, const TaskScalarVariable& b);

// Sorts in place by compareTaskScalarVariablesForDisplay; ties keep their order.
void sortTaskScalarVariablesForDisplay(std::vector<TaskScalarVariable>& variables);

// The propagated variables joined with the task-qualified names found live in the session
// (liveTypes keyed by lowered name), sorted for display.
std::vector<TaskScalarVariable> mergePropagatedWithLiveFlowVariableNames(
    const std::vector<TaskScalarVariable>& propagated, const std::vector<std::string>& liveNames,
    const std::map<std::string, std::string>& liveTypes);

// What to say of a placeholder in `text` written with a variable's bare name ({{vLimit}}) where
// the variables that reach the task hold it only under its working name ({{vLimit.Task024}}):
// the run would not find the bare name. None when every placeholder is a name they hold, or not
// one of theirs at all (a session variable).
std::optional<std::string> bareFlowVariableHint(const std::string& text, const std::vector<TaskScalarVariable>& reaching);

}  // namespace fernhollow
