#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

class SqlGateway;

// Whether the name is one of a flow's own working tables (Task001, Task001_F<flow tag>), never a
// table of the user's.
bool isFlowWorkingTableName(const std::string& name);

// The tables of the user's that a task writes, trimmed: the table its generator writes and the one
// its app-side import writes (the two rules may name different tables), leaving out working tables.
std::vector<std::string> userTablesWrittenBy(const AnalyticsTask& task);

// A table of the project that a run would replace though the flow did not make it.
struct ReplacedUserTable {
    std::string name;    // as the project holds it
    std::string madeBy;  // "Add Table import", "the flow "Q2"", "an unknown source", ...
};

// The user's tables a run of the flow's runnable tasks would replace that this flow did not make:
// their provenance names another maker (an import through Add Table, a script, another flow) or
// none. A window run asks before it replaces them; a batch run, which cannot ask, refuses. Once the
// flow has written a table, its provenance names the flow and the question does not come again.
// `flowId` none: a flow not stored yet, whose earlier runs' tables name no flow either.
std::vector<ReplacedUserTable> findReplacedUserTables(SqlGateway& gateway, const std::vector<AnalyticsTask>& tasks,
                                                      const std::vector<TaskConnection>& connections,
                                                      const std::optional<std::string>& flowId);

// "The flow "Q2" would replace 2 tables it did not make: "mth_copy" (Add Table import), ..."
std::string replacedUserTablesText(const std::string& flowName, const std::vector<ReplacedUserTable>& tables);

}  // namespace fernhollow
