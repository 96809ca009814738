/*
 * Pins the menus, toolbar buttons and run pills that MenuBarModel derives from a MenuContext, and
 * the command table they refer to. Each model test builds a context for one of two modes and a
 * view, asks the model, and flattens the answer to plain strings or commands, so that one
 * comparison covers both content and order. The model is called through static functions and each
 * test has its own context, so the tests can run in any order.
 */
#include "core/shell/menu_bar_model.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

// Looks a menu up by key and returns its entry labels in order. A missing menu and a menu without
// entries both give an empty list, so a test that a menu is left out has to compare titles
// instead.
std::vector<std::string> labels(const std::vector<Menu>& menus, const std::string& key) {
    for (const auto& menu : menus) {
        if (menu.key != key) continue;
        std::vector<std::string> out;
        for (const auto& entry : menu.entries) out.push_back(entry.label);
        return out;
    }
    return {};
}

std::vector<std::string> titles(const std::vector<Menu>& menus) {
    std::vector<std::string> out;
    for (const auto& menu : menus) out.push_back(menu.title);
    return out;
}

// Fills hasProjectPath and leaves hasAclProjectPath at its default, since the context keeps a
// separate project flag for each mode.
MenuContext own(UiViewMode view, bool project = true) {
    MenuContext c;
    c.mode = AppMode::Fernhollow;
    c.view = view;
    c.hasProjectPath = project;
    return c;
}

MenuContext acl(UiViewMode view, bool project = true) {
    MenuContext c;
    c.mode = AppMode::ACL_Analytics;
    c.view = view;
    c.hasAclProjectPath = project;
    return c;
}

// Separators sit in the entry list like ordinary entries and carry this label, so the expected
// lists have to place them too.
const std::string kSep = "__MENU_SEPARATOR__";

TEST(MenuBarModel, FileMenuOfTheAclFlowView) {
    const auto menus = MenuBarModel::menus(acl(UiViewMode::ViewFlow));
    EXPECT_EQ(labels(menus, "file"),
              (std::vector<std::string>{"New", "Save Flow", "Save Flow As...", "Import from another project",
                                        "Close ACL Project", kSep, "App Settings", kSep, "Exit"}));
    EXPECT_EQ(titles(menus), (std::vector<std::string>{"File", "Edit", "ACL Analytics Tasks", "Tools", "Help"}));
}

TEST(MenuBarModel, OwnModeWithoutProject) {
    const auto menus = MenuBarModel::menus(own(UiViewMode::Blank, false));
    EXPECT_EQ(labels(menus, "file"), (std::vector<std::string>{"New", "Project properties", "Close Fernhollow Project",
                                                               kSep, "App Settings", kSep, "Exit"}));
    // No Edit entry applies outside the flow view without a project: the menu is left out.
    EXPECT_EQ(titles(menus), (std::vector<std::string>{"File", "Fernhollow Tasks", "Tools", "Help"}));
    // Secrets Manager is missing from this list; it appears between ACL Settings and Scheduler in
    // the data view test, whose context has a project path.
    EXPECT_EQ(labels(menus, "tools"), (std::vector<std::string>{"AI Settings", "ACL Settings", "Scheduler"}));
}

TEST(MenuBarModel, OwnModeDataViewEditHoldsOnlyDisplayVariables) {
    const auto menus = MenuBarModel::menus(own(UiViewMode::ViewData));
    // One applicable entry is enough to keep the Edit menu. The layout, undo and task entries are
    // found in the flow view only, which leaves this one.
    EXPECT_EQ(labels(menus, "edit"), (std::vector<std::string>{"Display variables"}));
    EXPECT_EQ(labels(menus, "file"),
              (std::vector<std::string>{"New", "Import from another QXJ project", "Import from Alteryx project",
                                        "Export Project...", "Project properties", "Close Fernhollow Project", kSep,
                                        "App Settings", kSep, "Exit"}));
    EXPECT_EQ(labels(menus, "tools"),
              (std::vector<std::string>{"AI Settings", "ACL Settings", "Secrets Manager", "Scheduler"}));
}

TEST(MenuBarModel, OwnFlowViewEditAndTasks) {
    // The context is changed in place, so the two rounds differ in hasFlowName alone. The menus
    // are a result for one moment and must be asked for again after the change.
    auto context = own(UiViewMode::ViewFlow);
    auto menus = MenuBarModel::menus(context);
    EXPECT_EQ(labels(menus, "edit"),
              (std::vector<std::string>{"Auto Layout", "Undo", "Redo", "Confirm order", "Delete all tasks and connectors",
                                        "Stop Task Monitoring", "Clear Task Status", "Recalculate field propagation",
                                        "Display variables"}));
    EXPECT_EQ(labels(menus, "tasks"), (std::vector<std::string>{"Manual SQL code to run", "Refresh Sidebar"}));
    context.hasFlowName = true;
    menus = MenuBarModel::menus(context);
    // The flow name adds code generation at the front; the two entries that were there before keep
    // their order.
    EXPECT_EQ(labels(menus, "tasks"),
              (std::vector<std::string>{"Generate SQL Code", "Manual SQL code to run", "Refresh Sidebar"}));
}

TEST(MenuBarModel, AclTaskMenuByView) {
    // The data view gives launching alone, the code view adds running the script, and the flow
    // view puts code generation between those two.
    EXPECT_EQ(labels(MenuBarModel::menus(acl(UiViewMode::ViewCode)), "tasks"),
              (std::vector<std::string>{"Launch ACL", "Run Script in ACL"}));
    EXPECT_EQ(labels(MenuBarModel::menus(acl(UiViewMode::ViewData)), "tasks"), (std::vector<std::string>{"Launch ACL"}));
    EXPECT_EQ(labels(MenuBarModel::menus(acl(UiViewMode::ViewFlow)), "tasks"),
              (std::vector<std::string>{"Launch ACL", "Generate ACL Code", "Run Script in ACL"}));
    EXPECT_EQ(labels(MenuBarModel::menus(acl(UiViewMode::ViewFlow)), "help"),
              (std::vector<std::string>{"Help", "First time walkthrough", "AI Assistant Help", "About",
                                        "Open Source Licenses"}));
}

// Reduces toolbar items to their commands in order; whatever else an item carries is not compared
// by these tests.
std::vector<ShellCommand> commands(const std::vector<ToolbarItem>& items) {
    std::vector<ShellCommand> out;
    for (const auto& item : items) out.push_back(item.command);
    return out;
}

TEST(MenuBarModel, ToolbarByModeAndView) {
    using C = ShellCommand;
    // The own flow view can continue and stop a run from the toolbar. The ACL flow view further
    // down shares the first seven commands but ends with the assistant toggle instead of those
    // two.
    EXPECT_EQ(commands(MenuBarModel::toolbar(own(UiViewMode::ViewFlow))),
              (std::vector<C>{C::help, C::autoLayout, C::undo, C::redo, C::saveFlow, C::generateCode, C::runFlow,
                              C::continueRun, C::stopRun}));
    EXPECT_EQ(commands(MenuBarModel::toolbar(own(UiViewMode::ViewCode))),
              (std::vector<C>{C::help, C::saveScript, C::runScript, C::stopRun}));
    // Help is the one command found in each of these lists, so a view without tools of its own
    // still has a toolbar.
    EXPECT_EQ(commands(MenuBarModel::toolbar(own(UiViewMode::Blank))), (std::vector<C>{C::help}));
    EXPECT_EQ(commands(MenuBarModel::toolbar(acl(UiViewMode::ViewFlow))),
              (std::vector<C>{C::help, C::autoLayout, C::undo, C::redo, C::saveFlow, C::generateCode, C::runFlow,
                              C::toggleAssistant}));
    EXPECT_EQ(commands(MenuBarModel::toolbar(acl(UiViewMode::ViewLog))), (std::vector<C>{C::help, C::toggleAssistant}));
    // The toggle depends on the view as well as the mode: the log view has it, the visualization
    // view does not.
    EXPECT_EQ(commands(MenuBarModel::toolbar(acl(UiViewMode::ViewVisualization))), (std::vector<C>{C::help}));
    // Own mode shows the assistant group even in the blank view, while the ACL flow view reaches
    // the assistant through its toolbar toggle.
    EXPECT_TRUE(MenuBarModel::showsAssistantGroup(own(UiViewMode::Blank)));
    EXPECT_FALSE(MenuBarModel::showsAssistantGroup(acl(UiViewMode::ViewFlow)));
}

// Steps one context through idle, running, stopping and idle again. Run and stop are not enabled
// together in any of these states, and the pills are computed anew after each change because they
// are a copy of the answer.
TEST(MenuBarModel, PillStatesFollowTheRun) {
    auto context = own(UiViewMode::ViewFlow);
    context.hasIncompleteRunnableTasks = true;
    auto pills = MenuBarModel::pills(context);
    EXPECT_TRUE(pills.runEnabled);
    EXPECT_TRUE(pills.continueEnabled);
    EXPECT_FALSE(pills.stopEnabled);

    context.isRunning = true;
    pills = MenuBarModel::pills(context);
    EXPECT_FALSE(pills.runEnabled);
    EXPECT_FALSE(pills.continueEnabled);
    EXPECT_TRUE(pills.stopEnabled);
    EXPECT_EQ(pills.stopLabel, "Stop");

    // isRunning is still true here, so stopping refines the running state rather than replacing
    // it. The stop pill is disabled, which keeps a second request out, and its label tells that
    // the first one is under way.
    context.isStopping = true;
    pills = MenuBarModel::pills(context);
    EXPECT_FALSE(pills.runEnabled);
    EXPECT_FALSE(pills.stopEnabled);
    EXPECT_EQ(pills.stopLabel, "Stopping...");

    // Back at idle, continuing hangs on the incomplete tasks alone; with none left there is
    // nothing to continue.
    context.isRunning = context.isStopping = false;
    context.hasIncompleteRunnableTasks = false;
    EXPECT_FALSE(MenuBarModel::pills(context).continueEnabled);

    // Offered and enabled are separate answers. In ACL mode stop and continue are not offered even
    // while a run is going on.
    auto aclContext = acl(UiViewMode::ViewFlow);
    aclContext.isRunning = true;
    pills = MenuBarModel::pills(aclContext);
    EXPECT_FALSE(pills.stopOffered);
    EXPECT_FALSE(pills.continueOffered);
}

TEST(MenuBarModel, NewSubmenuByMode) {
    using C = ShellCommand;
    // Only the script entry in the middle differs between the modes; table and visual flow keep
    // their places.
    EXPECT_EQ(MenuBarModel::newSubmenu(AppMode::Fernhollow), (std::vector<C>{C::newTable, C::newSqlScript, C::newVisualFlow}));
    EXPECT_EQ(MenuBarModel::newSubmenu(AppMode::ACL_Analytics), (std::vector<C>{C::newTable, C::newAclScript, C::newVisualFlow}));
}

// Casts each number from 0 to kShellCommandCount - 1 to a command, so the enumerators must be
// contiguous and start at zero. The first check ties a table row to its own enumerator. The second
// catches duplicate keys, because a lookup by a shared key can return only one of the two
// commands.
TEST(ShellCommand, KeysAreUniqueAndFindTheirCommand) {
    for (int i = 0; i < kShellCommandCount; ++i) {
        const auto command = static_cast<ShellCommand>(i);
        const auto& info = shellCommandInfo(command);
        EXPECT_EQ(info.command, command) << info.key;
        EXPECT_EQ(shellCommandByKey(info.key), command) << info.key;
    }
}

}  // namespace
}  // namespace fernhollow
