/*
 * Decides what happens to unsaved work before the workspace moves on, and leaves the dialog and
 * the saving to the caller. The functions share no state: they read the GuardState or the answer
 * they are given. decide settles whether a question is needed and takes its wording from label,
 * while saveTarget reads the same view and script fields to pick what a save writes.
 */
#include "core/page/unsaved_changes_guard.h"

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::string UnsavedChangesGuard::label(const GuardState& state) {
    switch (state.view) {
        case GuardedView::flow:
            if (state.flowName) return "flow \"" + *state.flowName + "\"";
            break;
        case GuardedView::code:
            // An ACL script wins over an open SQL script when both are set; with neither, the text
            // falls through to "current item".
            if (state.aclScriptName) return "script \"" + *state.aclScriptName + "\"";
            if (state.sqlScriptOpen) return "script \"" + state.sqlScriptName.value_or("Unnamed") + "\"";
            break;
        case GuardedView::visualization: {
            const std::string name = gentext::trim(state.visualizationName.value_or(""));
            return name.empty() ? std::string("visualization") : "visualization \"" + name + "\"";
        }
        default:
            break;
    }
    return "current item";
}

GuardDecision UnsavedChangesGuard::decide(const GuardState& state) {
    // The default kind is proceed, so each early return of the untouched decision lets the switch
    // go on without a question.
    GuardDecision decision;
    switch (state.view) {
        case GuardedView::dataLogOrExplorer:
            return decision;
        case GuardedView::blank:
            decision.kind = GuardDecision::Kind::proceedMarkSaved;
            return decision;
        case GuardedView::visualization:
            // Visualizations ignore isSaved and rely on their own editor's flag, so unsaved page
            // state alone raises no question here.
            if (!state.visualizationEditorPresent || !state.visualizationHasUnsavedChanges) return decision;
            break;
        default:
            if (state.isSaved) return decision;
            break;
    }
    decision.kind = GuardDecision::Kind::ask;
    decision.question =
        "You have unsaved changes to your " + label(state) + ". Do you want to save before switching?";
    return decision;
}

GuardSaveTarget UnsavedChangesGuard::saveTarget(const GuardState& state) {
    switch (state.view) {
        case GuardedView::flow:
            return GuardSaveTarget::flow;
        case GuardedView::code:
            return state.aclScriptName || state.sqlScriptOpen ? GuardSaveTarget::script : GuardSaveTarget::nothing;
        case GuardedView::visualization:
            return GuardSaveTarget::visualization;
        default:
            return GuardSaveTarget::nothing;
    }
}

std::string UnsavedChangesGuard::toText(GuardAnswer answer) {
    switch (answer) {
        case GuardAnswer::cancel:
            return "cancel";
        case GuardAnswer::discard:
            return "discard";
        case GuardAnswer::save:
            return "save";
    }
    return "cancel";
}

bool proceedWithProjectSwitch(LoadProjectAnswer answer, const std::function<bool()>& saveFlow) {
    switch (answer) {
        case LoadProjectAnswer::cancel:
            return false;
        case LoadProjectAnswer::saveAndLoad:
            // Calling an empty std::function throws, so it is tested first and a missing save
            // stops the switch like a failed one.
            return saveFlow && saveFlow();
        case LoadProjectAnswer::loadAndOverwrite:
            return true;
    }
    return false;
}

}  // namespace fernhollow
