#include "core/field_propagation/variable_refresh.h"

#include <exception>
#include <string>

#include "core/field_propagation/propagation_diagnostics.h"

namespace fernhollow {

void VariableRefresh::afterPropagation(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                                       bool aclMode, const char* failurePrefix) {
    try {
        // Variable propagation is wired in here once it is available.
        (void)tasks;
        (void)connections;
        (void)aclMode;
    } catch (const std::exception& error) {
        PropagationDiagnostics::print(std::string(failurePrefix) + error.what());
    }
}

}  // namespace fernhollow
