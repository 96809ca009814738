#pragma once

#include <string_view>

namespace fernhollow {

// The fixed groups of display names that field propagation treats alike. Exact membership.
class TaskRuleGroups {
public:
    TaskRuleGroups() = delete;

    static bool isExportTask(std::string_view displayName);
    static bool isFirstPointTask(std::string_view displayName);
    static bool isVariableInputTask(std::string_view displayName);
    static bool isMultiInputTask(std::string_view displayName);
    static bool ignoresUpstreamPropagatedFields(std::string_view displayName);
};

}  // namespace fernhollow
