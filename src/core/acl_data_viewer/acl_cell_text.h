#pragma once

#include <string>

#include "core/acl/acl_data_record.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// The texts the ACL data views show for fields and cells.
namespace acl_cell_text {

constexpr const char* kComputedCell = "n/a";

// A value with `decimals` decimals (limited to 0..8): numbers always, texts that read as a number
// once trimmed and stripped of ","; any other value in its own text form.
std::string formatNumericCellDisplay(const AclDataValue& value, int decimals);

// The raw type, trimmed and upper-cased, is COMPUTED.
bool isComputedField(const AclField& field);
// Numeric category, or a raw PRINT, NUMERIC, FLOAT, MICRO or PACKED type.
bool isNumericField(const AclField& field);

// The small table's cell: empty for an absent value, numbers with the field's decimals.
std::string formatFieldValue(const AclDataValue* value, const AclField& field);
// The paged table's cell: the value's plain form; blank texts and NUL-only texts show empty.
std::string plainCellText(const AclDataValue* value);
// Shortest text that reads back to the same double, ".0" on whole values, exponent form below
// 1e-6 and from 1e21 ("1e-7", "1e+21").
std::string shortestDoubleText(double value);

// Under a header's name: "Computed Field", else "<category> (<length>)".
std::string fieldSubtitle(const AclField& field);
// The formula the computed field dialog shows; the paged table knows a sample for one field.
std::string computedFieldRules(const AclField& field, bool withSample = true);
std::string computedFieldTitle(const AclField& field);

}  // namespace acl_cell_text
}  // namespace fernhollow
