#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// What is known of the fields a tool reads: for each field (its sanitised name, lower-cased),
// whether its values are text. A field missing from the map is of unknown type.
using AlteryxFieldKinds = std::map<std::string, bool>;

// A translated expression, and the "+" it could not decide: "A + B" for each "+" between two
// fields whose types are not known to be numbers (kept as "+").
struct AlteryxTranslatedExpression {
    std::string sql;  // empty when the expression cannot be read
    std::vector<std::string> undecidedPlus;
    // Functions left as written: no DuckDB form that computes the same is known.
    std::vector<std::string> unknownFunctions;
    // Why the expression cannot be read, or none.
    std::optional<std::string> unreadable;
};

// Pure text functions every name and expression taken from a workflow file passes through.
class AlteryxFieldSanitize {
public:
    AlteryxFieldSanitize() = delete;

    // A plain identifier: runs outside [A-Za-z0-9_] become "_", no leading/trailing "_", "Field"
    // when nothing is left, "f_" before a leading digit. Never empty.
    static std::string fieldName(std::string_view name);
    // The content of the first CDATA section, up to three levels deep, trimmed.
    // "Field names changed: a b → a_b, ...; formulas of later tools use the new names." for the
    // names that fieldName changes; empty when it changes none.
    static std::string renamedFieldsNote(const std::vector<std::string>& names);

    static std::string unwrapCdata(std::string_view text);
    // The five XML entities replaced in their fixed order.
    static std::string decodeXmlEntities(std::string_view text);
    // An Alteryx expression as a DuckDB expression; empty for blank input.
    static std::string expressionToDuckDb(std::string_view expression);
    // As above; "+" joins text where an operand is a text literal or a field known to be text.
    static AlteryxTranslatedExpression translateExpression(std::string_view expression,
                                                           const AlteryxFieldKinds& kinds);
    // True for the Alteryx text types (String, WString, V_String, V_WString); none when blank.
    static std::optional<bool> isTextType(std::string_view alteryxType);
};

}  // namespace fernhollow
