#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// The Set Variable editor's rows (always at least one) and the text they are saved as. In ACL
// mode names are shown without their task suffix and written with it.
class SetVariableEditorState {
public:
    struct Row {
        std::string name;
        std::string value;
        std::optional<std::string> confirmedType;
    };

    SetVariableEditorState(const std::string& config, const std::string& taskName, bool aclMode);

    std::vector<Row> rows;

    void addRow() { rows.push_back({}); }
    // The only row is emptied instead of removed.
    void removeRow(std::size_t index);
    // An edit of a row drops its confirmed type.
    void edited(std::size_t index);
    // The suffix shown after the name field in ACL mode, else "".
    std::string aclSuffix() const;

    // A row to probe: its index and trimmed value. Rows with blank name and value are skipped.
    struct Probe {
        std::size_t row;
        std::string name;
        std::string value;
    };
    // The rows to probe, or the message that stops the save at the first incomplete row.
    struct Check {
        std::vector<Probe> probes;
        std::optional<std::string> problem;
    };
    Check checkForSave() const;
    static std::string undeterminedTypeMessage(const std::string& name);

    std::string toConfig() const;

private:
    std::string taskName_;
    bool aclMode_;
};

}  // namespace fernhollow
