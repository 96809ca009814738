/*
 * Turns the text of a DuckDB type into a field category, length and decimals. The other methods
 * build on the shape lookup, so a change to its table or its branches also moves the category, the
 * numeric test and the field made for a column. Names are trimmed and upper-cased first, then
 * tested in a fixed order from nested types to a Character fallback.
 */
#include "core/sql_utils/duckdb_type_map.h"

#include <array>
#include <charconv>

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::startsWith;

// One row of the whole-name table; `decimals` stays empty where the type declares no scale, which
// differs from a scale of 0.
struct ExactType {
    const char* name;
    const char* category;
    int length;
    std::optional<int> decimals;
};

// Whole (upper-cased) type names. 64-bit and wider integers are 18 wide, narrower ones 10.
constexpr std::array<ExactType, 25> kExactTypes{{
    {"TINYINT", "Numeric", 10, std::nullopt},   {"SMALLINT", "Numeric", 10, std::nullopt},
    {"INTEGER", "Numeric", 10, std::nullopt},   {"INT", "Numeric", 10, std::nullopt},
    {"INT1", "Numeric", 10, std::nullopt},      {"INT2", "Numeric", 10, std::nullopt},
    {"INT4", "Numeric", 10, std::nullopt},      {"UTINYINT", "Numeric", 10, std::nullopt},
    {"USMALLINT", "Numeric", 10, std::nullopt}, {"UINTEGER", "Numeric", 10, std::nullopt},
    {"BIGINT", "Numeric", 18, std::nullopt},    {"INT8", "Numeric", 18, std::nullopt},
    {"UBIGINT", "Numeric", 18, std::nullopt},   {"HUGEINT", "Numeric", 18, std::nullopt},
    {"UHUGEINT", "Numeric", 18, std::nullopt},  {"DOUBLE", "Numeric", 18, 4},
    {"REAL", "Numeric", 18, 4},                 {"FLOAT", "Numeric", 18, 4},
    {"FLOAT4", "Numeric", 18, 4},               {"FLOAT8", "Numeric", 18, 4},
    {"BOOLEAN", "Logical", 1, std::nullopt},    {"BOOL", "Logical", 1, std::nullopt},
    {"DATE", "Date", 8, std::nullopt},          {"TIME", "Datetime", 20, std::nullopt},
    {"DATETIME", "Datetime", 20, std::nullopt},
}};

// The whole trimmed text must be one integer that fits an int: "12x" stops before the end and a
// value too large sets an error, and both give none.
std::optional<int> parseNumber(std::string_view text) {
    const std::string trimmed = config_text::trim(text);
    int value = 0;
    const auto* end = trimmed.data() + trimmed.size();
    auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The text between the first "(" and the next ")", split at commas.
std::vector<std::string> parenthesisArguments(const std::string& type) {
    const auto open = type.find('(');
    // The search for ")" starts at the "(", so an earlier ")" is not taken. For "DECIMAL(10,2)"
    // the positions are 7 and 12, and the 4 characters from 8 on, "10,2", are split.
    const auto close = type.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return config_text::split(std::string_view(type).substr(open + 1, close - open - 1), ',');
}

bool isNested(const std::string& upper) {
    return upper.find('[') != std::string::npos || startsWith(upper, "STRUCT") || startsWith(upper, "MAP") ||
           startsWith(upper, "UNION") || startsWith(upper, "LIST");
}

}  // namespace

DuckDbFieldShape DuckDbTypeMap::shapeOf(std::string_view duckDbType) {
    const std::string upper = config_text::toUpper(config_text::trim(duckDbType));
    // Must come before the prefix tests, or "DECIMAL(10,2)[]" would count as a number instead of a
    // list.
    if (isNested(upper)) return {"Character", 255, std::nullopt};
    if (startsWith(upper, "DECIMAL") || startsWith(upper, "NUMERIC")) {
        const auto args = parenthesisArguments(upper);
        if (args.size() != 2) return {"Numeric", 18, 2, true};
        // Each argument falls back by itself: an unreadable precision becomes 10, an unreadable
        // scale 0. "DECIMAL(12,3)" gives length 12 and 3 decimals.
        return {"Numeric", parseNumber(args[0]).value_or(10), parseNumber(args[1]).value_or(0), true};
    }
    for (const auto& exact : kExactTypes) {
        // Names are compared whole, so "INTERVAL" does not pass as "INT" and reaches the Character
        // fallback.
        if (upper == exact.name) return {exact.category, exact.length, exact.decimals};
    }
    if (startsWith(upper, "TIMESTAMP") || startsWith(upper, "TIME WITH")) return {"Datetime", 20, std::nullopt};
    if (startsWith(upper, "VARCHAR") || startsWith(upper, "CHAR") || startsWith(upper, "BPCHAR") ||
        upper == "TEXT" || upper == "STRING") {
        const auto args = parenthesisArguments(upper);
        if (args.size() == 1) {
            // A width of 0 or one that can't be read counts as undeclared: "VARCHAR(50)" gives 50,
            // "VARCHAR(0)" gives no length.
            if (auto width = parseNumber(args[0]); width && *width > 0) return {"Character", *width, std::nullopt};
        }
        return {"Character", std::nullopt, std::nullopt};
    }
    return {"Character", 255, std::nullopt};
}

std::string DuckDbTypeMap::categoryOf(std::string_view duckDbType) { return shapeOf(duckDbType).category; }

bool DuckDbTypeMap::isNumericType(std::string_view type) {
    const std::string upper = config_text::toUpper(config_text::trim(type));
    // Nested types leave before the prefix loop, where "DEC(10,2)[]" would otherwise match "DEC(".
    if (upper.empty() || isNested(upper)) return false;
    static const std::array<const char*, 7> words = {"NUMBER", "PRINT", "COMPUTED - PRINT", "COMPUTED-PRINT",
                                                     "COMPUTED NUMERIC", "MONEY", "DOUBLE PRECISION"};
    static const std::array<const char*, 4> prefixes = {"DEC(", "NUMBER(", "FLOAT(", "DOUBLE("};
    for (const char* word : words)
        if (upper == word) return true;
    for (const char* prefix : prefixes)
        if (startsWith(upper, prefix)) return true;
    // The words and prefixes above cover spellings that the shape lookup would call Character;
    // everything else is left to the map.
    return upper == "DEC" || categoryOf(upper) == "Numeric";
}

AclField DuckDbTypeMap::fieldFor(const std::string& columnName, std::string_view duckDbType) {
    const DuckDbFieldShape shape = shapeOf(duckDbType);
    // The 255 used for a missing length makes plain VARCHAR look like an unknown type here;
    // callers that must tell them apart need the shape itself.
    return AclField(columnName, shape.category, 1, shape.length.value_or(255), shape.decimals);
}

}  // namespace fernhollow
