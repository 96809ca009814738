#pragma once

#include <optional>
#include <string>

#include "core/interchange/acl_to_qxj_import_progress.h"

namespace fernhollow {

// What the progress view shows for a report: the heading, the line of counts when there is one,
// and the fraction done (clamped to 0..1) when it is known; without a fraction a spinner stands
// in for the ring.
struct AclImportProgressText {
    std::string heading;
    std::optional<std::string> detail;
    std::optional<double> fraction;

    static AclImportProgressText of(const AclToQxjTableImportProgress& progress);
    // The fraction as a whole percentage, halves away from zero: "13%".
    static std::string percent(double fraction);
};

}  // namespace fernhollow
