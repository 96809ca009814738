/*
 * Maps tour steps to their stored names and back, and defines their order. Everything rests on the
 * enum's values running without gaps from welcome to complete: they index the name table, and
 * adding one gives the next step.
 */
#include "core/tour/ftx_step.h"

#include <array>

namespace fernhollow::FtxStepIdX {
namespace {

// The order must follow the enum. These names are also what the settings store, so renaming one
// needs a mapping for tours already in progress.
constexpr std::array<const char*, 24> kNames{
    "welcome",        "importData",          "viewTable",         "tableQuickFilter",  "tableQuickSort",
    "createFlow",     "addTableToFlow",      "addExtractTask",    "connectExtractTask", "configureExtractTask",
    "addSort",        "flowAutoLayout",      "flowUndoRedo",      "flowSave",          "flowViewSql",
    "runIndividualTask", "viewTaskData",     "viewLog",           "createScriptFromLog", "reopenFlow",
    "exportAddExcel", "exportConfigureExcel", "exportRunFlow",    "complete",
};
// Catches a missing or extra name, but not two names swapped.
static_assert(kNames.size() == static_cast<size_t>(FtxStepId::complete) + 1);

}  // namespace

const char* name(FtxStepId step) { return kNames[static_cast<size_t>(step)]; }

std::optional<FtxStepId> next(FtxStepId step) {
    if (step == FtxStepId::complete) return std::nullopt;
    return static_cast<FtxStepId>(static_cast<int>(step) + 1);
}

std::vector<FtxStepId> interactiveSteps() {
    std::vector<FtxStepId> steps;
    // Leaves out welcome and complete, the first and last of the 24 steps, which gives 22.
    for (int i = static_cast<int>(FtxStepId::importData); i < static_cast<int>(FtxStepId::complete); ++i) {
        steps.push_back(static_cast<FtxStepId>(i));
    }
    return steps;
}

std::optional<int> interactiveIndex(FtxStepId step) {
    if (step == FtxStepId::welcome || step == FtxStepId::complete) return std::nullopt;
    // Zero-based: importData gives 0 and viewTable 1, matching positions in interactiveSteps().
    return static_cast<int>(step) - static_cast<int>(FtxStepId::importData);
}

std::optional<FtxStepId> fromName(std::string_view text) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        // Compares the characters exactly, so letter case matters.
        if (text == kNames[i]) return static_cast<FtxStepId>(i);
    }
    return std::nullopt;
}

}  // namespace fernhollow::FtxStepIdX
