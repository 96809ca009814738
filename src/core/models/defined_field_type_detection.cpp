/*
 * Works out the category of a computed field from its formula text, and a default length and
 * decimals from a category. The detection is a chain of checks in which the first one that answers
 * wins, with "Character" as the last resort. The length and decimals lookups upper-case their
 * input, so "Datetime" and "DATETIME" both give length 20.
 */
#include "core/models/defined_field_type_detection.h"

#include <map>

#include "core/acl/acl_field_category.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/duckdb_literal_types.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// ACL function names (after removing "ACL_" and "_") and the category they return.
const std::map<std::string, std::string>& functionReturnTypes() {
    // Built once on first use. Keys are case-sensitive and hold no underscore, because the caller
    // strips "ACL_" and "_" before the lookup; the caller also normalises the category found here.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const char* n : {"String", "Trim", "Upper", "Lower", "Left", "Right", "Mid", "Concatenate", "Substring",
                              "Replace", "Pad", "ToCharacter"}) {
            t[n] = "Character";
        }
        for (const char* n : {"Number", "Integer", "Round", "Ceiling", "Floor", "Abs", "Sqrt", "Power", "Log", "Exp",
                              "Sin", "Cos", "Tan", "Sum", "Average", "Count", "Min", "Max", "Year", "Month", "Day",
                              "Hour", "Minute", "Second", "Weekday", "ToNumeric"}) {
            t[n] = "Numeric";
        }
        for (const char* n : {"Date", "Today", "Now", "ToDate"}) t[n] = "DATETIME";
        for (const char* n : {"If", "And", "Or", "Not", "IsBlank", "IsNull", "ToLogical"}) t[n] = "LOGICAL";
        return t;
    }();
    return table;
}

std::string removeAll(std::string text, const std::string& part) {
    // Each search restarts at the beginning, so a match formed by an erase is removed too. The
    // part must not be empty, or the loop would not end.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
    return text;
}

bool isQuotedString(const std::string& f) {
    // front() and back() need a non-empty text, which the caller checks first.
    return (f.front() == '"' && f.back() == '"') || (f.front() == '\'' && f.back() == '\'');
}

bool isDateLiteral(const std::string& f) {
    static const ConfigRegex iso(R"(^\d{4}-\d{2}-\d{2}$)");
    static const ConfigRegex slash(R"(^\d{2}/\d{2}/\d{4}$)");
    static const ConfigRegex dash(R"(^\d{2}-\d{2}-\d{4}$)");
    return iso.matches(f) || slash.matches(f) || dash.matches(f);
}

bool isLogicalLiteral(const std::string& f) {
    const std::string l = config_text::toLower(f);
    return l == "true" || l == "false" || l == "yes" || l == "no";
}

}  // namespace

std::string AclFieldTypeDetector::detectFieldType(const std::string& rawFormula, const std::vector<AclField>& fields) {
    if (rawFormula.empty()) return "Character";
    const std::string formula = config_text::trim(rawFormula);
    if (const auto obvious = DuckDbLiteralTypes::syncAclCategoryIfObvious(formula, fields)) return *obvious;
    // A formula of blanks passes the first empty check and becomes empty only through the trim, so
    // it is tested again before front() is used.
    if (formula.empty()) return "Character";
    if (isQuotedString(formula)) return "Character";
    if (parseFloatingPointText(formula) && !config_text::isBlankChar(formula.front())) return "Numeric";
    if (isDateLiteral(formula)) return "Datetime";
    if (isLogicalLiteral(formula)) return "Logical";
    for (const auto& field : fields) {
        // The first field in list order whose name occurs in the formula decides, before the
        // function name is looked at. An empty name would be found in every formula, so it is
        // skipped.
        if (!field.name.empty() && formula.find(field.name) != std::string::npos) {
            return normalizeAclFieldCategory(field.type);
        }
    }
    const auto paren = formula.find('(');
    if (paren != std::string::npos) {
        // For example "ACL_To_Date(x)" is cut to "ACL_To_Date", then "To_Date", then "ToDate",
        // which the table maps to DATETIME.
        const std::string key = removeAll(removeAll(config_text::trim(formula.substr(0, paren)), "ACL_"), "_");
        const auto it = functionReturnTypes().find(key);
        if (it != functionReturnTypes().end()) return normalizeAclFieldCategory(it->second);
    }
    return "Character";
}

int AclFieldTypeDetector::getDefaultLength(const std::string& category) {
    const std::string c = config_text::toUpper(category);
    if (c == "CHARACTER") return 50;
    if (c == "NUMERIC") return 15;
    if (c == "DATETIME") return 20;
    if (c == "LOGICAL") return 1;
    return 50;
}

std::optional<int> AclFieldTypeDetector::getDefaultDecimals(const std::string& category) {
    if (config_text::toUpper(category) == "NUMERIC") return 2;
    return std::nullopt;
}

}  // namespace fernhollow
