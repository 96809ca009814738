#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The name of the table each canvas task hands downstream. Plain text work on the task list;
// nothing touches the database.
class OutputTableNames {
public:
    OutputTableNames() = delete;

    // Brings every task's outputTableName up to date. Tasks are visited upstream first (along
    // their input connections, canvas order breaking ties), so a pass-through task always takes
    // its upstream's new name; a pass-through task whose first input names no task gets none.
    // In an ACL script a Define Field adds its field to the open table, so there it passes its
    // upstream's name through; in a SQL flow it writes a table of its own. An Import Data task
    // has no input: its output table name is the table its wizard was told to write, and stays.
    static void updateAll(std::vector<AnalyticsTask>& tasks, bool aclScript = false);

    // The table to show for a task in ACL mode; none when the kind has none.
    static std::optional<std::string> detectOutputTableName(const AnalyticsTask& task);

    // Kinds that write a table named after the task.
    static bool writesOwnTable(const std::string& type, bool aclScript = false);
};

}  // namespace fernhollow
