#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/task_editors/export_field_selection.h"

namespace fernhollow {

// What the Export to Delimited editor changes; the text itself is ExportDelimitedConfig's.
class ExportDelimitedEditorState {
public:
    ExportDelimitedEditorState(const std::string& config, const std::optional<std::string>& defaultFolder);

    // The extension the export adds: DuckDB's COPY writes ".csv", an ACL export ".del".
    static const char* fileExtension(bool aclMode) { return aclMode ? ".del" : ".csv"; }

    std::string path;  // folder and base name as typed, without the extension
    std::string delimiter = ",";
    std::string stringIdentifier = "\"";
    bool includeDateTime = false;
    ExportFieldSelection fields;

    // A chosen folder keeps the base name of the current path.
    void applyChosenFolder(const std::string& folder);
    std::string toConfig() const;
};

}  // namespace fernhollow
