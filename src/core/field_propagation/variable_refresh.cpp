/*
 * Wraps the variable refresh in a handler that turns a std::exception into one diagnostic line.
 */
#include "core/field_propagation/variable_refresh.h"

#include <exception>
#include <string>

#include "core/field_propagation/propagation_diagnostics.h"
#include "core/variables/variable_propagation.h"

namespace fernhollow {

void VariableRefresh::afterPropagation(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connections,
                                       bool aclMode, const char* failurePrefix) {
    // Nothing here rolls the tasks back after a failure, so callers go on with the list as refresh
    // left it.
    try {
        VariablePropagation::refresh(tasks, connections, aclMode);
    } catch (const std::exception& error) {
        PropagationDiagnostics::print(std::string(failurePrefix) + error.what());
    }
}

}  // namespace fernhollow
