#include <array>
#include <string_view>

#include "core/acl/acl_field_category.h"
#include "core/acl/acl_project_parser.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

struct TypeWords {
    std::string_view category;
    std::array<std::string_view, 16> words;  // unused slots are empty
};

// Upper-cased ACL type words of layout field lines (and of the computed-field letters).
constexpr std::array<TypeWords, 5> kAclTypeWords{{
    {"ACL", {"ACL"}},
    {"Numeric", {"N", "NUMERIC", "ACCPAC", "ARBUTUS", "BASIC", "BINARY", "FLOAT", "HALFBYTE", "IBMFLOAT",
                 "MICRO", "PACKED", "PRINT", "UNISYS", "UNSIGNED", "VAXFLOAT", "ZONED"}},
    {"Date", {"DATE"}},
    {"Datetime", {"DATETIME", "T"}},
    {"Logical", {"LOGICAL", "L"}},
}};
constexpr std::size_t kNumericRow = 1;

// The ACL type a written layout gives a field of each category; every other category is ASCII.
struct CategoryType {
    std::string_view category;
    std::string_view aclType;
};
constexpr std::array<CategoryType, 5> kWrittenTypes{{
    {"Numeric", "PRINT"},
    {"Date", "DATETIME"},
    {"Datetime", "DATETIME"},
    {"Logical", "LOGICAL"},
    {"ACL", "ACL"},
}};

bool rowHolds(const TypeWords& row, std::string_view upper) {
    for (std::string_view word : row.words) {
        if (!word.empty() && word == upper) return true;
    }
    return false;
}

}  // namespace

std::string AclProjectParser::_convertFieldTypeToCategory(std::string_view aclType) {
    const std::string upper = config_text::toUpper(aclType);
    for (const auto& row : kAclTypeWords) {
        if (rowHolds(row, upper)) return std::string(row.category);
    }
    // The character words (ASCII, EBCDIC, NOTE, COMPUTED, ...) and every unknown word.
    return "Character";
}

bool AclProjectParser::_isNumericType(std::string_view aclType) {
    return rowHolds(kAclTypeWords[kNumericRow], config_text::toUpper(aclType));
}

std::string AclProjectParser::_convertCategoryToAclFieldType(std::string_view category) {
    const std::string normalized = normalizeAclFieldCategory(category);
    for (const auto& row : kWrittenTypes) {
        if (row.category == normalized) return std::string(row.aclType);
    }
    return "ASCII";
}

}  // namespace fernhollow
