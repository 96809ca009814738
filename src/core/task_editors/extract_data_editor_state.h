#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// What the Extract Data editor changes: the filter expression and its first-N count (stored
// together in the task's filter as "<expression> FIRSTX:<n>"), the chosen fields in their order
// and a custom output table name.
class ExtractDataEditorState {
public:
    ExtractDataEditorState(const std::string& taskName, const std::string& filter, const std::string& selectedFields,
                           const std::string& outputTableName);

    std::string expression;
    std::string firstCount = "100";
    bool allRecords = true;
    bool allFields = true;
    bool autoNumber = true;
    std::string customTableName;
    std::vector<std::string> selected;

    // The filter text as stored: the trimmed expression, then " FIRSTX:<count>" when a count
    // limits the records.
    std::string combinedFilter() const;
    // The names saved: none while every field is extracted.
    std::vector<std::string> fieldsForSave() const;
    // The custom name, trimmed; the empty text while the table is auto-numbered.
    std::string outputTableNameForSave() const;
    // Refusal of Save, or the empty text.
    std::string saveProblem(bool outputSectionShown) const;

    void addField(const std::string& name);
    void selectAll(const FieldList& input);
    void deselectAll() { selected.clear(); }
    void removeAt(std::size_t index);
    void move(std::size_t from, std::size_t to);
    void setAllFields(bool on);

    // The type shown beside a chosen name: its first input field's type, else "Unknown".
    static std::string typeOf(const std::string& name, const FieldList& input);
};

}  // namespace fernhollow
