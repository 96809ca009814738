/*
 * Splits a task's stored filter into an expression and a first-N count for editing, and joins the
 * two again on save. The constructor also derives the switches for all fields and auto-numbering
 * from whether a field list and a custom table name are stored. The save methods read those
 * switches before the values behind them, so a typed name or count can stay in memory without
 * being saved. saveProblem() is a separate step that the caller runs before using the save
 * methods.
 */
#include "core/task_editors/extract_data_editor_state.h"

#include <algorithm>

#include "core/task_editors/list_reorder.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr std::string_view kToken = "FIRSTX:";

// std::isspace is undefined for negative char values, such as UTF-8 bytes on many platforms; these
// comparisons have no such limit and ignore the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

ExtractDataEditorState::ExtractDataEditorState(const std::string& taskName, const std::string& filter,
                                               const std::string& selectedFields, const std::string& outputTableName) {
    // A filter without a usable token stays whole as the expression, untrimmed.
    expression = filter;
    // The first "FIRSTX:" followed by at least one non-blank character, anywhere in the text.
    for (std::size_t at = filter.find(kToken); at != std::string::npos; at = filter.find(kToken, at + 1)) {
        std::size_t end = at + kToken.size();
        while (end < filter.size() && !isSpace(filter[end])) ++end;
        // In "FIRSTX: 10" a blank follows the colon, so this token stays in the expression and the
        // search goes on.
        if (end == at + kToken.size()) continue;
        allRecords = false;
        firstCount = filter.substr(at + kToken.size(), end - at - kToken.size());
        // "age > 5 FIRSTX:100" leaves "age > 5" and the count "100". Text on both sides of the
        // token is kept.
        expression = config_text::trim(filter.substr(0, at) + filter.substr(end));
        break;
    }
    const std::string table = config_text::trim(outputTableName);
    // A stored name equal to the task's own name counts as auto-numbered.
    if (!table.empty() && table != taskName) {
        autoNumber = false;
        customTableName = table;
    }
    if (!selectedFields.empty()) {
        selected = config_text::split(selectedFields, ',');
        allFields = false;
    }
}

std::string ExtractDataEditorState::combinedFilter() const {
    const std::string e = config_text::trim(expression);
    // An empty count adds no token, even with allRecords off.
    if (!allRecords && !firstCount.empty()) return e.empty() ? "FIRSTX:" + firstCount : e + " FIRSTX:" + firstCount;
    return e;
}

std::vector<std::string> ExtractDataEditorState::fieldsForSave() const {
    return allFields ? std::vector<std::string>{} : selected;
}

std::string ExtractDataEditorState::outputTableNameForSave() const {
    return autoNumber ? std::string() : config_text::trim(customTableName);
}

std::string ExtractDataEditorState::saveProblem(bool outputSectionShown) const {
    // The name is checked only while its section is shown, so the user is not refused over an
    // input they cannot see.
    if (outputSectionShown && !autoNumber && config_text::trim(customTableName).empty()) {
        return "Enter an output table name, or turn auto-numbering on.";
    }
    // An empty field list is stored as "all fields": saving it would quietly undo the switch.
    if (!allFields && selected.empty()) return "Select at least one field, or turn on Extract all fields.";
    return {};
}

void ExtractDataEditorState::addField(const std::string& name) {
    if (std::find(selected.begin(), selected.end(), name) == selected.end()) selected.push_back(name);
}

void ExtractDataEditorState::selectAll(const FieldList& input) {
    selected.clear();
    for (const AclField& field : input) selected.push_back(field.name);
}

void ExtractDataEditorState::removeAt(std::size_t index) {
    if (index < selected.size()) selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(index));
}

void ExtractDataEditorState::move(std::size_t from, std::size_t to) { moveListEntry(selected, from, to); }

void ExtractDataEditorState::setAllFields(bool on) {
    allFields = on;
    // Switching back off starts from an empty list, which saveProblem() refuses until a field is
    // added.
    if (on) selected.clear();
}

std::string ExtractDataEditorState::typeOf(const std::string& name, const FieldList& input) {
    for (const AclField& field : input) {
        if (field.name == name) return field.type;
    }
    return "Unknown";
}

}  // namespace fernhollow
