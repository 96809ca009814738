/*
 * Judges the type of an expression from its text alone, by string tests that keep no state. The
 * category lookup tries a quoted field name, then a literal, then a bare field name, and gives
 * none when nothing fits. A matched field's declared type is trimmed and upper-cased before it is
 * sorted into a category, because the type tests compare case-sensitively.
 */
#include "core/sql_utils/duckdb_literal_types.h"

#include <algorithm>
#include <set>

#include "core/records/variable_data_type.h"
#include "core/utils/variable_text_utils.h"

namespace fernhollow {
namespace {

using variable_text::contains;
using variable_text::toUpper;
using variable_text::trim;
namespace vdt = variable_data_type;

// Empty text is not a number; the literal guess relies on this to turn down "-", ".5" and "5.".
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool DuckDbLiteralTypes::isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool DuckDbLiteralTypes::isSimpleIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), isWordChar);
}

// INTERVAL holds "INT" but is no integer.
bool DuckDbLiteralTypes::containsIntegerWord(const std::string& upper) {
    return contains(upper, "INT") && !contains(upper, "INTERVAL");
}

bool DuckDbLiteralTypes::isNumericFieldType(const std::string& upper) {
    static const std::set<std::string> words = {"NUMERIC", "ACL", "PRINT", "DOUBLE", "FLOAT", "REAL", "NUMBER"};
    // "DECIMAL" is matched as a prefix so that "DECIMAL(10,2)" passes, while the listed words must
    // match whole.
    return words.count(upper) != 0 || containsIntegerWord(upper) || upper.rfind("DECIMAL", 0) == 0;
}

std::optional<std::string> DuckDbLiteralTypes::syncAclCategoryIfObvious(const std::string& expression,
                                                                        const std::vector<AclField>& fields) {
    if (variable_text::isBlank(expression)) return "Character";
    const std::string trimmed = trim(expression);
    // The first field whose name matches, ignoring case, decides. None means that no field has the
    // name; a field of an unrecognised type still yields "Character".
    auto categoryOfField = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& field : fields) {
            if (!variable_text::equalsIgnoreCase(field.name, name)) continue;
            const std::string t = toUpper(trim(field.type));
            if (isNumericFieldType(t)) return "Numeric";
            if (t == "LOGICAL" || t == "BOOLEAN" || t == "BOOL") return "Logical";
            if (t == "DATE" || t == "DATETIME" || t == "TIMESTAMP") return "Datetime";
            return "Character";
        }
        return std::nullopt;
    };
    // "Unit Price" is a field reference in DuckDB, not a text: the field decides before the
    // literal guess would call it Text.
    const bool quotedName = trimmed.size() >= 3 && trimmed.front() == '"' && trimmed.back() == '"';
    if (quotedName) {
        if (auto category = categoryOfField(trimmed.substr(1, trimmed.size() - 2))) return category;
    }
    // Literals go before bare names, so an unquoted true is "Logical" even if a field is called
    // that. A double-quoted text that named no field ends here as "Character".
    if (auto literal = guessPropagatedDataTypeFromLiteral(expression)) {
        if (*literal == vdt::kInteger || *literal == vdt::kDecimal) return "Numeric";
        if (*literal == vdt::kLogical) return "Logical";
        return "Character";
    }
    if (isSimpleIdentifier(trimmed)) return categoryOfField(trimmed);
    return std::nullopt;
}

std::optional<std::string> DuckDbLiteralTypes::guessPropagatedDataTypeFromLiteral(const std::string& value) {
    const std::string v = trim(value);
    if (v.empty()) return std::nullopt;
    if ((v.front() == '\'' && v.back() == '\'') || (v.front() == '"' && v.back() == '"')) return vdt::kText;
    std::string_view unsignedPart = v;
    if (unsignedPart.front() == '-') unsignedPart.remove_prefix(1);
    if (isDigits(unsignedPart)) return vdt::kInteger;
    size_t dot = unsignedPart.find('.');
    // Both sides of the first point need digits: "-3.50" loses its sign and splits into "3" and
    // "50", so it is Decimal, while "1.2.3" leaves "2.3" on the right and is rejected.
    if (dot != std::string_view::npos && isDigits(unsignedPart.substr(0, dot)) && isDigits(unsignedPart.substr(dot + 1))) {
        return vdt::kDecimal;
    }
    if (variable_text::equalsIgnoreCase(v, "true") || variable_text::equalsIgnoreCase(v, "false")) return vdt::kLogical;
    return std::nullopt;
}

}  // namespace fernhollow
