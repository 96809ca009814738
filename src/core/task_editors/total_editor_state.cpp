/*
 * Holds the Total editor's working copy: the stored text is split into an ordered list, edited,
 * and joined again for saving. Input fields are reduced to the numeric ones once, at construction,
 * and type lookups use that reduced list.
 */
#include "core/task_editors/total_editor_state.h"

#include "core/sql_utils/duckdb_type_map.h"
#include "core/task_editors/chosen_list.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::vector<AclField> numericFieldsOf(const std::vector<AclField>& inputs) {
    std::vector<AclField> out;
    for (const AclField& field : inputs)
        if (DuckDbTypeMap::isNumericType(field.type)) out.push_back(field);
    return out;
}

TotalEditorState::TotalEditorState(const std::string& fieldConfig, std::string filter,
                                   const std::vector<AclField>& inputs)
    : filter(std::move(filter)), numericFields_(numericFieldsOf(inputs)) {
    // Without this test an empty configuration could become a list holding one empty name instead
    // of no fields.
    if (!fieldConfig.empty()) fields = config_text::split(fieldConfig, ',');
}

void TotalEditorState::add(const std::string& name) {
    // A second add of a chosen name changes nothing, so its place in the order stays.
    if (!chosen_list::contains(fields, name)) fields.push_back(name);
}

std::string TotalEditorState::fieldConfig() const { return config_text::join(fields, ","); }

std::string TotalEditorState::trimmedFilter() const { return config_text::trim(filter); }

std::string TotalEditorState::typeOf(const std::string& name) const {
    return chosen_list::typeOf(name, numericFields_, "Unknown");
}

}  // namespace fernhollow
