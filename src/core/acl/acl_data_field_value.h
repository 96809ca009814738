#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/acl/acl_data_record.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// Reading a field of a data file from its characters (Latin-1 bytes, one per character).

// Drops NUL and the other control characters except tab, line feed and carriage return, then
// trims tab, line feed, vertical tab, form feed, carriage return, space, 0x85 and 0xA0.
std::string cleanFixedWidthValue(std::string_view latin1);

// True when nothing is left of the bytes after trimming that white space.
bool isBlankLatin1(std::string_view latin1);

// Numbers as the reader writes them: "," dropped, a double when the field is PRINT, has a point
// or has decimals, else an integer, else a double, else 0 (0.0 with decimals). The layout's
// decimals never shift the value.
AclDataValue parseNumericFieldValue(const std::string& cleaned, const AclField& field);
// The cleaned text, "," dropped, reads as an integer or a double (else the reader writes 0).
bool isReadableNumericText(const std::string& cleaned);

// A text with "-" as an ISO 8601 date or date and time; exactly 8 characters as YYYYMMDD with
// months and days out of range rolling over; none for any other text or a text that can't be
// read. `error` gets why a text that looked like a date could not be read.
std::optional<AclDateTime> parseAclDateTime(const std::string& text, std::string* error = nullptr);

// A field's value from its characters by its category (Character text, Numeric numbers,
// Datetime date-times, text for every other category).
AclDataValue processFieldValue(std::string_view latin1, const AclField& field);

}  // namespace fernhollow
