/*
 * Builds one ACL script from a flow by flattening its task graph into a sequence of text blocks.
 * The tasks are first copied with line breaks taken out of their single-line texts, and both the
 * run order and the upstream map then hold pointers into that copy, so it has to outlive them. For
 * each task in order, the script gets a step line and the text that the registry's generator makes
 * from the task, its feeding task and the script-wide settings. The closing commands come last,
 * and an exception on the way discards the text built so far.
 */
#include "core/acl_generators/acl_generator.h"

#include <set>

#include "core/acl_generators/acl_generator_registry.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/acl_generators/script_header_generator.h"
#include "core/sql_executor/execution_order.h"
#include "core/sql_generators/sql_comment.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// The comment line of a kind that has no ACL form (no status echo line follows it).
std::string skippedKindLine(TaskType type) {
    // The three escaped bytes are an em dash in UTF-8, so the returned text carries it in that
    // encoding.
    return "COMMENT \"" + TaskTypeInfo::displayName(type) + "\" is Fernhollow / SQL only in v1 \xE2\x80\x94 skipped for ACL.";
}

// A line break in a name or a one-line setting would start a new ACL command where the text is
// written (flows also come from imported workflows and the assistant). Comments are the one
// kind whose text has lines: each becomes a COMMENT line of its own.
TaskModelList withSingleLineTexts(const TaskModelList& tasks) {
    TaskModelList copy = tasks;
    for (AnalyticsTaskModel& task : copy) {
        task.name = withoutLineBreaks(task.name);
        task.outputTableName = withoutLineBreaks(task.outputTableName);
        if (task.filter) task.filter = withoutLineBreaks(*task.filter);
        if (task.type != TaskType::comments) task.inputData = withoutLineBreaks(task.inputData);
    }
    return copy;
}

}  // namespace

// The sort works on pointers to the caller's tasks, and the result holds such pointers too: the
// list must stay alive and unchanged in size while the order is in use.
std::vector<const AnalyticsTaskModel*> AclGenerator::_sortTasksTopologically(const TaskModelList& tasks) {
    std::set<std::string> ids;
    for (const AnalyticsTaskModel& task : tasks) ids.insert(task.id);
    std::vector<TaskConnection> connections;
    for (const AnalyticsTaskModel& task : tasks) {
        for (const TaskConnectionModel& connection : task.connections) {
            connections.emplace_back(task.id, connection.targetId, 0);
        }
    }
    std::vector<const AnalyticsTaskModel*> pointers;
    for (const AnalyticsTaskModel& task : tasks) pointers.push_back(&task);
    std::vector<const AnalyticsTaskModel*> order = determineExecutionOrder(pointers, connections);

    // A target that is no task's id would come up for its turn once every task feeding it has
    // run; it cannot be put in the script.
    std::set<std::string> placed;
    for (const AnalyticsTaskModel* task : order) placed.insert(task->id);
    std::map<std::string, bool> danglingReached;
    for (const AnalyticsTaskModel& task : tasks) {
        for (const TaskConnectionModel& connection : task.connections) {
            if (ids.count(connection.targetId) != 0) continue;
            const bool sourcePlaced = placed.count(task.id) != 0;
            const auto [entry, added] = danglingReached.emplace(connection.targetId, sourcePlaced);
            // A missing target counts as reached only when each of its sources was placed. With
            // one source in the order and another on a cycle, true && false gives false, and the
            // script is made without an error.
            if (!added) entry->second = entry->second && sourcePlaced;
        }
    }
    for (const auto& [target, reached] : danglingReached) {
        if (reached) throw AclGenerationException("A connection leads to a task that is not in the flow: \"" + target + "\"");
    }
    return order;
}

UpstreamMap AclGenerator::_createDependencyMap(const TaskModelList& tasks) {
    std::set<std::string> ids;
    for (const AnalyticsTaskModel& task : tasks) ids.insert(task.id);
    UpstreamMap upstream;
    for (const AnalyticsTaskModel& task : tasks) {
        for (const TaskConnectionModel& connection : task.connections) {
            // A later feeding task overwrites an earlier one: if A and then B in the list both
            // lead to C, C maps to B. Targets outside the list get no entry.
            if (ids.count(connection.targetId) != 0) upstream[connection.targetId] = &task;
        }
    }
    return upstream;
}

std::string AclGenerator::_generateTaskCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* upstream,
                                            const TaskModelList& allTasks, const std::string& commentLevel,
                                            const std::string& projectPath,
                                            const std::optional<PrintReportCodeMap>& printReportCode) {
    const AclGeneratorDescriptor& row = aclGeneratorDescriptor(task.type);
    if (row.generate == nullptr) return skippedKindLine(task.type);
    std::optional<std::string> reportCode;
    if (printReportCode) {
        const auto found = printReportCode->find(task.id);
        if (found != printReportCode->end()) reportCode = found->second;
    }
    return row.generate(AclTaskInputs{task, upstream, allTasks, commentLevel, projectPath, reportCode});
}

std::string AclGenerator::stepCommentLine(int stepNumber, const AnalyticsTaskModel& task) {
    // generateAclCode passes names already cleaned; a direct caller may not, so the name is
    // cleaned again here.
    return "COMMENT ----------- Step " + std::to_string(stepNumber) + " -- " + withoutLineBreaks(task.name) + " -- " +
           TaskTypeInfo::toString(task.type) + " -----------";
}

std::string AclGenerator::generateAclCode(const TaskModelList& tasks, const std::string& projectName,
                                          const AppSettings& settings, const std::optional<std::string>& customHeader,
                                          const std::optional<std::string>& flowName, const std::string& projectPath,
                                          const std::optional<PrintReportCodeMap>& printReportCode,
                                          std::optional<std::time_t> generatedAt) {
    const TaskModelList flow = withSingleLineTexts(tasks);
    std::optional<PrintReportCodeMap> reportCode = printReportCode;
    if (reportCode && reportCode->empty()) reportCode.reset();

    const std::string headerName = aclHeaderProjectName(projectName, projectPath);
    std::string script = generateScriptHeader(headerName, customHeader, flowName, generatedAt);
    const std::vector<const AnalyticsTaskModel*> order = _sortTasksTopologically(flow);
    const UpstreamMap upstream = _createDependencyMap(flow);
    int step = 1;
    for (const AnalyticsTaskModel* task : order) {
        const auto feeding = upstream.find(task->id);
        // Skipped kinds take a step number as well, so the numbers run without gaps over the
        // order; tasks the sort left out get neither number nor text.
        script += stepCommentLine(step++, *task) + "\n";
        script += _generateTaskCode(*task, feeding == upstream.end() ? nullptr : feeding->second, flow,
                                    settings.commentDetailLevel, projectPath, reportCode);
        // A skipped kind's line has no line feed of its own, so the first one here ends it and the
        // second leaves a blank line.
        script += "\n\n";
    }
    // Turns back on what the SET SAFETY OFF of the setup commands turned off, so the ACL session
    // does not stay without overwrite prompts after the script.
    script += "SET SAFETY ON\n";
    if (settings.quitAclAfterScript) {
        if (isHighDetail(settings.commentDetailLevel)) script += "COMMENT This will close ACL after the script is run\n";
        script += "QUIT\n";
    }
    return script;
}

}  // namespace fernhollow::acl
