#pragma once

#include <optional>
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

// A filter is one expression: no ";" or comment outside quotes, every quote and "(" closed. None
// when it is, else the message that says what is wrong and where. A filter comes from the user,
// an imported or a drafted flow, so it is checked before it is saved and again when it is
// turned into SQL.
std::optional<std::string> taskFilterExpressionProblem(const std::string& filter);
// The whole filter, FIRSTX: included, as the generators read it; none when they accept it.
std::optional<std::string> taskFilterProblem(const std::string& filter);

// FIRSTX: counts only outside quotes, and its count is a whole number or one {{variable}};
// anything else, and a condition that is not one expression, throws SqlGenerationException.
// Extract Data's reading: the first "FIRSTX:<non-blanks>" is the limit; the rest is the condition.
TaskFilter parseExtractFilter(const std::string& filter);

// Count, Total and Statistics: every "FIRSTX:<count>" is removed and the first count is the limit.
TaskFilter parseCountingFilter(const std::string& filter);

}  // namespace fernhollow
