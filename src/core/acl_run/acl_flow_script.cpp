/*
 * Produces the ACL script for a flow by checking the input, dropping the tasks that must not run
 * and handing the rest to the ACL generator. generate reports each obstacle by throwing;
 * generateForRun wraps it for callers that want a script or nothing. viewText works on a finished
 * script and only hides lines, so its result is for reading and not for running.
 */
#include "core/acl_run/acl_flow_script.h"

#include <iostream>

#include "core/acl/acl_project_lines.h"
#include "core/acl_generators/acl_generator.h"
#include "core/acl_generators/print_report_acl_code.h"
#include "core/models/analytics_task_model.h"
#include "core/print_report/print_report_acl_generator.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"

namespace fernhollow::acl_run {
namespace {

// Lines that begin with these (once trimmed) are for the application's runs, not for the reader.
const char* const kRunOnlyLinePrefixes[] = {
    "^BATCH    Tolvenwick",
    "[PARENT_FOLDER_ID]",
    "EXECUTE 'cmd /c echo Status",
};

// Matches prefixes on the trimmed line, so indented lines are caught too. The comparison is exact
// in case and spacing: a "^BATCH" line with one blank before the name stays visible.
bool isRunOnlyLine(std::string_view line) {
    const std::string_view trimmed = acl_project_lines::trimmed(line);
    for (const char* prefix : kRunOnlyLinePrefixes) {
        if (trimmed.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

TaskModelList AclFlowScript::generatorTasks(const std::vector<AnalyticsTask>& tasks,
                                            const std::vector<TaskConnection>& connections) {
    // A task the user switched off, and everything downstream of it, stays out of the script:
    // the status monitor does not follow them, and the program must not run them.
    std::vector<AnalyticsTask> copies = tasks;
    // The connectors go unfiltered into both calls: filterRunnable needs them to find what lies
    // downstream of a disabled task, and buildModelTasks also receives those that touch a dropped
    // task.
    return VisualFlowSqlRunner::buildModelTasks(TaskDisableState::filterRunnable(copies, connections), connections);
}

// The checks run from cheap to costly, and their order decides which message is shown when several
// apply: a flow without tasks and without a project reports the missing tasks.
std::string AclFlowScript::generate(const AclFlowScriptInput& input) {
    if (input.tasks.empty()) throw AclFlowScriptUnavailable("No tasks to generate code from");
    if (!input.projectName || input.projectName->empty()) {
        throw AclFlowScriptUnavailable("Please select an ACL project file first");
    }
    TaskModelList models = generatorTasks(input.tasks, input.connections);
    if (models.empty()) throw AclFlowScriptUnavailable("No runnable tasks — all tasks are disabled or blocked");
    std::optional<std::string> customHeader;
    // A header text that is stored while its switch is off is not passed as the custom header.
    if (input.settings.useCustomHeader) customHeader = input.settings.customHeader;
    const PrintReportAclCodeGenerator printReports;
    // The print report code is built from all tasks of the input, while the models hold only the
    // runnable ones.
    return acl::AclGenerator::generateAclCode(models, *input.projectName, input.settings, customHeader, input.flowName,
                                              input.projectPath,
                                              acl::buildPrintReportAclCodeByTaskId(input.tasks, printReports));
}

std::optional<std::string> AclFlowScript::generateForRun(const AclFlowScriptInput& input,
                                                         const std::function<void(const std::string&)>& trace) {
    // These two cases return without a trace line. A flow whose tasks are all disabled gets past
    // this test, and generate then throws.
    if (input.tasks.empty() || !input.projectName || input.projectName->empty()) return std::nullopt;
    try {
        return generate(input);
    } catch (const std::exception& error) {
        const std::string line = std::string("Error generating ACL code: ") + error.what();
        // A given trace callback replaces the output to standard error; the line is not written to
        // both.
        if (trace) trace(line);
        else std::cerr << line << '\n';
        return std::nullopt;
    }
}

std::string AclFlowScript::viewText(const std::string& script) {
    std::vector<std::string> shown;
    for (const std::string& line : acl_project_lines::splitAtLineFeeds(script)) {
        if (!isRunOnlyLine(line)) shown.push_back(line);
    }
    return acl_project_lines::joinLines(shown);
}

}  // namespace fernhollow::acl_run
