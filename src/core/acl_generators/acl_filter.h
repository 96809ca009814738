#pragma once

#include <string>
#include <string_view>

namespace fernhollow::acl {

// A task filter in ACL syntax may hold the application's first-records token "FIRSTX:<n>",
// which becomes ACL's FIRST clause.
struct AclFilterParts {
    std::string condition;    // the filter without the token, trimmed when a token was found
    std::string firstClause;  // " FIRST <n>", or empty without a token
};

enum class FirstRecordsTokenRemoval { firstOccurrence, everyOccurrence };

// The first "FIRSTX:" followed by one or more characters other than white space is the token;
// without one the filter is returned unchanged.
AclFilterParts splitFirstRecordsToken(std::string_view filter, FirstRecordsTokenRemoval removal);

}  // namespace fernhollow::acl
