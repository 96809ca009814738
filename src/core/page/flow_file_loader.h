#pragma once

#include <string>

#include "core/stored_flow/flow_document_loader.h"

namespace fernhollow {

// Flow files from disk: checked as flows from outside, then read by the stored flow's own reader.
class FlowFileLoader {
public:
    FlowFileLoader() = delete;

    // A flow file from disk, checked as a flow from outside (WorkflowImportValidator, keeping what a
    // saved flow holds): "Workflow file does not exist: <path>", every read or decode failure and
    // the check's errors come back as "Error loading workflow from <path>: <error>". Repeated
    // connectors and connectors that would close a cycle are dropped with a warning, the counter
    // is the checked one, connectors are blue and the live data view is not read; connectors are
    // linked into both tasks' connection lists, as after a document load.
    static LoadedFlow loadFile(const std::string& path);
    // The flow name of a file without "workflowName": its last path part without ".qxj".
    static std::string flowNameFromPath(const std::string& path);
    // The ACL project name of a project path: its last part without the extension.
    static std::string aclProjectNameFromPath(const std::string& path);

    static constexpr ArgbColor kFileConnectorColor = 0xFF2196F3;
};

}  // namespace fernhollow
