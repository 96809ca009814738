#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/db_value.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// How the import previews and the table viewers show one cell.

// The cell as its column's kind shows it: "numeric" (decimals default 2, clamped to 0..8), "date"
// or "datetime" (the chosen format first, else the usual layouts). Any other kind, a blank date
// cell and anything that does not read come back unchanged.
std::string formatImportPreviewCell(const std::string& value, std::optional<TextDateFormat> dateFormat,
                                    std::optional<TextDateTimeFormat> dateTimeFormat, std::optional<int> decimals,
                                    const std::string& kind);

// A number, or a text that reads as one ("," ignored), in fixed point with decimals clamped to
// 0..8; anything else as its text. A decimal text (and a DECIMAL value) rounds on its own digits:
// "1.005" shows as 1.01 at two places, where its nearest double would give 1.00.
std::string formatNumericCellDisplay(const DbValue& value, int decimals);

// An Excel serial number (1 <= v < 1000000, "," ignored) as the date-time it counts from
// 1899-12-30 00:00, each day 24 hours; none for anything else.
std::optional<IsoDateTimeFields> parseExcelSerialToDateTime(std::string_view text);

// Fixed-point text of the double's exact value, a tie rounded away from zero (2.5 -> "3").
std::string formatFixedPoint(double value, int decimals);

}  // namespace fernhollow
