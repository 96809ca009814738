#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// Every flow numbers its tasks from Task001, so the row table of a generated task name carries the
// flow's tag (the id's letters and digits): Task001 of flow 1734400000123 writes
// Task001_F1734400000123. Any other name, a name without a flow (a script, a flow not saved yet)
// and a flow id without a digit leave the name as it is.
std::string flowTaskTableName(const std::string& tableName, const std::optional<std::string>& flowId);

// Whether the trimmed name is a generated task table of a flow (Task001_F<tag>, the tag holding a
// digit), ignoring case.
bool isFlowTaskTableName(const std::string& name);

// Whether the trimmed name is one of the system's own working tables (__qxj_..., any case): never
// listed or offered as the user's.
bool isInternalTableName(const std::string& name);

// The task name inside a flow task table name (Task001 of Task001_F17); any other name trimmed.
std::string taskNameOfFlowTaskTable(const std::string& name);

}  // namespace fernhollow
