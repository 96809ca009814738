/*
 * Converts the stored configuration text to the lists the editor changes and back, and works out
 * which input fields can still be picked. parse and generate must agree on the separators: '|'
 * between parts, ',' between entries and ':' before a date part. The available lists are computed
 * from the current choices on each call, so nothing has to be refreshed after an edit.
 */
#include "core/task_editors/summarize_editor_state.h"

#include "core/sql_utils/duckdb_type_map.h"
#include "core/task_editors/chosen_list.h"
#include "core/utils/config_text.h"

namespace fernhollow {

SummarizeEditorState SummarizeEditorState::parse(const std::string& config) {
    SummarizeEditorState state;
    if (config.empty()) return state;
    const auto parts = config_text::split(config, '|');
    if (!parts.empty() && !parts[0].empty()) {
        for (const std::string& token : config_text::split(parts[0], ',')) {
            if (token.empty()) continue;
            const auto pieces = config_text::split(token, ':');
            // "Date:year" becomes Date with mode year, and a bare "Date" gets mode full; a third
            // piece would be ignored.
            state.groups.push_back({pieces[0], pieces.size() >= 2 ? pieces[1] : "full"});
        }
    }
    if (parts.size() >= 2 && !parts[1].empty()) state.subtotals = config_text::split(parts[1], ',');
    if (parts.size() >= 3 && !parts[2].empty()) state.others = config_text::split(parts[2], ',');
    // Without a fourth part presort keeps its default of true; with one, any text but "1" turns it
    // off.
    if (parts.size() >= 4) state.presort = parts[3] == "1";
    return state;
}

std::string SummarizeEditorState::generate() const {
    std::string groupPart;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groupPart += (i ? "," : "") + groups[i].name;
        if (groups[i].mode != "full") groupPart += ":" + groups[i].mode;
    }
    // Region on full, Date by month, subtotal Amount, no others and presort on give
    // "Region,Date:month|Amount||1"; the empty part keeps presort in fourth place.
    return groupPart + "|" + config_text::join(subtotals, ",") + "|" + config_text::join(others, ",") + "|" + (presort ? "1" : "0");
}

bool SummarizeEditorState::isChosen(const std::string& name) const {
    for (const auto& group : groups)
        if (group.name == name) return true;
    return chosen_list::contains(subtotals, name) || chosen_list::contains(others, name);
}

bool SummarizeEditorState::offersDatePart(const std::string& type) {
    return config_text::toUpper(type) == "DATETIME";
}

std::vector<AclField> SummarizeEditorState::availableGroupFields(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs)
        if (offersDatePart(field.type) || !isChosen(field.name)) out.push_back(field);
    return out;
}

std::vector<AclField> SummarizeEditorState::availableSubtotalFields(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs)
        if (DuckDbTypeMap::isNumericType(field.type) && !isChosen(field.name)) out.push_back(field);
    return out;
}

std::vector<AclField> SummarizeEditorState::availableOtherFields(const std::vector<AclField>& inputs) const {
    std::vector<AclField> out;
    for (const AclField& field : inputs)
        if (!isChosen(field.name)) out.push_back(field);
    return out;
}

const std::vector<std::pair<std::string, std::string>>& SummarizeEditorState::datePartChoices() {
    static const std::vector<std::pair<std::string, std::string>> choices = {
        {"Full Date/Time", "full"}, {"Year", "year"}, {"Month", "month"}, {"Day", "day"}, {"Day of Week", "weekday"}};
    return choices;
}

}  // namespace fernhollow
