#pragma once

// One generator per task kind, each in the file named after its kind
// (acl_generators/sort_data_generator.cpp holds generateSortDataCode). A generator turns one
// generator task into its ACL text: the head comment at the comment level "high", the input table
// lines, the kind's commands, and the status echo line that tells the status-log monitor that
// the task has finished. Shared pieces live in acl_task_text.h; the frame (acl_generator.h)
// orders the tasks and dispatches through the table of acl_generator_registry.cpp.
//
// "input" is the upstream task the frame hands on (may be null), "path" the full path of the ACL
// project file, "level" the comment detail level. An incomplete configuration never fails: the
// generator writes its fallback comments. Generators that always end with the status echo line
// throw AclGenerationException when the project path has no folder.

#include <optional>
#include <string>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow::acl {

// Tables and records.
std::string generateOpenTableCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level);
std::string generateExtractDataCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level);
std::string generateSortDataCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level);
std::string generateJoinTableCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                  const TaskModelList& allTasks, const std::string& path, const std::string& level);
std::string generateAppendCode(const AnalyticsTaskModel& task, const TaskModelList& allTasks, const std::string& path,
                               const std::string& level);
std::string generateDefineFieldCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level);
std::string generateFlattenFileCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                    const std::string& path, const std::string& level);

// Aggregates and audit tests.
std::string generateRunningTotalsCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                      const std::string& path, const std::string& level);
std::string generateSummarizeCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                  const std::string& level, const std::string& aclProjectPath);
std::string generateDuplicatesCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                   const std::string& path, const std::string& level);
std::string generateSampleCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                               const std::string& path, const std::string& level);
std::string generateCountCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                              const std::string& path, const std::string& level);
std::string generateTotalCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                              const std::string& path, const std::string& level);
std::string generateStatisticsCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                   const std::string& path, const std::string& level);
std::string generateSequenceCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level);
std::string generateCrosstabCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const std::string& path, const std::string& level);
std::string generateBenfordAnalysisCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                        const std::string& path, const TaskModelList& allTasks,
                                        const std::string& level);

// Import, export, variables and scripts.
std::string generateImportDataCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level,
                                   const std::optional<std::string>& printReportCode);
std::string generateExportToExcelCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                      const std::string& path, const std::string& level);
std::string generateExportToDelimitedCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                          const std::string& path, const std::string& level);
std::string generateSetVariableCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level);
std::string generateDoScriptCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level);
std::string generateCommentsCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level);

}  // namespace fernhollow::acl
