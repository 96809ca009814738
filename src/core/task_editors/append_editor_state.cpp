/*
 * Merges a stored append order with the task's current inputs and writes it back as text. The
 * constructor starts from the connection order and replaces it only when the config names ids,
 * reorder moves one entry, and toConfig joins the public fields as they stand at the call.
 */
#include "core/task_editors/append_editor_state.h"

#include <algorithm>

#include "core/utils/config_text.h"

namespace fernhollow {

AppendEditorState::AppendEditorState(const std::string& config, const std::vector<std::string>& inputIds)
    : selectedTaskIds(inputIds) {
    if (config.empty()) return;
    const std::vector<std::string> parts = config_text::split(config, '|');
    if (parts.size() >= 2) includeSourceTable = parts[1] == "SOURCETABLE";
    if (parts[0].empty()) return;
    std::vector<std::string> ordered;
    for (const std::string& id : config_text::split(parts[0], ',')) {
        if (std::find(inputIds.begin(), inputIds.end(), id) != inputIds.end()) ordered.push_back(id);
    }
    // With stored "c,a" and inputs a, b, c, the first loop gives c, a and this one adds b.
    for (const std::string& id : inputIds) {
        if (std::find(ordered.begin(), ordered.end(), id) == ordered.end()) ordered.push_back(id);
    }
    selectedTaskIds = std::move(ordered);
}

void AppendEditorState::reorder(std::size_t from, std::size_t to) {
    if (from >= selectedTaskIds.size()) return;
    // Erasing shifts later entries down: moving 0 to slot 2 in a, b, c inserts at 1, giving b, a,
    // c.
    if (to > from) --to;
    to = std::min(to, selectedTaskIds.size() - 1);
    std::string id = selectedTaskIds[from];
    selectedTaskIds.erase(selectedTaskIds.begin() + static_cast<long>(from));
    selectedTaskIds.insert(selectedTaskIds.begin() + static_cast<long>(to), std::move(id));
}

std::string AppendEditorState::toConfig() const {
    return config_text::join(selectedTaskIds, ",") + "|" + (includeSourceTable ? "SOURCETABLE" : "");
}

}  // namespace fernhollow
