#pragma once

#include <string>

namespace fernhollow {

// A task filter written the ACL way (AND/OR/NOT in any case, <>, Fetch calls) as a DuckDB condition.
class QxFetchSql {
public:
    QxFetchSql() = delete;

    // "<>" between word characters becomes "!=", whole words AND, OR and NOT are upper-cased, Fetch
    // calls are rewritten, and the result is trimmed. String literals and double-quoted
    // identifiers are left exactly as written.
    static std::string convertFilterToSql(const std::string& filter);

    // Where a task selects its rows from when its filter holds a Fetch call.
    struct FetchSource {
        std::string setup;            // statement to write before the task's statement ("" = none)
        std::string sourceReference;  // what to select from
        std::string cleanup;          // statement to write after the task's last statement ("" = none)
    };
    // LEAD ... OVER (ORDER BY rowid) reads the source table's own storage order, so the task
    // selects from the quoted source directly: no temporary copy, nothing to drop afterwards
    // (the interpreter refuses DROP). Setup and cleanup are always empty; they stay in the
    // result so that callers keep one pattern.
    static FetchSource materializeSourceForFetch(const std::string& taskName, bool hasFetch,
                                                 const std::string& quotedSourceTable);
};

}  // namespace fernhollow
