#pragma once

#include <string>

namespace fernhollow {

// Variable names in ACL mode: base name, an underscore and the task key (COUNT1_Task003).
// The ACL script generators assign their variables under these same names.
class AclSetVariableNaming {
public:
    // "_Task<digits>" at the end, ignoring case.
    static constexpr const char* aclQualifiedSuffixPattern = "_Task\\d+$";

    static bool isAclQualifiedName(const std::string& name);
    // "_" and the trimmed key; empty for an empty key.
    static std::string suffixForTask(const std::string& taskKey);
    static std::string qualify(const std::string& taskKey, const std::string& name);
    // The trimmed name without a trailing suffixForTask(taskKey) (any case).
    static std::string displaySuffix(const std::string& taskKey, const std::string& name);
    // What the pickers insert: "%name%" in ACL mode, "{{name}}" otherwise; empty for a blank name.
    static std::string insertTextForVariable(bool aclMode, const std::string& name);
};

class AclTotalNaming {
public:
    static std::string qualifiedBase(const std::string& field);  // TOTAL1_<field>
    static std::string qualifyForTask(const std::string& taskKey, const std::string& field);
};

class AclCountNaming {
public:
    static std::string qualifyForTask(const std::string& taskKey);  // COUNT1_<key>
};

}  // namespace fernhollow
