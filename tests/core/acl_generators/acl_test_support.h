#pragma once

// Fixtures of the ACL generator tests: flows built from TaskSpec rows, a project path in the
// Windows form the ACL program writes, and the status echo line of a task in that project.

#include <string>

#include "core/sql_generators/generator_test_support.h"

namespace fernhollow::testing {

inline const std::string kAclProjectPath = "C:\\ACL\\Audit.ACL";

inline std::string echoLine(const std::string& reportedName) {
    return "EXECUTE 'cmd /c echo Status " + reportedName + "  Complete >> \"C:\\ACL\\QXJ_Status.log\"' ASYNC\n";
}

// The task of the flow with that id.
inline const AnalyticsTaskModel& taskWithId(const std::vector<AnalyticsTaskModel>& tasks, const std::string& id) {
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == id) return task;
    }
    throw std::runtime_error("no task " + id);
}

}  // namespace fernhollow::testing
