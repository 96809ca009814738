/*
 * Checks the decision made before leaving a view with unsaved work. A state describing the open
 * view goes in; the answer is to proceed, to proceed and mark the work saved, or to ask with a
 * question naming the item. Once the user chooses to save, the save target and the save's result
 * determine what follows. The project switch is checked through a save callback whose calls are
 * counted.
 */
#include <gtest/gtest.h>

#include "core/page/unsaved_changes_guard.h"

namespace fernhollow {
namespace {

using Kind = GuardDecision::Kind;

GuardState stateOf(GuardedView view, bool saved) {
    GuardState state;
    state.view = view;
    state.isSaved = saved;
    return state;
}

TEST(UnsavedChangesGuardTest, WhenItAsksAndWhatAbout) {
    struct Case {
        std::string name;
        GuardState state;
        Kind kind;
        std::string label;
    };
    // Most states are copied from an earlier one and differ in a field or two, so changing an
    // early state also changes the cases derived from it.
    GuardState dirtyFlow = stateOf(GuardedView::flow, false);
    GuardState namedFlow = dirtyFlow;
    namedFlow.flowName = "Payables";
    GuardState data = dirtyFlow;
    data.view = GuardedView::dataLogOrExplorer;
    GuardState blank = dirtyFlow;
    blank.view = GuardedView::blank;
    GuardState savedFlow = namedFlow;
    savedFlow.isSaved = true;
    GuardState sqlScript = stateOf(GuardedView::code, false);
    sqlScript.sqlScriptOpen = true;
    // An SQL script is open here too, but the ACL script's name wins; the SQL script alone would
    // read Unnamed.
    GuardState aclScript = sqlScript;
    aclScript.aclScriptName = "Clean";
    // isSaved is false, yet this case proceeds: for a visualization the editor's own unsaved flag
    // decides.
    GuardState vizClean = stateOf(GuardedView::visualization, false);
    vizClean.visualizationEditorPresent = true;
    GuardState vizDirty = vizClean;
    vizDirty.isSaved = true;  // the page's flag is not consulted here
    vizDirty.visualizationHasUnsavedChanges = true;
    vizDirty.visualizationName = "  Revenue ";
    const std::vector<Case> cases{
        {"data view never asks", data, Kind::proceed, ""},
        {"blank view marks saved", blank, Kind::proceedMarkSaved, ""},
        {"saved flow", savedFlow, Kind::proceed, ""},
        {"unnamed dirty flow", dirtyFlow, Kind::ask, "current item"},
        {"named dirty flow", namedFlow, Kind::ask, "flow \"Payables\""},
        {"unnamed SQL script", sqlScript, Kind::ask, "script \"Unnamed\""},
        {"ACL script first", aclScript, Kind::ask, "script \"Clean\""},
        {"clean visualization", vizClean, Kind::proceed, ""},
        {"dirty visualization", vizDirty, Kind::ask, "visualization \"Revenue\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardDecision decision = UnsavedChangesGuard::decide(c.state);
        EXPECT_EQ(decision.kind, c.kind);
        // The question is compared just for ask, so the other rows leave their label empty.
        if (c.kind == Kind::ask) {
            EXPECT_EQ(decision.question,
                      "You have unsaved changes to your " + c.label + ". Do you want to save before switching?");
        }
    }
}

TEST(UnsavedChangesGuardTest, SaveTargetsAndFailedSaves) {
    // A code view with no script open has nothing to save, even though the state is unsaved.
    GuardState code = stateOf(GuardedView::code, false);
    EXPECT_EQ(UnsavedChangesGuard::saveTarget(code), GuardSaveTarget::nothing);
    code.sqlScriptOpen = true;
    EXPECT_EQ(UnsavedChangesGuard::saveTarget(code), GuardSaveTarget::script);
    EXPECT_EQ(UnsavedChangesGuard::saveTarget(stateOf(GuardedView::flow, false)), GuardSaveTarget::flow);
    // A failed save turns into cancel, so it is not taken as leave to switch.
    EXPECT_EQ(UnsavedChangesGuard::afterSave(false), GuardAnswer::cancel);
    EXPECT_EQ(UnsavedChangesGuard::toText(UnsavedChangesGuard::afterSave(true)), "save");
}

TEST(ProjectSwitchTest, CancelKeepsTheFlowAndAFailedSaveStops) {
    int saves = 0;
    const auto saving = [&](bool result) {
        return [&saves, result] {
            ++saves;
            return result;
        };
    };
    EXPECT_FALSE(proceedWithProjectSwitch(LoadProjectAnswer::cancel, saving(true)));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(proceedWithProjectSwitch(LoadProjectAnswer::saveAndLoad, saving(true)));
    EXPECT_FALSE(proceedWithProjectSwitch(LoadProjectAnswer::saveAndLoad, saving(false)));
    // Overwriting goes ahead without calling the save, which is why the count ends at 2, one for
    // each saveAndLoad.
    EXPECT_TRUE(proceedWithProjectSwitch(LoadProjectAnswer::loadAndOverwrite, saving(false)));
    EXPECT_EQ(saves, 2);
}

}  // namespace
}  // namespace fernhollow
