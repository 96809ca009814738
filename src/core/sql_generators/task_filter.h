#pragma once

#include <string>

namespace fernhollow {

// A task's filter split into its DuckDB condition and its first-records option, and the
// clause that introduces the condition.
struct TaskFilter {
    std::string condition;    // converted condition, "" for none
    std::string limitCount;   // the FIRSTX count, "" for none
    bool hasFetch = false;    // the condition holds a Fetch call: introduce it by QUALIFY

    const char* clauseKeyword() const { return hasFetch ? "QUALIFY" : "WHERE"; }
};

// Extract Data's reading: the first "FIRSTX:<non-blanks>" is the limit; the rest is the condition.
TaskFilter parseExtractFilter(const std::string& filter);

// Count, Total and Statistics: every "FIRSTX:<digits>" is removed and the (last) digits are the
// limit; a FIRSTX: followed by anything else stays in the condition.
TaskFilter parseCountingFilter(const std::string& filter);

}  // namespace fernhollow
