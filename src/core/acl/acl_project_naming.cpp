/*
 * Checks a typed name against those already taken, proposes a free name for a copy and completes a
 * new project's file name. It keeps no state; callers pass in the taken names.
 */
#include "core/acl/acl_project_naming.h"

#include <algorithm>

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

AclProjectNaming::Problem AclProjectNaming::check(const std::string& text, const std::vector<std::string>& taken,
                                                  const std::optional<std::string>& ownName) {
    const std::string name = config_text::trim(text);
    if (name.empty()) return Problem::empty;
    // Must come before the lookup, since `taken` may hold the item's present name and an unchanged
    // rename would then be refused.
    if (ownName && name == *ownName) return Problem::none;
    return contains(taken, name) ? Problem::taken : Problem::none;
}

std::string AclProjectNaming::proposeCopyName(const std::string& source, const std::vector<std::string>& taken) {
    // With "Sales_2" and "Sales_3" taken, the counter goes to 3, then 4, and "Sales_4" is
    // returned.
    int counter = 2;
    std::string proposal = source + "_2";
    while (contains(taken, proposal)) proposal = source + "_" + std::to_string(++counter);
    return proposal;
}

std::string AclProjectNaming::newProjectPath(const std::string& chosen) {
    return config_text::endsWith(config_text::toLower(chosen), ".acl") ? chosen : chosen + ".ACL";
}

}  // namespace fernhollow
