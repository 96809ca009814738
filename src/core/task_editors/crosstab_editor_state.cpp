/*
 * Keeps a crosstab's row fields, single column field and value specs, and works out which inputs
 * can still be offered for each. The constructor fills the lists from the stored config and build
 * writes them into a fresh one. The mode flag, fixed at construction, picks the encoding, the rule
 * for offering values and the default method.
 */
#include "core/task_editors/crosstab_editor_state.h"

#include <algorithm>

#include "core/sql_utils/duckdb_type_map.h"
#include "core/task_editors/chosen_list.h"

namespace fernhollow {

CrosstabEditorState::CrosstabEditorState(const std::string& config, bool nativeMode) : native_(nativeMode) {
    const CrosstabConfig parsed = CrosstabConfig::parse(config);
    rows = parsed.rowFields;
    // Only the first stored column field is taken, so build writes at most one even if the config
    // had more.
    if (!parsed.columnFields.empty()) column = parsed.columnFields.front();
    values = parsed.valueSpecs;
}

std::string CrosstabEditorState::build() const {
    CrosstabConfig config;
    config.rowFields = rows;
    if (column) config.columnFields = {*column};
    config.valueSpecs = values;
    // Set on each build, whatever the parsed config said.
    config.sortByRowFields = true;
    return native_ ? config.encodeWithMethods() : config.encode();
}

bool CrosstabEditorState::isUsedOutsideValues(const std::string& name) const {
    return chosen_list::contains(rows, name) || (column && *column == name);
}

std::vector<AclField> CrosstabEditorState::availableForRowsAndColumn(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs) {
        const bool isValue =
            std::any_of(values.begin(), values.end(), [&](const CrosstabAggSpec& v) { return v.field == field.name; });
        // Fields already used as values are excluded in both modes, although own mode lets a value
        // field be added as a value again.
        if (!isUsedOutsideValues(field.name) && !isValue) out.push_back(field);
    }
    return out;
}

std::vector<AclField> CrosstabEditorState::availableForValues(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs) {
        if (isUsedOutsideValues(field.name)) continue;
        if (!native_) {
            const bool isValue = std::any_of(values.begin(), values.end(),
                                             [&](const CrosstabAggSpec& v) { return v.field == field.name; });
            if (isValue || !DuckDbTypeMap::isNumericType(field.type)) continue;
        }
        out.push_back(field);
    }
    return out;
}

void CrosstabEditorState::addValue(const std::string& field, const std::vector<AclField>& inputs) {
    CrosstabAggSpec spec;
    spec.field = field;
    const bool numeric = DuckDbTypeMap::isNumericType(chosen_list::typeOf(field, inputs));
    // Outside own mode the method is sum without regard to the type; in own mode a non-numeric
    // field gets concat.
    spec.method = !native_ || numeric ? CrosstabAggMethod::sum : CrosstabAggMethod::concat;
    values.push_back(spec);
}

const std::vector<std::pair<CrosstabAggMethod, std::string>>& CrosstabEditorState::methodChoices() {
    static const std::vector<std::pair<CrosstabAggMethod, std::string>> choices = {
        {CrosstabAggMethod::sum, "Sum"},     {CrosstabAggMethod::avg, "Average"},   {CrosstabAggMethod::count, "Count"},
        {CrosstabAggMethod::min, "Min"},     {CrosstabAggMethod::max, "Max"},       {CrosstabAggMethod::concat, "Concat"},
        {CrosstabAggMethod::first, "First"}, {CrosstabAggMethod::last, "Last"}};
    return choices;
}

}  // namespace fernhollow
