/*
 * Adds, recognises and removes the task suffix of ACL variable names, working on trimmed text and
 * keeping no state. The total and count classes only supply a base name and leave the rest to
 * AclSetVariableNaming::qualify.
 */
#include "core/variables/acl_variable_naming.h"

#include "core/utils/variable_text_utils.h"

namespace fernhollow {

using variable_text::endsWithIgnoreCase;
using variable_text::trim;

bool AclSetVariableNaming::isAclQualifiedName(const std::string& name) {
    const std::string text = trim(name);
    size_t digitsStart = text.size();
    while (digitsStart > 0 && text[digitsStart - 1] >= '0' && text[digitsStart - 1] <= '9') --digitsStart;
    // The five characters of "_task" must fit before the digits: "_Task003" has digitsStart 5 and
    // passes, "Task003" has 4 and fails.
    if (digitsStart == text.size() || digitsStart < 5) return false;
    return endsWithIgnoreCase(std::string_view(text).substr(0, digitsStart), "_task");
}

std::string AclSetVariableNaming::suffixForTask(const std::string& taskKey) {
    const std::string key = trim(taskKey);
    return key.empty() ? std::string() : "_" + key;
}

std::string AclSetVariableNaming::qualify(const std::string& taskKey, const std::string& name) {
    const std::string text = trim(name);
    // The suffix of another task also counts as qualified: COUNT1_Task001 stays as it is when
    // taskKey is Task002.
    if (text.empty() || isAclQualifiedName(text)) return text;
    const std::string suffix = suffixForTask(taskKey);
    // Covers keys that are not of the Task<digits> form, so that qualifying twice does not add the
    // suffix twice.
    if (suffix.empty() || endsWithIgnoreCase(text, suffix)) return text;
    return text + suffix;
}

std::string AclSetVariableNaming::displaySuffix(const std::string& taskKey, const std::string& name) {
    const std::string text = trim(name);
    const std::string suffix = suffixForTask(taskKey);
    // A name made up of the suffix alone passes this test and comes back empty.
    if (text.empty() || suffix.empty() || !endsWithIgnoreCase(text, suffix)) return text;
    return text.substr(0, text.size() - suffix.size());
}

std::string AclSetVariableNaming::insertTextForVariable(bool aclMode, const std::string& name) {
    const std::string text = trim(name);
    if (text.empty()) return text;
    return aclMode ? "%" + text + "%" : "{{" + text + "}}";
}

std::string AclTotalNaming::qualifiedBase(const std::string& field) { return "TOTAL1_" + trim(field); }

std::string AclTotalNaming::qualifyForTask(const std::string& taskKey, const std::string& field) {
    return AclSetVariableNaming::qualify(taskKey, qualifiedBase(field));
}

std::string AclCountNaming::qualifyForTask(const std::string& taskKey) {
    return AclSetVariableNaming::qualify(taskKey, "COUNT1");
}

}  // namespace fernhollow
