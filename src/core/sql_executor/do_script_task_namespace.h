#pragma once

#include <string>

namespace fernhollow {

// True when the trimmed name is a task table name like Task007.
bool isDoScriptTaskTempName(const std::string& name);

// Moves the TaskNNN tables of a called script into the calling task's namespace
// (Task001 -> Task007_Task001), so a script's working tables do not overwrite the flow's.
std::string applyDoScriptTaskNamespace(const std::string& sql, const std::string& taskName);

}  // namespace fernhollow
