#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// What the text of a literal or a field reference says about its type, without a database.
class DuckDbLiteralTypes {
public:
    // A quick ACL category without a database: literals and simple field references.
    static std::optional<std::string> syncAclCategoryIfObvious(const std::string& expression,
                                                               const std::vector<AclField>& fields);

    // Text for quoted values, Integer, Decimal, Logical; none for anything else.
    static std::optional<std::string> guessPropagatedDataTypeFromLiteral(const std::string& value);

    // An ASCII letter, digit or "_".
    static bool isWordChar(char c);
    // Letters, digits and "_" only, not starting with a digit.
    static bool isSimpleIdentifier(const std::string& name);
    // An upper-case type name that holds INT but is no INTERVAL.
    static bool containsIntegerWord(const std::string& upper);
    // An upper-case field type of a number: NUMERIC, ACL, PRINT, DOUBLE, the integers, DECIMAL(...).
    static bool isNumericFieldType(const std::string& upper);
};

}  // namespace fernhollow
