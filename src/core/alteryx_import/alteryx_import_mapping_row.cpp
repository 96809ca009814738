/*
 * Tallies the review rows of an import by outcome and gives back a single tally on request; both
 * switches name the same four outcomes, so a new one needs a case in each.
 */
#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow {

AlteryxImportSummaryStats AlteryxImportSummaryStats::fromRows(const std::vector<AlteryxImportMappingRow>& rows) {
    AlteryxImportSummaryStats stats;
    // The total is the list's size, not a sum of counters; it matches their sum only while each
    // outcome has a case below.
    stats.total = rows.size();
    for (const auto& row : rows) {
        switch (row.outcome) {
            case AlteryxImportOutcome::mappedDirect: ++stats.mappedDirectCount; break;
            case AlteryxImportOutcome::needsAttention: ++stats.needsAttentionCount; break;
            case AlteryxImportOutcome::ignored: ++stats.ignoredCount; break;
            case AlteryxImportOutcome::cannotMap: ++stats.cannotMapCount; break;
        }
    }
    return stats;
}

std::size_t AlteryxImportSummaryStats::countOf(AlteryxImportOutcome outcome) const {
    switch (outcome) {
        case AlteryxImportOutcome::mappedDirect: return mappedDirectCount;
        case AlteryxImportOutcome::needsAttention: return needsAttentionCount;
        case AlteryxImportOutcome::ignored: return ignoredCount;
        case AlteryxImportOutcome::cannotMap: return cannotMapCount;
    }
    // Reached only by a value outside the four enumerators.
    return 0;
}

}  // namespace fernhollow
