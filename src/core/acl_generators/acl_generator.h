#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/app_settings.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow::acl {

// Print-report import text by Import Data task id.
using PrintReportCodeMap = std::map<std::string, std::string>;
// The task that feeds a task, by the fed task's id.
using UpstreamMap = std::map<std::string, const AnalyticsTaskModel*>;

// Turns the tasks of one flow into one ACL script: the header, then each task in run order with
// a step comment and its kind's text, then the closing. Generation runs on the caller's thread;
// an exception of the sort or of a task generator stops it (no partial script).
class AclGenerator {
public:
    AclGenerator() = delete;

    // The whole script. Throws AclGenerationException for a connection to an id that is no
    // task's, and passes on the failures of the task generators.
    static std::string generateAclCode(const TaskModelList& tasks, const std::string& projectName,
                                       const AppSettings& settings, const std::optional<std::string>& customHeader,
                                       const std::optional<std::string>& flowName, const std::string& projectPath,
                                       const std::optional<PrintReportCodeMap>& printReportCode = std::nullopt,
                                       std::optional<std::time_t> generatedAt = std::nullopt);

    // Run order: along the connections, the ready task highest on the canvas (then leftmost)
    // first. Tasks on or below a cycle are left out without a word.
    static std::vector<const AnalyticsTaskModel*> _sortTasksTopologically(const TaskModelList& tasks);

    // For every task fed by another, the last feeding task in list order.
    static UpstreamMap _createDependencyMap(const TaskModelList& tasks);

    // The task's text from the generator of its kind, or the one comment line of a skipped kind.
    static std::string _generateTaskCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* upstream,
                                         const TaskModelList& allTasks, const std::string& commentLevel,
                                         const std::string& projectPath,
                                         const std::optional<PrintReportCodeMap>& printReportCode);

    // "COMMENT ----------- Step <n> -- <task name> -- <task type> -----------", the type as "TaskType.<member>" ("TaskType.openTable")
    static std::string stepCommentLine(int stepNumber, const AnalyticsTaskModel& task);
};

}  // namespace fernhollow::acl
