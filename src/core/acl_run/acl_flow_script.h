#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_settings.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow::acl_run {

// What the script of the canvas flow is made from.
struct AclFlowScriptInput {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    std::optional<std::string> projectName;
    std::string projectPath;
    std::optional<std::string> flowName;
    AppSettings settings;
};

// The flow has no tasks or no project to write a script for.
class AclFlowScriptUnavailable : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The ACL script of the flow on the canvas, for a run and for the code dialog.
class AclFlowScript {
public:
    AclFlowScript() = delete;

    // One generator task per runnable canvas task (neither disabled nor downstream of a disabled
    // one), in canvas order, each with its outgoing connectors to runnable tasks in connector order.
    static TaskModelList generatorTasks(const std::vector<AnalyticsTask>& tasks,
                                        const std::vector<TaskConnection>& connections);

    // The script; throws AclFlowScriptUnavailable "No tasks to generate code from" without tasks and
    // "Please select an ACL project file first" without a project name, "No runnable tasks — all
    // tasks are disabled or blocked" when every task is off, and passes on the
    // generators' failures.
    static std::string generate(const AclFlowScriptInput& input);

    // The script for a run: none without tasks or a project name, or when generation fails (the
    // failure is printed).
    static std::optional<std::string> generateForRun(const AclFlowScriptInput& input,
                                                     const std::function<void(const std::string&)>& trace = {});

    // The script as the user reads it: without the batch header, the parent folder line and the
    // status echo lines, which only the application's own runs need.
    static std::string viewText(const std::string& script);
};

}  // namespace fernhollow::acl_run
