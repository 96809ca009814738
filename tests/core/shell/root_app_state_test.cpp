/*
 * Checks decisions of the application shell without opening a window: the root screen and startup
 * handler, what closing does, the setup guide rows and the content of the blank view. RootAppState
 * is the one driven step by step: settings are loaded first, then a mode is chosen, then the page
 * takes the command line path. The other classes are asked through static calls on plain values,
 * so a test only has to prepare its input.
 */
#include "core/shell/root_app_state.h"

#include <gtest/gtest.h>

#include "core/shell/blank_view_model.h"
#include "core/shell/closing_decisions.h"
#include "core/shell/setup_guide_state.h"

namespace fernhollow {
namespace {

TEST(RootAppState, QxjOnTheCommandLineSkipsTheStartScreen) {
    RootAppState state(std::string("/data/Audit.QXJ"));
    EXPECT_EQ(state.screen(), RootScreen::loading);
    // The return value tells whether the start screen is needed. The .QXJ ending counts in any
    // letter case and settles the mode, so the answer is no.
    EXPECT_FALSE(state.settingsLoaded(AppSettings{}));
    EXPECT_EQ(state.mode(), AppMode::Fernhollow);
    EXPECT_TRUE(state.openExistingProject());
    EXPECT_EQ(state.screen(), RootScreen::mainPage);

    RootAppState flowFile(std::string("/data/flow.json"));
    // A .json path is no project, so the user still has to choose a mode; the path itself is kept
    // for the first page.
    EXPECT_TRUE(flowFile.settingsLoaded(AppSettings{}));
    EXPECT_EQ(flowFile.screen(), RootScreen::modeSelection);
    EXPECT_FALSE(flowFile.isQxjFile());
}

TEST(RootAppState, OnlyTheFirstPageTakesTheCommandLinePath) {
    RootAppState state(std::string("/data/flow.json"));
    state.settingsLoaded(AppSettings{});
    state.choose(AppMode::Fernhollow, std::string("/p/a.qxj"));
    // Taking the path uses it up. It is held apart from the picked path, so choosing /p/a.qxj does
    // not replace it.
    EXPECT_EQ(state.takeCommandLinePathForPage(), "/data/flow.json");
    state.backToModeSelection();
    EXPECT_EQ(state.pickedPath(), std::nullopt);
    EXPECT_EQ(state.screen(), RootScreen::modeSelection);
    state.choose(AppMode::Fernhollow, std::string("/p/b.qxj"));
    // The second page gets nothing, although a path was picked for it too.
    EXPECT_EQ(state.takeCommandLinePathForPage(), std::nullopt);
}

TEST(RootAppState, ResultsLeadToTheirHandlers) {
    using H = StartupHandler;
    struct Case {
        ModeSelectionResult result;
        H handler;
    };
    // A path outweighs the flag before it: the third row has the flag set and still opens /a.qxj.
    // Without a path the flag picks between new and existing, and without a mode nothing runs,
    // even with a path.
    const Case cases[] = {
        {{AppMode::Fernhollow, true, std::nullopt}, H::qxNewProject},
        {{AppMode::Fernhollow, false, std::nullopt}, H::qxPickExisting},
        {{AppMode::Fernhollow, true, "/a.qxj"}, H::qxOpenPath},
        {{AppMode::ACL_Analytics, true, std::nullopt}, H::aclNewProject},
        {{AppMode::ACL_Analytics, false, std::nullopt}, H::aclPickExisting},
        {{AppMode::ACL_Analytics, false, "/a.acl"}, H::aclOpenPath},
        {{AppMode::NotSelected, true, "/a"}, H::none},
    };
    for (const auto& c : cases) EXPECT_EQ(RootAppState::handlerFor(c.result), c.handler);
}

TEST(RootAppState, UpdateCheckIsScheduledOnceAndOnlyWhenWanted) {
    RootAppState state;
    AppSettings settings;
    settings.checkForUpdatesOnStartup = false;
    state.settingsLoaded(settings);
    // A refusal must not use up the single check: once the setting is on, the same state still
    // schedules it, and only the call after that is turned down.
    EXPECT_FALSE(state.scheduleUpdateCheck());
    state.settings().checkForUpdatesOnStartup = true;
    EXPECT_TRUE(state.scheduleUpdateCheck());
    EXPECT_FALSE(state.scheduleUpdateCheck());
}

TEST(ClosingDecisions, SavesWhatIsDirtyOnView) {
    MainPageState state;
    // A fresh state counts as saved, so there is nothing to save whatever the view.
    EXPECT_EQ(ClosingDecisions::dirtyTarget(state), SaveTarget::none);
    state.setSaved(false);
    state.setViewMode(UiViewMode::ViewFlow);
    EXPECT_EQ(ClosingDecisions::dirtyTarget(state), SaveTarget::flow);
    state.setViewMode(UiViewMode::ViewCode);
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"4", "Totals"});
    EXPECT_EQ(ClosingDecisions::dirtyTarget(state), SaveTarget::script);
}

TEST(ClosingDecisions, AFailedSaveNeverExitsOrCloses) {
    // The text is the error of the save, and its presence means failure. A failed save on exit
    // asks again, while on closing a project it keeps the project open.
    EXPECT_EQ(ClosingDecisions::afterExitChoice(ExitChoice::saveAndExit, std::string("disk full")), ClosingStep::askAgain);
    EXPECT_EQ(ClosingDecisions::afterExitChoice(ExitChoice::saveAndExit), ClosingStep::cleanUpThenGo);
    EXPECT_EQ(ClosingDecisions::afterExitChoice(ExitChoice::exit), ClosingStep::cleanUpThenGo);
    EXPECT_EQ(ClosingDecisions::afterExitChoice(ExitChoice::cancel), ClosingStep::stay);
    EXPECT_EQ(ClosingDecisions::afterCloseChoice(CloseChoice::save, std::string("locked")), ClosingStep::stay);
    EXPECT_EQ(ClosingDecisions::afterCloseChoice(CloseChoice::discard), ClosingStep::cleanUpThenGo);
    EXPECT_TRUE(ClosingDecisions::skipCheckpoint(ProjectCleanupOutcome::forced));
    EXPECT_FALSE(ClosingDecisions::skipCheckpoint(ProjectCleanupOutcome::completed));
}

TEST(SetupGuideState, RowsFollowTheSettings) {
    AppSettings fresh;
    // With both features at their defaults no row is waiting for input, so progress is already
    // full.
    EXPECT_TRUE(SetupGuideState::allResolved(fresh));
    EXPECT_DOUBLE_EQ(SetupGuideState::progress(fresh), 1.0);

    AppSettings ai;
    ai.aiEnabled = true;
    ai.aiProvider = AIProvider::openai;
    // A key of blanks counts as missing. The AI row stays open while the ACL row is resolved,
    // which gives one of two, or 0.5.
    ai.aiApiKey = "   ";
    EXPECT_FALSE(SetupGuideState::allResolved(ai));
    EXPECT_DOUBLE_EQ(SetupGuideState::progress(ai), 0.5);

    AppSettings acl;
    acl.aclAnalyticsEnabled = true;
    acl.aclExecutablePath = "  ";
    // Row 1 is the ACL row, so the order of the rows is part of what is checked. A path of blanks
    // does not resolve it.
    EXPECT_FALSE(SetupGuideState::rows(acl)[1].resolved());
    acl.aclExecutablePath = "/opt/acl/ACLWin.exe";  // need not exist
    EXPECT_TRUE(SetupGuideState::rows(acl)[1].done);
}

TEST(BlankViewModel, ContentAndLinks) {
    using C = BlankViewModel::Content;
    // The mode decides first: in ACL mode the hint stays even with both flags set. In own mode the
    // first flag has to be true before the second one makes a difference.
    EXPECT_EQ(BlankViewModel::contentFor(AppMode::ACL_Analytics, true, true), C::generalHint);
    EXPECT_EQ(BlankViewModel::contentFor(AppMode::Fernhollow, false, false), C::generalHint);
    EXPECT_EQ(BlankViewModel::contentFor(AppMode::Fernhollow, true, false), C::emptyProjectWelcome);
    EXPECT_EQ(BlankViewModel::contentFor(AppMode::Fernhollow, true, true), C::gettingStarted);

    // The phrase is found in any letter case but returned as written, so the three parts joined
    // give the text back. A text without it has an empty phrase.
    auto parts = BlankViewModel::splitLink("Add a script by Clicking Here.");
    EXPECT_EQ(parts.before, "Add a script by ");
    EXPECT_EQ(parts.phrase, "Clicking Here");
    EXPECT_EQ(parts.after, ".");
    parts = BlankViewModel::splitLink("Or click here now");
    EXPECT_EQ(parts.phrase, "click here");
    EXPECT_EQ(BlankViewModel::splitLink("No link").phrase, "");
}

}  // namespace
}  // namespace fernhollow
