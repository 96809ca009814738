// The help pages from their entry points: the start screen's footer, Help > Help, F1 and the
// toolbar's Help button, in both modes; and the ribbon tiles' tooltips.

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_help.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/help/help_dialogs.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

const QString kHelpSuite = QStringLiteral("help");

// Polls the top-level widgets until a visible QDialog of that name turns up. The result of
// waitForEvent is dropped because the pointer already tells the outcome: it stays null when the
// wait runs out, so callers test it with ASSERT_NE or an if. A widget of the right name that is no
// QDialog casts to null and the wait goes on.
QDialog* waitForDialog(const QString& objectName) {
    QDialog* found = nullptr;
    (void)fernhollow::testing::waitForEvent([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == objectName) found = qobject_cast<QDialog*>(top);
        return found != nullptr;
    });
    return found;
}

// Reads the names from each row widget's taskName property rather than from its labels. A page
// without rows gives an empty list, which is what the getting-started guide is expected to give.
QStringList taskRows(QDialog* dialog) {
    QStringList names;
    for (auto* row : dialog->findChildren<QWidget*>(QStringLiteral("helpTaskRow"))) names << row->property("taskName").toString();
    return names;
}

// Matches a part of any label's text whether or not the label is on screen, so text further down
// the scrolled page counts too.
bool showsText(QDialog* dialog, const QString& text) {
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text().contains(text)) return true;
    return false;
}

// Scrolls the page's body to `fraction` of its height and saves it.
void saveScrolled(QDialog* dialog, double fraction, const QString& name) {
    // The page must hold a scroll area named helpScroll, as it is used without a check.
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("helpScroll"));
    // The fraction is taken of the scroll bar's maximum: with a maximum of 1000, 0.5 scrolls to
    // 500. A page that fits its window has a maximum of 0 and stays at the top.
    scroll->verticalScrollBar()->setValue(static_cast<int>(scroll->verticalScrollBar()->maximum() * fraction));
    EXPECT_FALSE(saveScreenshot(dialog, kHelpSuite, name).isEmpty());
}

class HelpWindowTest : public ::testing::Test {
protected:
    // Closes in the order of use: dialogs still open, then the application, then the project in
    // the shared DuckDbManager, so no window is left when its database closes. The first test also
    // calls this by hand; resetting the already empty app pointer again does nothing.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        app.reset();
        DuckDbManager::instance().closeProject(true);
    }
    // Builds and shows the whole application: without a project it comes up on the start screen,
    // with a path it goes on to the main page. A failed ASSERT leaves this helper only, so the
    // calling test carries on with its failure recorded.
    void startWindow(std::optional<std::string> project) {
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::move(project), "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    // Makes an empty project file with its schema in the fixture's folder and returns its path.
    std::string project() {
        const std::string path = (dir / "Help.qxj").string();
        auto& db = DuckDbManager::instance();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // The application started next works on this same DuckDbManager instance and is given the
        // path to open, so the project must not be left open here.
        db.closeProject();
        return path;
    }
    void clickFooterHelp() {
        // Waits for the start screen to be the page shown before anything on it is clicked. The
        // cast gives both sides of the comparison the same pointer type.
        QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
        auto* footer = app->window().startScreen()->findChild<QWidget*>(QStringLiteral("footerHelp"));
        ASSERT_NE(footer, nullptr);
        ASSERT_TRUE(footer->isEnabled());
        QTest::mouseClick(footer, Qt::LeftButton, {}, footer->rect().center());
    }

    // Declared before app, so it is destroyed after it: the folder outlives the application that
    // has files in it.
    testing::TempDir dir;
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(HelpWindowTest, TheStartScreensHelpIsTheGettingStartedGuideWhoseAclSectionFollowsTheSetting) {
    // One pass with the setting off and one with it on. The checks compare against acl itself, so
    // the same line demands the text in one pass and its absence in the other.
    for (const bool acl : {false, true}) {
        AppSettings settings;
        settings.aclAnalyticsEnabled = acl;
        // Saved before the window is built, so that the application of this pass starts with the
        // setting in place.
        ASSERT_TRUE(settings.save());
        startWindow(std::nullopt);
        clickFooterHelp();
        QDialog* guide = waitForDialog(QStringLiteral("welcomeHelpDialog"));
        ASSERT_NE(guide, nullptr) << acl;
        EXPECT_EQ(guide->windowTitle(), QStringLiteral("Fernhollow \u2014 Getting Started"));
        EXPECT_TRUE(showsText(guide, QStringLiteral("ACL compatibility")));
        EXPECT_EQ(showsText(guide, QStringLiteral("Open Existing ACL Project")), acl);
        EXPECT_EQ(showsText(guide, QStringLiteral("Create ACL-Compatible Project")), acl);
        EXPECT_EQ(showsText(guide, QStringLiteral("ACL Analytics is not enabled.")), !acl);
        EXPECT_TRUE(taskRows(guide).isEmpty());
        saveScrolled(guide, 0.0, acl ? QStringLiteral("welcome_acl_enabled_top") : QStringLiteral("welcome_top"));
        saveScrolled(guide, 1.0, acl ? QStringLiteral("welcome_acl_enabled_end") : QStringLiteral("welcome_end"));
        QTest::mouseClick(guide->findChild<QWidget*>(QStringLiteral("helpClose")), Qt::LeftButton);
        QTRY_VERIFY(!guide->isVisible());
        // Ends this pass's application by hand, so the next pass builds a new one with the other
        // setting. The framework calls TearDown once more after the body.
        TearDown();
    }
}

TEST_F(HelpWindowTest, OwnModeHelpOpensFromTheMenuAndTheToolbarWithItsThirtyTasks) {
    startWindow(project());
    QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
    QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().mainPage()));
    QAction* help = app->window().actions().action(ShellCommand::help);
    QMenu* menu = app->window().mainPage()->menuBarView()->menuBar()->findChild<QMenu*>(QStringLiteral("menu_help"));
    ASSERT_NE(menu, nullptr);
    // Compares pointers: the menu must hold the very action that is triggered below, not one that
    // merely reads the same.
    EXPECT_TRUE(menu->actions().contains(help));
    ASSERT_TRUE(help->isEnabled());

    help->trigger();
    QDialog* page = waitForDialog(QStringLiteral("sqlHelpDialog"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Fernhollow \u2014 Fernhollow (SQL) Help"));
    const QStringList rows = taskRows(page);
    EXPECT_EQ(rows.size(), 30);
    EXPECT_FALSE(rows.contains(QStringLiteral("Python")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Unpivot")));
    // The own mode's text of a task with mode texts.
    EXPECT_TRUE(showsText(page, QStringLiteral("Format can be specified here")));
    saveScrolled(page, 0.0, QStringLiteral("sql_help_top"));
    saveScrolled(page, 0.45, QStringLiteral("sql_help_tasks"));
    saveScrolled(page, 1.0, QStringLiteral("sql_help_end"));
    // The pointer turns null when the dialog is deleted. Waiting for that makes sure the later
    // search for sqlHelpDialog finds the page F1 opened and not this one.
    QPointer<QDialog> closing(page);
    page->reject();
    QTRY_VERIFY(closing.isNull());

    // F1 is the action's own shortcut: pressed on the window, it opens the page. The tour's offer
    // and the start-up dialog hold the keyboard until they have gone.
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    // The offer is optional: if none shows up before the wait ends, the test goes on without it.
    if (QDialog* offer = waitForDialog(QStringLiteral("ftxWelcomeDialog"))) {
        QPointer<QDialog> answered(offer);
        QTest::mouseClick(offer->findChild<QWidget*>(QStringLiteral("ftxWelcomeSkip")), Qt::LeftButton);
        QTRY_VERIFY(answered.isNull() || !answered->isVisible());
    }
    // A modal dialog keeps input from the main window, so the key press has to wait until none is
    // active.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    app->window().activateWindow();
    // Qt runs a window's shortcuts for the active window, so F1 would do nothing before the window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
    QTest::keyClick(&app->window(), Qt::Key_F1);
    QDialog* pressed = waitForDialog(QStringLiteral("sqlHelpDialog"));
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->windowTitle(), QStringLiteral("Fernhollow \u2014 Fernhollow (SQL) Help"));
    QPointer<QDialog> pressedClosing(pressed);
    pressed->reject();
    QTRY_VERIFY(pressedClosing.isNull());

    // The toolbar's Help button.
    auto* button = app->window().findChild<QWidget*>(QStringLiteral("toolButton_help"));
    ASSERT_NE(button, nullptr);
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // This page is left open on purpose; TearDown rejects it.
    EXPECT_NE(waitForDialog(QStringLiteral("sqlHelpDialog")), nullptr);
}

TEST_F(HelpWindowTest, TheAclHelpListsTheTwentyThreeAclTasksAlsoWithNoModeChosen) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    // With no mode chosen the ACL page is expected as well, so both passes make the same checks.
    for (const AppMode mode : {AppMode::ACL_Analytics, AppMode::NotSelected}) {
        QDialog* page = showHelpDialog(&host, mode);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        EXPECT_EQ(page->objectName(), QStringLiteral("aclHelpDialog"));
        EXPECT_EQ(page->windowTitle(), QStringLiteral("Fernhollow \u2014 ACL Analytics Help"));
        const QStringList rows = taskRows(page);
        EXPECT_EQ(rows.size(), 23);
        for (const char* ownOnly : {"Python", "Unpivot", "Find and Replace", "Visualization"})
            EXPECT_FALSE(rows.contains(QString::fromLatin1(ownOnly))) << ownOnly;
        EXPECT_TRUE(showsText(page, QStringLiteral("Runs a saved ACL script as a step in your flow.")));
        // Screenshots are taken in one pass only, as the second shows the same page and would
        // write the same names.
        if (mode == AppMode::ACL_Analytics) {
            saveScrolled(page, 0.0, QStringLiteral("acl_help_top"));
            saveScrolled(page, 0.5, QStringLiteral("acl_help_tasks"));
            saveScrolled(page, 1.0, QStringLiteral("acl_help_end"));
        }
        page->reject();
    }
}

TEST_F(HelpWindowTest, RibbonTilesCarryTheTasksHelpAsTheirTooltip) {
    startWindow(project());
    QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
    TaskRibbon* ribbon = app->workspace().ribbon();
    auto* count = ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_Count"));
    ASSERT_NE(count, nullptr);
    // The first check ties the tile to the function that makes the text, the second pins how that
    // text begins: the task's name, a blank line, then the description.
    EXPECT_EQ(count->toolTip().toStdString(), taskRibbonTooltipMessage("Count", AppMode::Fernhollow));
    EXPECT_TRUE(count->toolTip().startsWith(QStringLiteral("Count\n\nCounts records")));
    ribbon->setMode(AppMode::ACL_Analytics);
    // Looked up after the mode change, so the tooltip read is the one the tile carries in ACL
    // mode.
    auto* join = ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_Join Table"));
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->toolTip().contains(QStringLiteral("primary, secondary")));
}

}  // namespace
}  // namespace fernhollow::ui
