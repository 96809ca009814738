#include "core/sql_executor/flow_run_failure_log.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/utils/console_log.h"

namespace fernhollow {

void FlowRunFailureLog::record(DuckDbManager& manager, const std::string& what, const std::string& message,
                               const std::optional<std::string>& flowId, const std::optional<std::string>& taskName,
                               const std::optional<std::string>& summary) {
    SqlLogger* logger = manager.logger();
    if (!logger || !manager.isOpen()) return;
    try {
        const int64_t id = logger->logBefore("Visual Flow", what, flowId, taskName);
        if (id >= 0) logger->logAfter(0, id, summary, std::nullopt, "error", message);
        // The run ends here: the rows of its earlier statements are in the project with this one.
        manager.writeDeferredLogRows();
    } catch (const std::exception& error) {
        logTrace(std::string("Warning: Failed to log the run's failure: ") + error.what());
    }
}

}  // namespace fernhollow
