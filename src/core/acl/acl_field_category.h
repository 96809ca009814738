#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Brings any type word to its field category ("Character", "Numeric", "Date", "Datetime",
// "Logical", "ACL"); a word outside the table comes back trimmed with its case unchanged.
// Never fails; applying it twice gives the same as once.
std::string normalizeAclFieldCategory(std::string_view typeWord);

}  // namespace fernhollow
