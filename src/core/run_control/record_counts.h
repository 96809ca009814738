#pragma once

#include <functional>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/run_control/page_run_control.h"

namespace fernhollow {

// After an ACL run: the records each task of the execution order wrote, counted one task at a
// time by the record-count calculator the page supplies.
class RecordCounts {
public:
    using CountTask = std::function<void(AnalyticsTask&)>;

    // The largest startPosition + length - 1 of the fields, 0 for none; gaps count.
    static int calculateRecordLength(const std::vector<AclField>& fields);
    // A failure of one task is the calculator's to handle; it never stops the loop.
    static void calculateRecordCounts(const std::vector<AnalyticsTask*>& executionOrder, const CountTask& countTask,
                                      bool showExecutionSummary, const TraceSink& trace = {});
};

}  // namespace fernhollow
