#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;
class TableViewerRowSource;

// A filter text that is not one SQL condition, or that DuckDB or the SQL policy refuses.
class TableViewerFilterRejected : public FernhollowException {
public:
    explicit TableViewerFilterRejected(const std::string& message) : FernhollowException(message) {}
};

// Checks that a WHERE body is one expression: no statement separator, no parenthesis it does not open
// itself, no quote or comment left open, no quoting form whose end DuckDB reads differently. Then the
// filtered query must pass the SQL policy and prepare as one SELECT in DuckDB (described, never run).
// Throws TableViewerFilterRejected with the reason.
class TableViewerWhereCheck {
public:
    // Lexical part alone (no database): the reason, or empty when the text is one expression.
    static std::string lexicalProblem(const std::string& whereBody);
    // Full check of the source's WHERE body (already resolved) on the open project.
    static void check(DuckDbManager& manager, const TableViewerRowSource& source);
};

}  // namespace fernhollow
