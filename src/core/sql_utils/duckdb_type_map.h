#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/acl_field.h"

namespace fernhollow {

// The shape of a field that holds a DuckDB column type.
struct DuckDbFieldShape {
    std::string category;        // "Numeric", "Character", "Date", "Datetime", "Logical"
    std::optional<int> length;   // none for text without a declared width
    std::optional<int> decimals; // the scale of DECIMAL, 4 for floating point, none otherwise
    bool exactDecimal = false;   // DECIMAL or NUMERIC: the value has exactly `decimals` digits
};

// The one DuckDB type -> field category map of the program. Every integer kind (TINYINT to
// UHUGEINT) is Numeric; DECIMAL keeps its precision and scale; lists, structs and other nested
// types are Character.
class DuckDbTypeMap {
public:
    static DuckDbFieldShape shapeOf(std::string_view duckDbType);
    static std::string categoryOf(std::string_view duckDbType);
    // The field of a table column: start position 1, unsized text 255 wide.
    static AclField fieldFor(const std::string& columnName, std::string_view duckDbType);
    // The one numeric-field test of the program: a type Numeric by this map (every integer kind,
    // DECIMAL/NUMERIC, the floating kinds), the category word, or an ACL numeric word ("PRINT",
    // "COMPUTED NUMERIC", "MONEY", "NUMBER(...)" ...). Case and surrounding blanks are ignored.
    static bool isNumericType(std::string_view type);
};

}  // namespace fernhollow
