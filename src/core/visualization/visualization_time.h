#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/db_value.h"

namespace fernhollow {

// Dates inside the visualization JSON: UTC ISO 8601 texts ending in "Z".

// "2024-05-01T10:20:30.123Z": three fraction digits, six when the time has microseconds.
std::string formatVisualizationTime(DbTimestamp time);
// An ISO 8601 date or date-time; a text with a zone is moved to UTC, a text without one counts as
// UTC. None when the text does not parse.
std::optional<DbTimestamp> parseVisualizationTime(std::string_view text);
DbTimestamp currentVisualizationTime();
// A new visualization id: the current time in milliseconds since 1970, as decimal text.
std::string newVisualizationId();

}  // namespace fernhollow
