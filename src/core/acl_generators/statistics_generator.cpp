/*
 * Writes a STATISTICS command for one field, then copies the variables it sets into variables
 * named for the task. The copies have to follow the command directly, since a later STATISTICS
 * sets the same names again. The task's filter, if it has one, is split into an IF condition and a
 * record limit clause.
 */
#include <array>

#include "core/acl_generators/acl_filter.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/utils/config_text.h"
#include "core/variables/acl_variable_naming.h"

namespace fernhollow::acl {

namespace {

// The results STATISTICS leaves behind, stored under the task's names in this order.
constexpr std::array<const char*, 9> kStatisticsResults = {"LOW1",     "HIGH1", "RANGE1", "ABS1",  "AVERAGE1",
                                                           "MIN1",     "MAX1",  "TOTAL1", "COUNT1"};

std::string _statisticsCommand(const std::string& field, const std::string& filter) {
    const std::string command = "STATISTICS ON " + field + " TO SCREEN";
    const std::string trimmed = config_text::trim(filter);
    if (trimmed.empty()) return command;
    const AclFilterParts parts = splitFirstRecordsToken(trimmed, FirstRecordsTokenRemoval::everyOccurrence);
    // The limit clause stands after the condition. A filter that holds only first-records tokens
    // leaves the condition empty, and the test then keeps a bare IF out of the command.
    return command + (parts.condition.empty() ? "" : " IF " + parts.condition) + parts.firstClause;
}

}  // namespace

std::string generateStatisticsCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                   const std::string& path, const std::string& level) {
    const std::string field = config_text::trim(task.inputData);
    AclTaskText text(level);
    text.headComment(task, " (" + (field.empty() ? std::string("not configured") : field) + ")");
    text.inputTableLines(task, input);

    // Without a field the assignments are left out too, as no command would have set the results
    // they read.
    if (field.empty()) {
        text.comment("No numeric field configured for Statistics");
    } else {
        text.line(_statisticsCommand(field, task.filter.value_or("")));
        for (const char* result : kStatisticsResults) {
            text.line(AclSetVariableNaming::qualify(task.name, result) + " = " + result);
        }
    }
    text.statusEchoIfFolder(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
