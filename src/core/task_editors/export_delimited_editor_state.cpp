/*
 * Holds the editable values of a delimited export between two texts: the constructor fills them
 * from the stored configuration or from defaults, and toConfig() writes them back.
 */
#include "core/task_editors/export_delimited_editor_state.h"

#include "core/utils/config_text.h"
#include "core/models/export_delimited_config.h"

namespace fernhollow {

namespace {

// An empty folder would turn "sales" into "/sales", so the constructor tests for that before it
// calls this.
std::string folderJoin(const std::string& folder, const std::string& name) {
    const bool endsWithSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (endsWithSeparator ? "" : "/") + name;
}

}  // namespace

ExportDelimitedEditorState::ExportDelimitedEditorState(const std::string& config,
                                                       const std::optional<std::string>& defaultFolder) {
    if (config.empty()) {
        path = defaultFolder && !defaultFolder->empty() ? folderJoin(*defaultFolder, "Filename") : "export";
        return;
    }
    const ExportDelimitedConfig stored = ExportDelimitedConfig::parse(config);
    path = stored.path;
    delimiter = stored.delimiter;
    stringIdentifier = stored.stringIdentifier;
    includeDateTime = stored.includeDateTime;
    // The names are joined again because fromSegment() reads the empty text as include-all.
    fields = ExportFieldSelection::fromSegment(config_text::join(stored.fields, ","));
}

void ExportDelimitedEditorState::applyChosenFolder(const std::string& folder) {
    const auto separator = path.find_last_of("/\\");
    // With path "C:\out\sales" and folder "D:/new" the base is "sales" and the path becomes
    // "D:/new/sales"; a path without a separator is all base name.
    const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
    path = folderJoin(folder, base);
}

std::string ExportDelimitedEditorState::toConfig() const {
    ExportDelimitedConfig config;
    config.path = path;
    // An empty list stands for include-all, matching what the constructor reads.
    config.fields = fields.includeAll() ? std::vector<std::string>{} : fields.selected();
    config.includeDateTime = includeDateTime;
    config.delimiter = delimiter;
    config.stringIdentifier = stringIdentifier;
    return config.toText();
}

}  // namespace fernhollow
