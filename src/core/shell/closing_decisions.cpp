/*
 * Pure decisions for closing a project or leaving the program: what needs saving, which step
 * follows the user's answer, and how to ask while something runs. The caller does the saving and
 * passes its error in.
 */
#include "core/shell/closing_decisions.h"

namespace fernhollow {

SaveTarget ClosingDecisions::dirtyTarget(const MainPageState& state) {
    if (state.isSaved()) return SaveTarget::none;
    // Unsaved work counts as the script only in code view with a script loaded; otherwise it is
    // the flow.
    if (state.viewMode() == UiViewMode::ViewCode && state.currentSqlScript()) return SaveTarget::script;
    return SaveTarget::flow;
}

ClosingStep ClosingDecisions::afterExitChoice(ExitChoice choice, const std::optional<std::string>& saveError) {
    switch (choice) {
        case ExitChoice::cancel: return ClosingStep::stay;
        case ExitChoice::exit: return ClosingStep::cleanUpThenGo;
        // A failed save asks again on exit, while closing a project simply stays open. Neither
        // goes on with unsaved work.
        case ExitChoice::saveAndExit: return saveError ? ClosingStep::askAgain : ClosingStep::cleanUpThenGo;
    }
    return ClosingStep::stay;
}

ClosingStep ClosingDecisions::afterCloseChoice(CloseChoice choice, const std::optional<std::string>& saveError) {
    switch (choice) {
        case CloseChoice::cancel: return ClosingStep::stay;
        case CloseChoice::discard: return ClosingStep::cleanUpThenGo;
        case CloseChoice::save: return saveError ? ClosingStep::stay : ClosingStep::cleanUpThenGo;
    }
    return ClosingStep::stay;
}

ClosingDecisions::BusyQuestion ClosingDecisions::busyQuestion(bool exiting) {
    if (exiting) {
        return {"Exit while running?", "A flow or SQL script is still running. Stop it before exiting?", "Stop and exit"};
    }
    return {"Close while running?", "A flow or SQL script is still running. Stop it before closing the project?",
            "Stop and close"};
}

}  // namespace fernhollow
