/*
 * Maps a type word to its field category by trimming it, upper-casing a copy and looking that copy
 * up in a fixed table. Each category's own name is among its words, so a result fed back in comes
 * out unchanged; a new row has to keep that true.
 */
#include "core/acl/acl_field_category.h"

#include <array>
#include <cctype>

namespace fernhollow {
namespace {

struct CategoryWords {
    const char* category;
    std::array<const char*, 12> words;  // unused slots are null
};

// Upper-cased type words and the category each one stands for.
constexpr std::array<CategoryWords, 6> kCategories{{
    {"Numeric", {"NUMERIC", "NUMBER", "DOUBLE", "FLOAT", "REAL", "INTEGER", "INT", "BIGINT", "DECIMAL"}},
    {"Character", {"CHARACTER", "STRING", "VARCHAR", "TEXT", "CHAR", "ASCII", "NOTE", "UNICODE", "PCASCII",
                   "EBCDIC", "CUSTOM", "COMPUTED"}},
    {"Datetime", {"DATETIME", "TIMESTAMP", "T"}},
    {"Date", {"DATE"}},
    {"Logical", {"LOGICAL", "BOOLEAN", "BOOL", "L"}},
    {"ACL", {"ACL"}},
}};

// The cast matters because std::isspace is undefined for negative values, which bytes above 0x7F
// become where char is signed.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string normalizeAclFieldCategory(std::string_view typeWord) {
    std::size_t begin = 0;
    std::size_t end = typeWord.size();
    while (begin < end && isBlank(typeWord[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(typeWord[end - 1])) {
        --end;
    }
    const std::string trimmed(typeWord.substr(begin, end - begin));
    if (trimmed.empty()) {
        return trimmed;
    }
    std::string upper = trimmed;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const auto& entry : kCategories) {
        for (const char* word : entry.words) {
            // The null test must come first, since comparing a std::string with a null pointer is
            // undefined and shorter rows end in null slots.
            if (word != nullptr && upper == word) {
                return entry.category;
            }
        }
    }
    // Returns the trimmed word, not its upper-cased copy: " Foo " gives "Foo".
    return trimmed;
}

}  // namespace fernhollow
