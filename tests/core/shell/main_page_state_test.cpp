#include "core/shell/main_page_state.h"

#include <gtest/gtest.h>

#include "core/shell/status_bar_model.h"

namespace fernhollow {
namespace {

TEST(MainPageState, NotifiesOnlyOnChange) {
    MainPageState state;
    int calls = 0;
    const int id = state.addListener([&] { ++calls; });
    state.setViewMode(UiViewMode::ViewFlow);
    state.setViewMode(UiViewMode::ViewFlow);
    state.setSaved(false);
    state.setProject("/data/Ledger 2024.qxj");
    state.setProject("/data/Ledger 2024.qxj");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(state.projectName(), "Ledger 2024");
    state.removeListener(id);
    state.setSaved(true);
    EXPECT_EQ(calls, 3);
}

TEST(MainPageState, SidebarWidthIsKeptInRange) {
    MainPageState state;
    state.setSidebarWidth(90);
    EXPECT_EQ(state.sidebarWidth(), 180);
    state.setSidebarWidth(2000);
    EXPECT_EQ(state.sidebarWidth(), 540);
    state.setSidebarWidth(260.5);
    EXPECT_EQ(state.sidebarWidth(), 260.5);
}

TEST(MainPageState, WorkspaceViewNeedsWhatTheViewShows) {
    MainPageState state;
    EXPECT_EQ(state.workspaceView(), UiViewMode::Blank);
    state.setViewMode(UiViewMode::ViewCode);
    EXPECT_EQ(state.workspaceView(), std::nullopt);
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"7", "Totals"});
    EXPECT_EQ(state.workspaceView(), UiViewMode::ViewCode);
    state.setViewMode(UiViewMode::AI_Explorer);
    EXPECT_EQ(state.workspaceView(), std::nullopt);
    state.setProject("/p/a.qxj");
    EXPECT_EQ(state.workspaceView(), UiViewMode::AI_Explorer);
    MainPageState aclState(AppMode::ACL_Analytics);
    aclState.setProject("/p/a.qxj");
    aclState.setViewMode(UiViewMode::AI_Explorer);
    EXPECT_EQ(aclState.workspaceView(), std::nullopt);
}

TEST(MainPageState, AnotherAclProjectForgetsTheListsAndTheScriptOnView) {
    MainPageState state(AppMode::ACL_Analytics);
    state.setAclProject("C:\\audits\\Payroll.ACL");  // a path written on Windows
    EXPECT_EQ(state.aclProjectName(), "Payroll");
    state.setAclLists({{"Ledger"}, {"Totals"}, {"Main"}, {"Payroll.log"}});
    state.setViewMode(UiViewMode::ViewCode);
    EXPECT_EQ(state.workspaceView(), std::nullopt);  // an SQL script does not show in ACL mode
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"7", "Totals"});
    EXPECT_EQ(state.workspaceView(), std::nullopt);
    state.setCurrentAclScript("Totals");
    EXPECT_EQ(state.workspaceView(), UiViewMode::ViewCode);

    int calls = 0;
    state.addListener([&] { ++calls; });
    state.setAclProject("C:\\audits\\Payroll.ACL");
    EXPECT_EQ(calls, 0);
    state.setAclProject("/audits/Sales.acl");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state.aclProjectName(), "Sales");
    EXPECT_EQ(state.aclLists(), MainPageState::AclProjectLists{});
    EXPECT_EQ(state.currentAclScript(), std::nullopt);
    EXPECT_EQ(state.workspaceView(), std::nullopt);
}

TEST(MainPageState, RunningAndStopping) {
    MainPageState state;
    state.setStopRequested(true);
    EXPECT_FALSE(state.isStopping());  // a stop without a run is no stopping state
    state.setScriptRunning(true);
    EXPECT_TRUE(state.isRunning());
    EXPECT_TRUE(state.isStopping());
}

TEST(StatusBarModel, ProjectAndContextByView) {
    MainPageState state;
    auto content = StatusBarModel::content(state);
    EXPECT_EQ(content.projectLabel, "Fernhollow Name");
    EXPECT_EQ(content.projectValue, "Untitled");
    EXPECT_FALSE(content.context);

    state.setProject("C:\\audits\\Payroll.qxj");  // a path written on Windows
    state.setViewMode(UiViewMode::ViewFlow);
    content = StatusBarModel::content(state);
    EXPECT_EQ(content.projectValue, "Payroll");
    EXPECT_FALSE(content.context);  // an unsaved flow has no context in the own mode
    state.setCurrentFlow("17", "Vendor checks");
    content = StatusBarModel::content(state);
    ASSERT_TRUE(content.context);
    EXPECT_EQ(content.context->label, "Flow");
    EXPECT_EQ(content.context->value, "Vendor checks");

    state.setViewMode(UiViewMode::ViewCode);
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"3", ""});
    EXPECT_EQ(StatusBarModel::content(state).context->value, "Unnamed");
    state.setViewMode(UiViewMode::ViewVisualization);
    EXPECT_EQ(StatusBarModel::content(state).context->value, "New Visualization");
    state.setViewMode(UiViewMode::AI_Explorer);
    EXPECT_EQ(StatusBarModel::content(state).context->label, "AI Explorer");
    EXPECT_FALSE(StatusBarModel::content(state).context->value);
}

TEST(StatusBarModel, AclModeNamesTheAclProjectAndOffersItsTwoLinks) {
    MainPageState state(AppMode::ACL_Analytics);
    state.setProject("/p/own.qxj");  // an own-mode project never shows in ACL mode
    auto content = StatusBarModel::content(state);
    ASSERT_TRUE(content.projectLink);
    EXPECT_EQ(content.projectLink->text, "No Project selected yet - Click here to select one");
    EXPECT_EQ(content.projectLink->key, "selectAclProject");
    EXPECT_FALSE(content.context);

    state.setAclProject("/audits/Payroll.ACL");
    state.setViewMode(UiViewMode::ViewFlow);
    content = StatusBarModel::content(state);
    EXPECT_FALSE(content.projectLink);
    EXPECT_EQ(content.projectLabel, "ACL Project Name");
    // The extension as the file's name writes it.
    EXPECT_EQ(content.projectValue, "Payroll.ACL");
    state.setAclProject("/audits/payroll.acl");
    EXPECT_EQ(StatusBarModel::content(state).projectValue, "payroll.acl");
    state.setAclProject("/audits/Payroll.ACL");
    ASSERT_TRUE(content.contextLink);
    EXPECT_EQ(content.contextLink->text, "Flow: (Not yet saved - click here to save it)");
    EXPECT_EQ(content.contextLink->key, "saveFlow");
    state.setCurrentFlow(std::nullopt, "Vendor checks");
    content = StatusBarModel::content(state);
    EXPECT_FALSE(content.contextLink);
    EXPECT_EQ(content.context->value, "Vendor checks");

    state.setViewMode(UiViewMode::ViewCode);
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"3", "Own script"});
    EXPECT_FALSE(StatusBarModel::content(state).context);
    state.setCurrentAclScript("Totals");
    EXPECT_EQ(StatusBarModel::content(state).context->value, "Totals");
}

}  // namespace
}  // namespace fernhollow
