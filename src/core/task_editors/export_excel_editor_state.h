#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/models/export_excel_layout_config.h"
#include "core/task_editors/export_field_selection.h"

namespace fernhollow {

// What the Export to Excel editor changes, read once from the task's configuration text
// (path|fields|datetime|sheet1 and, in the application's own mode, the layout tail).
class ExportExcelEditorState {
public:
    ExportExcelEditorState(const std::string& config, std::vector<AclField> inputFields, bool ownMode,
                           const std::optional<std::string>& defaultFolder);

    std::optional<std::string> folder;
    std::string fileName;  // without ".xlsx"
    ExportFieldSelection fields;
    bool includeDateTime = false;
    bool tableNameAsSheet = true;
    bool freezeTopRow = false;
    bool autoFilterHeaderRow = false;
    bool autoFitColumns = false;

    const std::vector<AclField>& inputFields() const { return inputFields_; }
    bool ownMode() const { return ownMode_; }

    ExcelExportRowGrouping grouping() const { return grouping_; }
    void setGrouping(ExcelExportRowGrouping grouping);
    const std::string& groupField() const { return groupField_; }
    void setGroupField(const std::string& name) { groupField_ = name; }
    // The group field shown and saved: the stored one while it names an input field, else the first.
    std::string resolvedGroupOnField() const;

    // None when the save may go on, else the message that refuses it.
    std::optional<std::string> saveProblem() const;
    std::string toConfig() const;

private:
    void syncGroupFieldSelection();

    std::vector<AclField> inputFields_;
    bool ownMode_ = false;
    ExcelExportRowGrouping grouping_ = ExcelExportRowGrouping::none;
    std::string groupField_;
};

}  // namespace fernhollow
