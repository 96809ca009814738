/*
 * Turns one progress snapshot into a heading, a detail line and a fraction. It keeps no state
 * between calls, so each snapshot has to carry the phase, table name and counts it needs.
 */
#include "core/interchange/acl_import_progress_text.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {
namespace {

// NaN is handled first because std::clamp would pass it through, and percent could not convert it
// to an integer.
double clamped(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

std::string count(int64_t n) { return std::to_string(n); }

}  // namespace

AclImportProgressText AclImportProgressText::of(const AclToQxjTableImportProgress& p) {
    AclImportProgressText text;
    // Guards the divisions below: without a positive total no fraction is set.
    const bool counted = p.totalRecords > 0;
    const auto total = static_cast<double>(p.totalRecords);
    switch (p.phase) {
        case AclToQxjImportPhase::preparing:
            text.heading = "Preparing import\u2026";
            text.detail = "Opening project\u2026";
            break;
        case AclToQxjImportPhase::parsingFil:
            text.heading = "Reading " + p.tableName + ".FIL\u2026";
            if (counted) {
                text.detail = "Parsing: " + count(p.parsedRecords) + " of " + count(p.totalRecords) + " records";
                // 30 of 120 records give 0.25; a count above the total is held at 1.
                text.fraction = clamped(static_cast<double>(p.parsedRecords) / total);
            } else {
                text.detail = "Parsing data file\u2026";
            }
            break;
        // Without a total only the heading is set in this phase.
        case AclToQxjImportPhase::insertingRows:
            text.heading = "Importing table \"" + p.tableName + "\"";
            if (counted) {
                text.detail = count(p.insertedRecords) + " of " + count(p.totalRecords) + " records";
                text.fraction = clamped(static_cast<double>(p.insertedRecords) / total);
            }
            break;
        case AclToQxjImportPhase::importingScriptsFlows:
            text.heading = "Importing scripts and flows\u2026";
            break;
    }
    return text;
}

// Rounds to the nearest whole number, so 0.256 gives "26%" and 0.996 already gives "100%".
std::string AclImportProgressText::percent(double fraction) {
    return std::to_string(static_cast<int64_t>(std::round(clamped(fraction) * 100.0))) + "%";
}

}  // namespace fernhollow
