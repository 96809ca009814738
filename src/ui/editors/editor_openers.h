#pragma once

class QDialog;

namespace fernhollow::ui {

class TaskOpening;

// Each opener builds its editor for the opening's task, hands it the opening's values and
// callbacks, and returns the dialog (not yet shown). One per editor file.
QDialog* openOpenTableEditor(TaskOpening& opening);
QDialog* openImportDataEditor(TaskOpening& opening);
QDialog* openAppendEditor(TaskOpening& opening);
QDialog* openExportExcelEditor(TaskOpening& opening);
QDialog* openExportDelimitedEditor(TaskOpening& opening);
QDialog* openExportPngEditor(TaskOpening& opening);
QDialog* openCommentsEditor(TaskOpening& opening);
QDialog* openSetVariableEditor(TaskOpening& opening);
QDialog* openDoScriptEditor(TaskOpening& opening);
// Transform and join editors.
QDialog* openExtractDataEditor(TaskOpening& opening);
QDialog* openSortDataEditor(TaskOpening& opening);
QDialog* openDefineFieldEditor(TaskOpening& opening);
QDialog* openJoinTableEditor(TaskOpening& opening);
QDialog* openUniqueEditor(TaskOpening& opening);
QDialog* openUnpivotEditor(TaskOpening& opening);
QDialog* openFlattenFileEditor(TaskOpening& opening);
QDialog* openTextToColumnsEditor(TaskOpening& opening);
QDialog* openFindReplaceEditor(TaskOpening& opening);
QDialog* openCleanseFieldsEditor(TaskOpening& opening);
QDialog* openGenericTaskDialog(TaskOpening& opening);
// The chart editor of a Visualization task (the own mode only).
QDialog* openVisualizationEditor(TaskOpening& opening);
// The aggregate and audit-test editors.
QDialog* openSummarizeEditor(TaskOpening& opening);
QDialog* openDuplicatesEditor(TaskOpening& opening);
QDialog* openCountEditor(TaskOpening& opening);
QDialog* openTotalEditor(TaskOpening& opening);
QDialog* openStatisticsEditor(TaskOpening& opening);
QDialog* openBenfordAnalysisEditor(TaskOpening& opening);
QDialog* openCrosstabEditor(TaskOpening& opening);
QDialog* openSampleEditor(TaskOpening& opening);
QDialog* openRunningTotalsEditor(TaskOpening& opening);
QDialog* openSequenceEditor(TaskOpening& opening);

}  // namespace fernhollow::ui
