#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow {

// A converted workflow: the flow in the flow-document form ("workflowName", "taskCounter",
// "tasks", "connections"), one review row per Alteryx tool, and the two counts the name dialog
// shows.
struct AlteryxToQxjResult {
    nlohmann::ordered_json flow = nlohmann::ordered_json::object();
    std::vector<AlteryxImportMappingRow> rows;
    int taskCount = 0;     // tasks placed other than Comment stubs
    int commentCount = 0;  // Comment stubs placed for unmapped tools that have connections
};

// Turns an Alteryx workflow into one flow of this application. Touches nothing beyond reading
// the workflow file; a file that cannot be read or parsed throws AlteryxWorkflowError with a
// message that says what and where.
class AlteryxToQxjWorkflowConverter {
public:
    AlteryxToQxjWorkflowConverter() = delete;

    // Reads the whole file as UTF-8; the default flow name is the file's base name.
    static AlteryxToQxjResult convertFile(const std::filesystem::path& file);
    // Relative input paths are read from the workflow folder, when one is given.
    static AlteryxToQxjResult convertXml(const std::string& workflowText, const std::string& defaultName,
                                         const std::optional<std::filesystem::path>& workflowFolder = std::nullopt);

    static inline const std::string kDefaultFlowName = "Imported Alteryx Flow";
};

}  // namespace fernhollow
