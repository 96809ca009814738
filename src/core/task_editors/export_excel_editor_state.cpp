/*
 * Turns a pipe-separated export configuration into editable values and back again. The constructor
 * reads the segments by position, and toConfig() writes them in the same order. In own mode a
 * layout tail is read and written as well. The group field is tied to the row grouping and the
 * input fields, so it is resolved again on load, on a change of grouping and on save. toConfig()
 * does not call saveProblem(), so a caller has to ask for the refusal first.
 */
#include "core/task_editors/export_excel_editor_state.h"

#include "core/utils/config_text.h"
#include "core/task_editors/export_path.h"

namespace fernhollow {

ExportExcelEditorState::ExportExcelEditorState(const std::string& config, std::vector<AclField> inputFields,
                                               bool ownMode, const std::optional<std::string>& defaultFolder)
    : inputFields_(std::move(inputFields)), ownMode_(ownMode) {
    if (config.empty()) {
        if (defaultFolder && !defaultFolder->empty()) folder = *defaultFolder;
        // The field shows "Filename" as its hint: a name the user did not type is never saved.
        freezeTopRow = autoFilterHeaderRow = autoFitColumns = ownMode;
        // The grouping stays at none here, so there is no group field to resolve.
        return;
    }
    // Missing segments leave the member defaults. "C:\out\Sales.xlsx|id,name|datetime" gives
    // folder "C:/out", file name "Sales", two fields, the date switch on and the table name as
    // sheet.
    const std::vector<std::string> segments = config_text::split(config, '|');
    auto [storedFolder, name] = export_path::splitStoredPath(segments[0]);
    folder = storedFolder;
    fileName = export_path::stripExtension(name, ".xlsx");
    if (segments.size() >= 2) fields = ExportFieldSelection::fromSegment(segments[1]);
    includeDateTime = segments.size() >= 3 && segments[2] == "datetime";
    tableNameAsSheet = !(segments.size() >= 4 && segments[3] == "sheet1");
    if (ownMode) {
        const ExportExcelLayoutConfig layout = ExportExcelLayoutConfig::fromPipeSegments(segments);
        freezeTopRow = layout.freezeTopRow;
        autoFilterHeaderRow = layout.autoFilterHeaderRow;
        autoFitColumns = layout.autoColumnWidths;
        grouping_ = layout.rowGrouping;
        groupField_ = layout.groupField;
        // Runs last because it reads both grouping_ and groupField_.
        syncGroupFieldSelection();
    }
}

void ExportExcelEditorState::setGrouping(ExcelExportRowGrouping grouping) {
    grouping_ = grouping;
    if (grouping == ExcelExportRowGrouping::none) {
        groupField_.clear();
    } else {
        syncGroupFieldSelection();
    }
}

std::string ExportExcelEditorState::resolvedGroupOnField() const {
    if (inputFields_.empty()) return "";
    for (const AclField& field : inputFields_) {
        if (!groupField_.empty() && field.name == groupField_) return groupField_;
    }
    // With inputs id and region, a stored "region" is kept, while a stored "old" or an empty name
    // gives "id".
    return inputFields_.front().name;
}

void ExportExcelEditorState::syncGroupFieldSelection() {
    if (grouping_ != ExcelExportRowGrouping::alternatingGroups) return;
    groupField_ = resolvedGroupOnField();
}

std::optional<std::string> ExportExcelEditorState::saveProblem() const {
    if (config_text::trim(fileName).empty()) return "Enter a filename for the Excel export";
    if (!folder || config_text::trim(*folder).empty()) return "Select a folder for the Excel export";
    return std::nullopt;
}

std::string ExportExcelEditorState::toConfig() const {
    // Empty segments keep their pipes so that later ones hold their position: "/out" and "Sales"
    // with all fields and default switches give "/out/Sales|||".
    std::string text = export_path::join(folder, fileName) + "|" + fields.segment() + "|" +
                       (includeDateTime ? "datetime" : "") + "|" + (tableNameAsSheet ? "" : "sheet1");
    if (ownMode_) {
        ExportExcelLayoutConfig layout;
        layout.enabled = true;
        layout.freezeTopRow = freezeTopRow;
        layout.autoFilterHeaderRow = autoFilterHeaderRow;
        layout.autoColumnWidths = autoFitColumns;
        layout.rowGrouping = grouping_;
        // setGroupField() takes a name unchecked, so it is resolved once more before it is
        // written.
        layout.groupField = grouping_ == ExcelExportRowGrouping::alternatingGroups ? resolvedGroupOnField() : "";
        text += layout.toPipeSuffix();
    }
    return text;
}

}  // namespace fernhollow
