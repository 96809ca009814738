/*
 * Gathers what tasks that compute single values have in common. prepareCountingSource comes first,
 * since the other helpers for filter lines and cleanup read the CountingSource it fills. The
 * caller places setup, its own statements and the cleanup text in that order.
 */
#include "core/sql_generators/scalar_task_sql.h"

#include "core/sql_generators/qx_fetch_sql.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

CountingSource prepareCountingSource(const GenerationContext& context, const std::string& quotedInput) {
    CountingSource out;
    out.filter = parseCountingFilter(context.task.filter.value_or(""));
    // Setup and cleanup come back empty from this call, so countingCleanup then adds nothing to
    // the section.
    QxFetchSql::FetchSource fetch =
        QxFetchSql::materializeSourceForFetch(context.task.name, out.filter.hasFetch, quotedInput);
    out.setup = fetch.setup;
    out.source = fetch.sourceReference;
    out.cleanup = fetch.cleanup;
    return out;
}

std::string scalarVariableName(const GenerationContext& context, const std::string& baseName) {
    return context.viewTablesAdhoc ? baseName : quoteFlowVariableName(baseName, context.task.name);
}

std::string countingFilterLines(const CountingSource& source) {
    std::string lines;
    if (!source.filter.condition.empty()) {
        lines += std::string("  ") + source.filter.clauseKeyword() + " " + source.filter.condition + "\n";
    }
    // LIMIT has to follow the condition in SQL; it is also written when the filter has a limit but
    // no condition.
    if (!source.filter.limitCount.empty()) lines += "  LIMIT " + source.filter.limitCount + "\n";
    return lines;
}

std::string countingCleanup(const CountingSource& source) {
    if (source.cleanup.empty()) return "";
    std::string text = source.cleanup;
    // The cleanup text may already start with a line break; adding one only when it is missing
    // avoids a doubled empty line.
    if (text.front() != '\n') text = "\n" + text;
    return text + "\n";
}

}  // namespace fernhollow
