/*
 * Holds the variable rows being edited and turns them into the stored configuration. The
 * constructor fills the rows from the saved text, checkForSave lists the rows whose values need a
 * type, and toConfig writes names, values and confirmed types. checkForSave does not fill in
 * confirmedType itself, so types have to be set on the rows before toConfig for them to be saved.
 */
#include "core/task_editors/set_variable_editor_state.h"

#include "core/utils/config_text.h"
#include "core/models/set_variable_config.h"
#include "core/variables/acl_variable_naming.h"

namespace fernhollow {

SetVariableEditorState::SetVariableEditorState(const std::string& config, const std::string& taskName, bool aclMode)
    : taskName_(taskName), aclMode_(aclMode) {
    for (const SetVariableEntry& entry : parseSetVariableConfig(config)) {
        const std::string name = aclMode ? AclSetVariableNaming::displaySuffix(taskName, entry.name) : entry.name;
        rows.push_back({name, entry.value, entry.dataType});
    }
    // An empty configuration still gives the user one blank row to type in.
    if (rows.empty()) addRow();
}

void SetVariableEditorState::removeRow(std::size_t index) {
    if (index >= rows.size()) return;
    if (rows.size() == 1) {
        // Clears the confirmed type along with the name and value.
        rows[0] = {};
    } else {
        rows.erase(rows.begin() + static_cast<long>(index));
    }
}

void SetVariableEditorState::edited(std::size_t index) {
    // The type was confirmed for the old text and may not fit the new one.
    if (index < rows.size()) rows[index].confirmedType.reset();
}

std::string SetVariableEditorState::aclSuffix() const {
    return aclMode_ ? AclSetVariableNaming::suffixForTask(config_text::trim(taskName_)) : std::string();
}

SetVariableEditorState::Check SetVariableEditorState::checkForSave() const {
    Check check;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = config_text::trim(rows[i].name);
        const std::string value = config_text::trim(rows[i].value);
        if (name.empty() && value.empty()) continue;
        if (name.empty()) {
            check.problem = "Enter a variable name before saving.";
            // Probes gathered from earlier rows are still in the result, so test problem before
            // using them.
            return check;
        }
        if (value.empty()) {
            check.problem = "Enter a value for \"" + name + "\" before saving.";
            return check;
        }
        // The index refers to rows, not to the probe list: if row 0 is blank, the first probe
        // carries index 1.
        check.probes.push_back({i, name, value});
    }
    return check;
}

std::string SetVariableEditorState::undeterminedTypeMessage(const std::string& name) {
    return "Could not determine type for \"" + name + "\". Fix the expression before saving.";
}

std::string SetVariableEditorState::toConfig() const {
    std::vector<SetVariableEntry> entries;
    for (const Row& row : rows) {
        const std::string name = config_text::trim(row.name);
        const std::string value = config_text::trim(row.value);
        // Half-filled rows are not skipped here; checkForSave is what stops them.
        if (name.empty() && value.empty()) continue;
        SetVariableEntry entry;
        // Restores the task part that the constructor removed for display.
        entry.name = aclMode_ ? AclSetVariableNaming::qualify(taskName_, name) : name;
        entry.value = value;
        // A blank type counts as no type, and the entry's own default stays.
        if (row.confirmedType && !config_text::trim(*row.confirmedType).empty()) entry.dataType = row.confirmedType;
        entries.push_back(std::move(entry));
    }
    return serializeSetVariableConfig(entries);
}

}  // namespace fernhollow
