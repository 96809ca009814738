/*
 * Finds a record length from field positions and hands each task of an execution order to a
 * supplied counter, tracing as it goes. Nothing is stored here: a count lives wherever the counter
 * puts it.
 */
#include "core/run_control/record_counts.h"

#include <algorithm>


namespace fernhollow {

int RecordCounts::calculateRecordLength(const std::vector<AclField>& fields) {
    int length = 0;
    // Positions start at 1, so start 11 with length 5 ends at 15. Taking the maximum makes field
    // order and overlaps irrelevant.
    for (const auto& field : fields) length = std::max(length, field.startPosition + field.length - 1);
    return length;
}

void RecordCounts::calculateRecordCounts(const std::vector<AnalyticsTask*>& executionOrder,
                                         const CountTask& countTask, bool showExecutionSummary,
                                         const TraceSink& trace) {
    traceLine(trace, "=== CALCULATING RECORD COUNTS ===");
    std::string names;
    for (const auto* task : executionOrder) names += (names.empty() ? "" : ", ") + task->name;
    traceLine(trace, "Tasks in execution order: " + std::to_string(executionOrder.size()));
    traceLine(trace, "Task names: " + names);
    // Copies the pointers, not the tasks, so the loop holds even if the counter changes the
    // caller's list.
    const auto copy = executionOrder;
    for (auto* task : copy) {
        try {
            if (countTask) countTask(*task);
        } catch (const std::exception& error) {
            traceLine(trace, "Record count failed for task " + task->name + ": " + error.what());
        }
    }
    traceLine(trace, std::string("showExecutionSummary: ") + (showExecutionSummary ? "true" : "false"));
    traceLine(trace, "EXECUTION SUMMARY: Skipping record count summary (disabled in settings)");
}

}  // namespace fernhollow
