#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/flexible_date_parse_spec.h"

namespace fernhollow::parse_date_helper {

// The expression "Parse to date" inserts: the quoted field read with the given date parse rule as a DATE or TIMESTAMP.
std::string buildExpression(bool asTimestamp, const std::string& fieldName, const FlexibleDateParseSpec& spec);
// Up to 80 trimmed, non-empty values of the field, as text.
std::string sampleSql(const std::string& tableName, const std::string& fieldName);
// The label of a preset id (a date format, else a date-time format, else the id itself).
std::string presetLabel(const std::string& id);

// What a suggestion run reports: the suggested preset id (none when no confident one) and the message.
struct Suggestion {
    std::optional<std::string> presetId;
    std::string message;
};
Suggestion suggest(bool asTimestamp, const std::vector<std::string>& samples);
// The message after the user chose a spec; none leaves the message as it is.
std::optional<std::string> messageAfterChoice(const FlexibleDateParseSpec& chosen,
                                              const std::optional<std::string>& suggestedId);

}  // namespace fernhollow::parse_date_helper
