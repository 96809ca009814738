/*
 * Appends parsed records to a table in batches, checking for cancellation before each batch and
 * reporting progress in fixed steps. An empty record list returns at once, without opening an
 * appender or reporting.
 */
#include <algorithm>

#include "core/interchange/acl_record_appender.h"
#include "core/interchange/import_from_qxj_helper.h"

namespace fernhollow {

void ImportFromQxjHelper::bulkInsertAclRecords(const AclImportCancelToken* cancelToken, DuckDbManager& manager,
                                               const std::vector<AclField>& fields,
                                               const std::vector<AclDataRecord>& records, const std::string& tableName,
                                               const AclImportProgressCallback& onProgress) {
    const auto total = static_cast<int64_t>(records.size());
    if (total == 0) return;
    const auto report = [&](int64_t inserted) {
        if (onProgress) onProgress({AclToQxjImportPhase::insertingRows, tableName, total, inserted, 0});
    };
    AclRecordAppender appender(manager, tableName, fields);
    int64_t reported = 0;
    for (int64_t start = 0; start < total; start += kAclInsertBatchRows) {
        throwIfAclImportCanceled(cancelToken);
        const int64_t end = std::min(total, start + kAclInsertBatchRows);
        for (int64_t i = start; i < end; ++i) appender.append(records[static_cast<size_t>(i)]);
        // Steps are independent of batches: with a step of 100 and a batch ending at 250, this
        // reports 100 and 200, and the next batch goes on at 300.
        for (int64_t step = reported + kAclProgressStepRows; step <= end; step += kAclProgressStepRows) {
            report(step);
            reported = step;
        }
    }
    appender.close();
    // Needed when the total is not a multiple of the step; otherwise the loop has already reported
    // it.
    if (reported < total) report(total);
}

}  // namespace fernhollow
