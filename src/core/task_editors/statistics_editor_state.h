#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// What the Statistics editor changes: the one numeric field (stored trimmed) and the filter.
class StatisticsEditorState {
public:
    // The stored field is selected when a numeric field has exactly that name; else the only
    // numeric field, if there is just one; else nothing.
    StatisticsEditorState(const std::string& config, std::string filter, const std::vector<AclField>& inputs);

    const std::vector<AclField>& numericFields() const { return numericFields_; }
    std::optional<std::string> selected;
    std::string filter;

    std::string fieldName() const;  // trimmed, empty when nothing is selected
    std::string trimmedFilter() const;
    bool canSave() const;
    // The values the task will publish: "<label> -> <variable>[.<task>]" in the own mode, the
    // ACL statistics variables qualified with the task name in ACL mode ("TaskNNN" for a blank name).
    static std::vector<std::string> previewLines(const std::string& taskName, bool aclMode, bool qualified);

private:
    std::vector<AclField> numericFields_;
};

// The Benford Analysis form: the analysed field, the digit count and the output table name.
class BenfordEditorState {
public:
    BenfordEditorState(const std::string& field, int digitCount, const std::string& storedOutputTable,
                       const std::string& taskName, const std::vector<AclField>& inputs);

    const std::vector<AclField>& numericFields() const { return numericFields_; }
    std::optional<std::string> selected;
    int digitCount = 1;
    bool autoNumber = true;
    std::string outputTableName;

    std::string fieldName() const;
    bool canSave() const;
    // Empty while auto-numbering, else the typed name trimmed.
    std::string resolvedOutputTableName() const;
    // In the own mode a custom name must not be blank: the message, else none.
    std::optional<std::string> saveProblem(bool nativeMode) const;
    std::string rangeNote() const;
    static const std::vector<std::pair<int, std::string>>& digitChoices();

private:
    std::vector<AclField> numericFields_;
};

}  // namespace fernhollow
