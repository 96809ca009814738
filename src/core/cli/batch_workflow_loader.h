#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"

namespace fernhollow {

class DuckDbManager;

struct BatchWorkflowLoadResult {
    std::vector<AnalyticsTask> tasks;          // in document order
    std::vector<TaskConnection> connections;   // only those whose ends both exist
};

// Builds canvas tasks and connectors from a stored flow document without any window: the
// window's own reader and settling step (FlowDocumentLoader), with the Open Table fields read
// from the open project. A task the user disabled stays disabled, so an unattended run skips it
// and everything that depends on it, as the window does.
class BatchWorkflowLoader {
public:
    // Throws what FlowDocumentLoader::loadDocument throws: a required key missing, or a key
    // holding a value of the wrong kind.
    static BatchWorkflowLoadResult loadFromFlowJson(DuckDbManager& manager, const nlohmann::ordered_json& document);

    // The present columns of a table of the open project as fields; empty when it is missing.
    static std::vector<AclField> loadTableFields(DuckDbManager& manager, const std::string& tableName);
};

}  // namespace fernhollow
