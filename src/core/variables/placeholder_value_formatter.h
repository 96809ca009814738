#pragma once

#include <string>

#include "core/records/db_value.h"
#include "core/variables/placeholder_scanner.h"

namespace fernhollow {

// sql: the value becomes an SQL literal of its type; plain: the value becomes text (interpreted
// IMPORT and EXPORT commands, comments).
enum class TaskVariableResolveMode { sql, plain };

// "TaskVariableResolveMode.sql" / "TaskVariableResolveMode.plain"
std::string toString(TaskVariableResolveMode mode);

// A variable's value with the DuckDB type name reported for it (typeof, or the session list).
struct PlaceholderValue {
    DbValue value;
    std::string typeName;
};

// Writes a value in the form its place in the text needs. Outside quotes in sql mode that is a
// typed literal; inside quotes, identifiers, comments and JSON the value is escaped for them,
// so it stays one value and cannot end the quote, the comment or the JSON string it sits in.
class PlaceholderValueFormatter {
public:
    // Throws TaskVariableResolutionException when the value cannot be written safely there
    // (a line break in a line-based command or a comment, a quote outside quotes in plain mode).
    static std::string format(const PlaceholderValue& value, TaskVariableResolveMode mode,
                              PlaceholderContext context, const std::string& name);

    // format() for the placeholder `occurrence` of `text`, kept apart from a neighbour it would
    // join: outside quotes, a quoted literal right after a closing quote would read as one
    // literal with an escaped quote ('a'{{v}} gives 'a''v'), and after a letter as a prefixed one
    // (E'...' reads backslashes); an empty value between two characters that would meet as one
    // token ('' "" -- /* */) is written as a space.
    static std::string formatAt(const PlaceholderValue& value, TaskVariableResolveMode mode, const std::string& text,
                                const PlaceholderOccurrence& occurrence, const std::string& name);

    // The typed SQL literal: numbers bare (negative ones in parentheses), DATE '...', TIMESTAMP '...', INTERVAL '...', NULL,
    // anything else as a quoted text.
    static std::string sqlLiteral(const PlaceholderValue& value);

    // The plain text: empty for null, a date or date-time as its date alone.
    static std::string plainText(const DbValue& value);

    // The text of a date-time inside a literal: 2024-03-07 10:00:00.000Z (six fraction digits
    // when microseconds are present).
    static std::string dateTimeText(DbTimestamp timestamp);
};

}  // namespace fernhollow
