/*
 * Writes the ACL code that joins the tables of two tasks into a table named after this task. The
 * configuration gives the keys, the join type, the ids of the two tasks and the fields to keep;
 * the ids are looked up in the task list to get table names. The script closes what is open, opens
 * the primary and the secondary table, joins them and closes the secondary again. If either table
 * cannot be found, the text stops early with a comment.
 */
#include <array>

#include "core/acl_generators/acl_table_name_utils.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/duckdb/console_print.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

struct JoinOption {
    const char* joinType;
    const char* option;
};

// Join types without a row (INNER, FULL, ...) write no option.
constexpr std::array<JoinOption, 3> kJoinOptions = {{
    {"OUTER", "MANY"},
    {"LEFT", "PRIMARY"},
    {"RIGHT", "SECONDARY"},
}};

// The match is exact and case-sensitive; a type that is not in the table gives an empty option.
std::string joinOption(const std::string& joinType) {
    for (const JoinOption& row : kJoinOptions) {
        if (joinType == row.joinType) return row.option;
    }
    return "";
}

// A comma list written inside the command; an empty field list means all fields.
std::string fieldClause(const std::string& list) {
    return list.empty() ? "ALL" : config_text::replaceAll(list, ",", " ");
}

// An empty id and an id without a task both give an empty name, which the caller takes as a table
// that is not specified.
std::string tableOfTask(const std::string& id, const TaskModelList& allTasks) {
    if (id.empty()) return "";
    for (const AnalyticsTaskModel& candidate : allTasks) {
        if (candidate.id == id) return acl::getTableNameForTask(candidate, nullptr, &allTasks);
    }
    return "";
}

}  // namespace

std::string generateJoinTableCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                  const TaskModelList& allTasks, const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);

    // primary keys | secondary keys | join type | primary task id | secondary task id | primary
    // fields | secondary fields
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    // The ids are read by index, so both must be present: with four parts even the primary id is
    // ignored.
    const bool hasIds = parts.size() >= 5;
    const std::string primaryId = hasIds ? parts[3] : "";
    const std::string secondaryId = hasIds ? parts[4] : "";
    const std::string primaryTable = tableOfTask(primaryId, allTasks);
    const std::string secondaryTable = tableOfTask(secondaryId, allTasks);
    // Logged before the checks below, so an id that led to no table can be seen in the log. The
    // input task serves this message alone; the tables come from the ids.
    logInfo("ACL Join Table " + task.name + " (input " + (input != nullptr ? input->name : "none") + ", " +
                 std::to_string(allTasks.size()) + " tasks): primary " + primaryId + " -> " + primaryTable +
                 ", secondary " + secondaryId + " -> " + secondaryTable);

    if (task.inputData.empty()) text.comment("DEBUG: No input data available");
    const std::string primaryKeys = configPart(parts, 0);
    const std::string secondaryKeys = configPart(parts, 1);
    const std::string joinType = configPart(parts, 2, "INNER");
    const std::string primaryFields = configPart(parts, 5);
    const std::string secondaryFields = configPart(parts, 6);

    // Both sides are closed first, so that tables left open by earlier tasks take no part in the
    // join.
    text.line("CLOSE PRIMARY SECONDARY");
    if (primaryTable.empty()) {
        text.comment("Primary table not specified");
        // Leaves before the status echo, as the return for the secondary table does, so no status
        // line is written for a join that did not run.
        return text.take();
    }
    text.line("OPEN " + primaryTable);
    if (secondaryTable.empty()) {
        text.comment("Secondary table not specified");
        return text.take();
    }
    text.line("OPEN " + secondaryTable + " SECONDARY");

    const std::string option = joinOption(joinType);
    if (!primaryKeys.empty() && !secondaryKeys.empty()) {
        text.explain("Join type: " + joinType);
        // Keys "id,year" become PKEY id year, and an empty field list becomes ALL. With the type
        // LEFT the output name is followed by PRIMARY; with INNER no option stands there.
        text.line("JOIN PKEY " + fieldClause(primaryKeys) + " FIELDS " + fieldClause(primaryFields) + " SKEY " +
                  fieldClause(secondaryKeys) + " WITH " + fieldClause(secondaryFields) + " TO " + task.name + " " +
                  option + " PRESORT SECSORT OPEN");
    } else {
        text.comment("Join operation requires key fields");
        text.comment("Please select primary and secondary key fields");
        text.line("JOIN PKEY keyfield FIELDS ALL SKEY keyfield WITH ALL TO " + task.name + " " + option +
                  " PRESORT SECSORT OPEN");
    }
    // The secondary table was needed for the join alone; the OPEN in the command has already
    // opened the result.
    text.line("CLOSE SECONDARY");
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
