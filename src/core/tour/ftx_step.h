#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The guided tour's steps in their fixed order; the member name is also the stored form.
enum class FtxStepId {
    welcome, importData, viewTable, tableQuickFilter, tableQuickSort, createFlow, addTableToFlow,
    addExtractTask, connectExtractTask, configureExtractTask, addSort, flowAutoLayout, flowUndoRedo,
    flowSave, flowViewSql, runIndividualTask, viewTaskData, viewLog, createScriptFromLog, reopenFlow,
    exportAddExcel, exportConfigureExcel, exportRunFlow, complete,
};

// The screen regions a step can point at.
enum class FtxHighlightTarget {
    addTable, tablesList, tableQuickFilterBar, tableColumnHeaders, newFlow, flowsList, flowCanvas,
    taskPalette, autoLayoutButton, undoRedoButtons, saveFlowButton, generateSqlButton, runSqlButton,
    commandLog, saveSqlScriptButton,
};
inline constexpr int kFtxHighlightTargetCount = static_cast<int>(FtxHighlightTarget::saveSqlScriptButton) + 1;

namespace FtxStepIdX {

const char* name(FtxStepId step);
// The step after `step`, none after `complete`.
std::optional<FtxStepId> next(FtxStepId step);
// Every step but welcome and complete, in order (22).
std::vector<FtxStepId> interactiveSteps();
// The position in interactiveSteps(), or none for welcome and complete.
std::optional<int> interactiveIndex(FtxStepId step);
// The member of exactly that name (case-sensitive), or none.
std::optional<FtxStepId> fromName(std::string_view name);

}  // namespace FtxStepIdX
}  // namespace fernhollow
