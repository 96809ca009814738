#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The Append editor's working copy: the input ids in append order and the SOURCETABLE option.
// Text form: the ids joined by ",", "|", then "SOURCETABLE" or nothing.
class AppendEditorState {
public:
    // Stored ids that are still inputs keep their order; new inputs follow in connection order.
    AppendEditorState(const std::string& config, const std::vector<std::string>& inputIds);

    std::vector<std::string> selectedTaskIds;
    bool includeSourceTable = false;

    // The target counts positions before the removal.
    void reorder(std::size_t from, std::size_t to);
    std::string toConfig() const;
};

}  // namespace fernhollow
