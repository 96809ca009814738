// The smaller screens of the shell, driven on their own: blank workspace, New Flow dialog, New
// submenu, setup guide, splash, start-up progress and the start screen's sections.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/dialogs/new_flow_name_dialog.h"
#include "ui/shell/blank_workspace_view.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/new_submenu.h"
#include "ui/shell/setup_guide_panel.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/splash_screen.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/shell/startup_progress_dialog.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

// Walks one view through its contents by changing the state alone: a hint without a project, a
// welcome for a project with no tables, and the getting started page once tables exist. In ACL
// mode the hint stays even with a project.
TEST(BlankWorkspace, ContentFollowsModeProjectAndTables) {
    MainPageState state(AppMode::Fernhollow);
    ShellActions actions;
    BlankWorkspaceView view(state, actions);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.contentName(), QStringLiteral("generalHint"));
    saveScreenshot(&view, "shell", "blank_general_hint");

    state.setProject("/p/New.qxj");
    EXPECT_EQ(view.contentName(), QStringLiteral("emptyProjectWelcome"));
    EXPECT_TRUE(view.cardsSideBySide());
    saveScreenshot(&view, "shell", "blank_empty_project");
    view.resize(560, 700);
    // The cards are stacked when the width drops from 900 to 560, but only after the resize has
    // been handled, hence the wait.
    QTRY_VERIFY(!view.cardsSideBySide());
    saveScreenshot(&view, "shell", "blank_empty_project_narrow");

    int tables = 0;
    // The handler is in place before the getting started page appears, so its link for this
    // command is built as a live one.
    actions.setHandler(ShellCommand::newTable, [&] { ++tables; });
    state.setHasProjectTables(true);
    view.resize(900, 600);
    EXPECT_EQ(view.contentName(), QStringLiteral("gettingStarted"));
    auto* link = view.findChild<QLabel*>(QStringLiteral("link_newTable"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().contains(QStringLiteral("href")));
    // Emits the label's signal directly in place of a click, since where the link's words lie
    // inside the label depends on the font.
    emit link->linkActivated(QStringLiteral("run"));
    EXPECT_EQ(tables, 1);
    auto* noScreen = view.findChild<QLabel*>(QStringLiteral("link_newSqlScript"));
    EXPECT_FALSE(noScreen->text().contains(QStringLiteral("href")));  // not there yet: plain, with a tooltip
    EXPECT_TRUE(noScreen->toolTip().startsWith(QStringLiteral("Not available yet")));
    saveScreenshot(&view, "shell", "blank_getting_started");

    MainPageState aclState(AppMode::ACL_Analytics);
    aclState.setProject("/p/a.acl");
    // This view is created after its state already has a project, so it has to read the state at
    // once and not just follow later changes.
    BlankWorkspaceView aclView(aclState, actions);
    EXPECT_EQ(aclView.contentName(), QStringLiteral("generalHint"));
}

TEST(NewFlowNameDialog, AcceptsOnlyANonBlankNameTrimmed) {
    NewFlowNameDialog dialog;
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClicks(dialog.field(), "   ");
    // Three blanks count as no name, so the button must leave the dialog open and accept nothing.
    QTest::mouseClick(dialog.findChild<QPushButton*>("createButton"), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // Takes out the blanks from the first attempt, so that the text accepted below is exactly what
    // is typed next.
    dialog.field()->clear();
    QTest::keyClicks(dialog.field(), "  Monthly close ");
    saveScreenshot(&dialog, "shell", "new_flow_name_dialog");
    // Return has to accept the dialog just as the button does, and name() gives the text without
    // the blanks around it.
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.name(), QStringLiteral("Monthly close"));
}

// The two application modes differ in the script entry alone: SQL in one, ACL in the other.
TEST(NewSubmenu, EntriesByModeAtItsFixedPlace) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShellActions actions;
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (auto* a : menu->actions()) out << a->text();
        return out;
    };
    auto* own = showNewSubmenu(&window, AppMode::Fernhollow, actions);
    EXPECT_EQ(texts(own), (QStringList{"New Table", "New SQL Script", "New Visual Flow"}));
    EXPECT_EQ(own->width(), 200);
    // The menu is a window of its own with screen coordinates, so the fixed point (150, 80) inside
    // the window has to be mapped before the two can be compared.
    EXPECT_EQ(own->pos(), window.mapToGlobal(QPoint(150, 80)));
    own->close();
    auto* acl = showNewSubmenu(&window, AppMode::ACL_Analytics, actions);
    EXPECT_EQ(texts(acl), (QStringList{"New Table", "New ACL Script", "New Visual Flow"}));
    acl->close();
}

TEST(SetupGuide, RowsProgressAndClose) {
    QWidget host;
    host.resize(900, 600);
    ShellActions actions;
    SetupGuidePanel guide(&host, 12, actions);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    AppSettings settings;
    settings.aiEnabled = true;
    // A key made of blanks must count as missing. AI is switched on but not set up, so the guide
    // stands at half its progress.
    settings.aiApiKey = "  ";
    guide.setSettings(settings);
    EXPECT_TRUE(guide.isVisible());
    EXPECT_DOUBLE_EQ(guide.progress(), 0.5);
    // QRect's right() is the last pixel inside, one less than x plus width. A gap of 12 in a host
    // 900 wide therefore puts it at 887, and the bottom at 587 in a height of 600.
    EXPECT_EQ(guide.geometry().right(), host.width() - 12 - 1);
    EXPECT_EQ(guide.geometry().bottom(), host.height() - 12 - 1);
    saveScreenshot(&host, "shell", "setup_guide_open_row");

    // With a row still open, Close hides the guide for this run and stores nothing.
    QSignalSpy dismissed(&guide, &SetupGuidePanel::dismissRequested);
    // Two signals keep the ways of closing apart: one hides the guide until the next start, the
    // other asks for the dismissal to be stored. Both are watched so that a mix-up shows.
    QSignalSpy closedForRun(&guide, &SetupGuidePanel::closeForRunRequested);
    EXPECT_TRUE(guide.closeOffered());
    QTest::mouseClick(guide.findChild<QWidget*>("setupGuideClose"), Qt::LeftButton);
    EXPECT_EQ(closedForRun.count(), 1);
    EXPECT_EQ(dismissed.count(), 0);

    // Default settings have neither feature switched on, so no row is left open and the same Close
    // button now asks for a lasting dismissal.
    guide.setSettings(AppSettings{});
    EXPECT_TRUE(guide.closeOffered());
    QTest::mouseClick(guide.findChild<QWidget*>("setupGuideClose"), Qt::LeftButton);
    EXPECT_EQ(dismissed.count(), 1);
    // The guide can still show its pill after that signal. It goes for good once settings come
    // back with startupSetupGuideDismissed set.
    guide.setMinimized(true);
    EXPECT_TRUE(guide.findChild<QWidget*>("setupGuidePill")->isVisible());

    AppSettings done;
    done.startupSetupGuideDismissed = true;
    guide.setSettings(done);
    EXPECT_FALSE(guide.isVisible());

    SetupGuidePanel shut(&host, 12, actions);
    // Closing comes before the settings arrive, so they must not undo a choice already made.
    shut.closeForRun();
    shut.setSettings(settings);
    EXPECT_FALSE(shut.isVisible());  // a reload of the settings does not bring it back this run
}

// The guide rises above the workspace's save buttons in the bottom-right corner (the command log's,
// the script editor's, the chart editor's), and settles back when they go.
TEST(SetupGuide, LeavesTheSaveButtonsFree) {
    // The guide knows these buttons by their object names, so a rename in one of the screens has
    // to be carried over to the guide and to this list.
    for (const char* name : {"commandLogSave", "scriptSaveRunButton", "visualizationSave"}) {
        QWidget host;
        host.resize(900, 600);
        auto* button = new QPushButton(QStringLiteral("Save As New SQL Script"), &host);
        button->setObjectName(QLatin1String(name));
        // The button covers x 640 to 879 and y 540 to 571, right where the guide rests with its
        // bottom at 587, so the guide has to move once the button is shown.
        button->setGeometry(640, 540, 240, 32);
        button->hide();
        ShellActions actions;
        SetupGuidePanel guide(&host, 12, actions);
        AppSettings settings;
        settings.aclAnalyticsEnabled = true;
        guide.setSettings(settings);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(guide.geometry().bottom(), host.height() - 12 - 1) << name;
        button->show();
        QTRY_VERIFY(!guide.geometry().intersects(button->geometry()));
        // childAt returns the topmost widget at a point, so this shows that a click in the middle
        // of the button really reaches it.
        EXPECT_EQ(host.childAt(button->geometry().center()), button) << name;
        saveScreenshot(&host, "shell", QStringLiteral("setup_guide_above_") + QLatin1String(name));
        button->hide();
        QTRY_COMPARE(guide.geometry().bottom(), host.height() - 12 - 1);
    }
}

// Over a table's grid the guide waits as its pill in the strip below it (the main page's status
// bar), so the grid's corner and scroll bars stay in reach; opened there, it stays open.
TEST(SetupGuide, WaitsAsItsPillBesideATable) {
    QWidget host;
    host.resize(900, 600);
    auto* grid = new QWidget(&host);
    grid->setObjectName(QStringLiteral("viewerBody"));
    grid->setGeometry(10, 100, 880, 440);  // down to the strip of 50 pixels at the bottom
    grid->hide();
    ShellActions actions;
    // The 50 is the gap at the bottom. The gap at the right stays 12, as the checks on the right
    // edge show.
    SetupGuidePanel guide(&host, 50, actions);
    guide.setSettings(AppSettings{});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(guide.isCollapsed());
    EXPECT_EQ(guide.geometry().bottom(), host.height() - 50 - 1);

    grid->show();
    QTRY_VERIFY(guide.isCollapsed());
    // Collapsed is the guide's own answer to the table, while minimized is set through
    // setMinimized. They are kept apart so that making room for a table does not count as a choice
    // to minimize.
    EXPECT_FALSE(guide.isMinimized());
    EXPECT_FALSE(guide.geometry().intersects(grid->geometry()));
    // The strip runs from y 550 to 599, and the pill has to fit into it completely.
    EXPECT_GE(guide.geometry().top(), host.height() - 50);
    EXPECT_LE(guide.geometry().bottom(), host.height() - 1);
    EXPECT_EQ(guide.geometry().right(), host.width() - 12 - 1);
    // Two pixels in from the grid's last corner the topmost widget must be the grid itself, so its
    // corner can still be clicked and dragged.
    EXPECT_EQ(host.childAt(grid->geometry().bottomRight() - QPoint(2, 2)), grid);
    saveScreenshot(&host, "shell", "setup_guide_pill_beside_table");

    auto* pill = guide.findChild<QWidget*>(QStringLiteral("setupGuidePill"));
    // Its expand arrow lies inside it, right of the words, and a click on the arrow opens it too.
    auto* arrow = guide.findChild<QWidget*>(QStringLiteral("setupGuidePillArrow"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_TRUE(pill->rect().contains(arrow->geometry()));
    EXPECT_GT(arrow->geometry().left(), pill->width() / 2);
    // The arrow's geometry is given in the pill's coordinates, so its centre can be used directly
    // as the click's position. The event is sent to the pill, which opens the guide.
    QTest::mouseClick(pill, Qt::LeftButton, {}, arrow->geometry().center());
    EXPECT_FALSE(guide.isCollapsed());
    EXPECT_EQ(guide.geometry().bottom(), host.height() - 50 - 1);
    EXPECT_TRUE(guide.geometry().intersects(grid->geometry()));
    // A resize places the guide again, and that must not collapse it a second time after the user
    // has opened it over the grid.
    host.resize(920, 600);
    QTRY_COMPARE(guide.geometry().right(), host.width() - 12 - 1);
    EXPECT_FALSE(guide.isCollapsed());

    // The table goes: the guide is as before.
    grid->hide();
    QTRY_VERIFY(!guide.isCollapsed());
    EXPECT_EQ(guide.geometry().bottom(), host.height() - 50 - 1);
}

// Over the command log's list and over a chart the guide waits as its pill too; beside the
// assistant's panel it keeps to its left, clear of the response buttons.
TEST(SetupGuide, KeepsOffTheLogTheChartsAndTheAssistant) {
    for (const char* name : {"commandLogTable", "chartView", "visualizationLivePreview"}) {
        QWidget host;
        host.resize(900, 600);
        auto* content = new QWidget(&host);
        // As with the save buttons, the guide recognises this content by its object name. It is
        // visible from the start here, so the guide has to collapse without seeing it appear.
        content->setObjectName(QLatin1String(name));
        content->setGeometry(10, 100, 880, 440);
        ShellActions actions;
        SetupGuidePanel guide(&host, 50, actions);
        guide.setSettings(AppSettings{});
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(guide.isCollapsed());
        EXPECT_FALSE(guide.geometry().intersects(content->geometry())) << name;
    }
    QWidget host;
    host.resize(1200, 700);
    auto* panel = new QWidget(&host);
    panel->setObjectName(QStringLiteral("chatbotWindow"));
    panel->setGeometry(700, 0, 500, 700);
    auto* flowButton = new QPushButton(QStringLiteral("Response in Flow Diagram"), panel);
    // The position is relative to the panel, so in the host the button covers x 950 to 1189 and y
    // 640 to 675, just where the pill rests in the bottom-right corner.
    flowButton->setGeometry(250, 640, 240, 36);
    panel->hide();
    ShellActions actions;
    SetupGuidePanel guide(&host, 12, actions);
    guide.setSettings(AppSettings{});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    guide.setMinimized(true);
    EXPECT_EQ(guide.geometry().right(), host.width() - 12 - 1);
    panel->show();
    // The panel takes the whole height from x 700 on, which leaves no room above or below it: the
    // pill has to end left of 700.
    QTRY_VERIFY(guide.geometry().right() < panel->geometry().left());
    EXPECT_EQ(host.childAt(flowButton->mapTo(&host, flowButton->rect().center())), flowButton);
    saveScreenshot(&host, "shell", "setup_guide_beside_assistant");
    panel->hide();
    QTRY_COMPARE(guide.geometry().right(), host.width() - 12 - 1);
}

// With both features switched on and set up the guide has nothing left and closes for good.
TEST(SetupGuide, ClosesForGoodOnceEverythingIsSetUp) {
    QWidget host;
    host.resize(900, 600);
    ShellActions actions;
    SetupGuidePanel guide(&host, 12, actions);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy dismissed(&guide, &SetupGuidePanel::dismissRequested);
    AppSettings settings;
    settings.aiEnabled = true;
    settings.aiProvider = AIProvider::ollama;
    // With this provider the model's name completes the AI row; no key is set here.
    settings.ollamaModel = "llama3.2";
    settings.aclAnalyticsEnabled = true;
    guide.setSettings(settings);
    EXPECT_TRUE(guide.isVisible());  // ACL's program not chosen yet
    // The last missing piece. The guide hides as soon as these settings arrive and asks once for
    // the dismissal to be stored, although nobody pressed Close.
    settings.aclExecutablePath = std::string("/opt/acl/ACLWin.exe");
    guide.setSettings(settings);
    EXPECT_FALSE(guide.isVisible());
    QTRY_COMPARE(dismissed.count(), 1);
}

// A message goes above the tour's step card, never over its buttons.
TEST(MessageBarPlacement, StaysClearOfTheTourCard) {
    QWidget window;
    window.resize(1000, 700);
    auto* card = new QWidget(&window);
    card->setObjectName(QStringLiteral("ftxStepPanel"));
    // The card covers y 520 to 689 in a window 700 high, which is where a message would normally
    // appear.
    card->setGeometry(250, 520, 500, 170);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MessageBar* bar = MessageBar::show(&window, QStringLiteral("Flow saved"), MessageBar::Kind::success, 5000);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->geometry().intersects(card->geometry()));
    EXPECT_LT(bar->geometry().bottom(), card->geometry().top());
    // The card dragged up to the top: the message returns to its place below.
    card->move(250, 10);
    // Nothing but the card has moved, so the bar has to notice that by itself and come back to the
    // foot of the window.
    QTRY_VERIFY(bar->geometry().bottom() > 600);
    EXPECT_FALSE(bar->geometry().intersects(card->geometry()));
}

// A message at the foot of the window leaves every button and the setup guide free to click: on
// its row, beside them and narrower if it must be, or above them when the row has too little room.
TEST(MessageBarPlacement, LeavesButtonsAndTheSetupGuideFree) {
    struct Obstacle {
        QRect area;
        const char* name;  // a panel of that name, a drop-down for "combo", or a button when empty
        // A hidden obstacle is still created, to show that it does not push the message aside.
        bool shown = true;
    };
    struct Case {
        const char* what;
        QSize window;
        std::vector<Obstacle> obstacles;
        // These two give the expected spot: onItsRow means the bar's bottom lies 65 pixels above
        // the window's height, and centred means it sits in the middle of the width.
        bool onItsRow;
        bool centred;
    };
    // In a window 800 high the row's bottom is at 735, so a button from y 700 to 731 at the right
    // pushes the bar aside but not up. In the 700 by 500 window the buttons leave 240 pixels
    // between x 230 and 470, which is too little, so the bar goes above them and can be centred
    // again.
    const std::vector<Case> cases{
        {"a script editor's Save row at the bottom right", {1280, 800}, {{{900, 700, 360, 32}, ""}}, true, false},
        {"the sidebar's log button and the setup guide at the smallest size",
         {1024, 640},
         {{{14, 550, 148, 30}, ""}, {{762, 470, 250, 120}, "setupGuide"}},
         true,
         false},
        {"buttons at both ends leaving too little between them",
         {700, 500},
         {{{30, 400, 200, 40}, ""}, {{470, 400, 200, 40}, ""}},
         false,
         true},
        {"a hidden button", {1280, 800}, {{{500, 700, 200, 32}, "", false}}, true, true},
        {"a chart's drop-down in the middle of the row", {1280, 800}, {{{560, 690, 160, 30}, "combo"}}, true, false},
        {"the sidebar's tiles at the left and the Save row at the right",
         {1024, 640},
         {{{5, 54, 180, 530}, "projectSidebar"}, {{644, 542, 360, 32}, ""}},
         true,
         false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(c.window);
        std::vector<QWidget*> placed;
        for (const Obstacle& o : c.obstacles) {
            // The name decides the widget: "combo" gives a drop-down, any other text a plain panel
            // with that object name, and an empty string a button. Drop-downs and buttons get no
            // object name, so the bar must know them by their type.
            const bool combo = std::string_view(o.name) == "combo";
            QWidget* widget = combo     ? new QComboBox(&window)
                              : *o.name ? new QWidget(&window)
                                        : new QPushButton(QStringLiteral("Save"), &window);
            if (*o.name && !combo) widget->setObjectName(QLatin1String(o.name));
            widget->setGeometry(o.area);
            // Set before the window is shown: a child hidden explicitly stays hidden when its
            // parent appears.
            widget->setVisible(o.shown);
            placed.push_back(widget);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        MessageBar* bar = MessageBar::show(&window, QStringLiteral("SQL script \"Big amounts\" saved successfully"),
                                           MessageBar::Kind::success, 5000);
        ASSERT_NE(bar, nullptr);
        const QRect spot = bar->geometry();
        EXPECT_TRUE(window.rect().contains(spot)) << spot.x() << "," << spot.y() << " " << spot.width();
        for (QWidget* widget : placed) {
            if (!widget->isVisible()) continue;
            EXPECT_FALSE(spot.intersects(widget->geometry())) << widget->geometry().x();
        }
        // Comparing the test with the expected flag checks both directions, so a bar that stays on
        // its row fails as well when the case says it should have moved up.
        EXPECT_EQ(spot.bottom() == c.window.height() - 65, c.onItsRow) << spot.bottom();
        EXPECT_EQ(spot.center().x() == window.rect().center().x(), c.centred) << spot.center().x();
        saveScreenshot(&window, "shell", QStringLiteral("message_bar_%1").arg(i + 1));
    }
}

// A window made smaller while the message shows, or a page opened under it: it moves off the
// button the window's layout or the page brought under it.
TEST(MessageBarPlacement, FollowsTheButtonsWhenTheWindowIsResizedOrAPageShowsThem) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The stretches above and to the left keep the button in the bottom-right corner, so it is the
    // layout that moves it under the message when the window shrinks.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Save"), &window);
    save->setFixedSize(200, 32);
    row->addWidget(save);
    column->addLayout(row);
    column->addSpacing(60);
    window.resize(1400, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MessageBar* bar = MessageBar::show(&window, QStringLiteral("Script saved"), MessageBar::Kind::success, 10000);
    ASSERT_FALSE(bar->geometry().intersects(save->geometry()));
    EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
    window.resize(900, 700);
    // Waits for two things that happen one after the other: the layout has moved the button into
    // the narrower window, and the bar fits inside it again.
    QTRY_VERIFY(save->geometry().right() < 900 && window.rect().contains(bar->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(save->geometry()));
    // It had to move aside, not only up with the window's foot.
    EXPECT_LT(bar->geometry().right(), save->geometry().left());

    // A page's button shown where the message lies.
    auto* page = new QPushButton(QStringLiteral("Save As"), &window);
    page->hide();
    // The new button lies inside the bar's own area: 40 pixels in from the left, 300 from the
    // right, 10 from the top and 4 from the bottom. It is placed while still hidden, so that
    // showing it is what makes the bar move.
    page->setGeometry(bar->geometry().adjusted(40, 10, -300, -4));
    page->show();
    QTRY_VERIFY(!bar->geometry().intersects(page->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(save->geometry()));
    EXPECT_TRUE(window.rect().contains(bar->geometry()));
}

TEST(SplashScreen, DismissedOnceByOkOrTimeout) {
    QWidget window;
    window.resize(900, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int calls = 0;
    auto* splash = new SplashScreen(&window, [&] { ++calls; }, 200);
    saveScreenshot(&window, "shell", "splash");
    QTest::mouseClick(splash->findChild<QPushButton*>("splashOk"), Qt::LeftButton);
    // The callback runs within the click itself, so no waiting is needed here.
    EXPECT_EQ(calls, 1);
    QTest::qWait(300);  // the timer fires after the splash has gone: nothing happens
    EXPECT_EQ(calls, 1);

    int timed = 0;
    // Nobody clicks this one, so the timeout of 50 alone has to make the call, and again exactly
    // once.
    new SplashScreen(&window, [&] { ++timed; }, 50);
    QTRY_COMPARE(timed, 1);
}

TEST(StartupProgressDialog, CompletesWithTheCheckThenCloses) {
    StartupProgressDialog dialog;
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.updateMessage(QStringLiteral("Loading settings from disk..."));
    EXPECT_EQ(dialog.message(), QStringLiteral("Loading settings from disk..."));
    saveScreenshot(&dialog, "shell", "startup_progress");
    dialog.complete();
    EXPECT_EQ(dialog.title(), QStringLiteral("Startup Complete"));
    // complete() changes the title but leaves the dialog up for a moment so that the result can be
    // read; it then closes without any further call.
    EXPECT_TRUE(dialog.isVisible());
    QTRY_VERIFY(!dialog.isVisible());
}

// The footer's glyphs read on the screen's own dark look in either application theme, also after
// the actions' icons were redrawn for a theme switch.
TEST(StartScreen, FooterGlyphsStayLightOnTheDarkScreen) {
    ShellActions actions;
    StartScreen screen(actions);
    screen.resize(1100, 820);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // Returning to light at the end covers switches in both directions and leaves the shared Theme
    // as later tests expect it.
    for (const ThemeKind theme : {ThemeKind::light, ThemeKind::dark, ThemeKind::light}) {
        Theme::instance().apply(theme);
        for (const char* name : {"footerSettings", "footerHelp", "footerAbout"}) {
            auto* button = screen.findChild<QToolButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            // A disabled button paints a different variant of its icon, so the one that is really
            // on screen is fetched.
            const QImage glyph = button->icon().pixmap(18, button->isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
            int inked = 0, light = 0;
            for (int y = 0; y < glyph.height(); ++y) {
                for (int x = 0; x < glyph.width(); ++x) {
                    const QColor pixel = glyph.pixelColor(x, y);
                    // Pixels less than half opaque are the smoothed edges of the glyph and say
                    // little about its colour.
                    if (pixel.alpha() < 128) continue;
                    ++inked;
                    if (pixel.lightness() > 140) ++light;
                }
            }
            // An icon with no ink at all would pass the next check with 0 equal to 0, so this has
            // to come first.
            EXPECT_GT(inked, 0) << name;
            EXPECT_EQ(light, inked) << name;
        }
    }
    saveScreenshot(&screen, "shell", "start_screen_footer");
}

TEST(StartScreen, AclSectionRecentColumnsAndResults) {
    fernhollow::testing::TempDir dir;
    // Both folders lie in the temporary directory, so the test neither reads nor changes the
    // recent projects of the person running it.
    RecentListStorage::Folders folders{dir / "support", dir / "documents"};
    for (int i = 0; i < 5; ++i) {
        const auto path = dir / ("Project " + std::to_string(i) + ".qxj");
        fernhollow::testing::writeFile(path, "");
        // The rising time makes the project added last the newest: "Project 4" has 1004 and must
        // come out as row 0.
        RecentFernhollowProjectsManager::addRecentProject(path.string(), "p", folders, 1000 + i);
    }
    ShellActions actions;
    StartScreen screen(actions);
    screen.resize(1100, 820);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    AppSettings settings;
    settings.aclAnalyticsEnabled = true;
    screen.present(settings, folders);
    // present starts reading the recent list and returns before it is complete, so the rows can be
    // looked up only after this wait.
    QTRY_VERIFY(!screen.isLoadingRecents());
    EXPECT_TRUE(screen.findChild<QWidget*>("aclSection")->isVisible());
    ASSERT_EQ(screen.recents().size(), 5u);
    auto* newest = screen.findChild<WelcomeRecentProjectRow*>("recentRow_0");
    auto* third = screen.findChild<WelcomeRecentProjectRow*>("recentRow_2");
    auto* fourth = screen.findChild<WelcomeRecentProjectRow*>("recentRow_3");
    EXPECT_EQ(newest->entry().displayName, "Project 4");
    // The five rows are split three and two, so rows 0 to 2 share one x and row 3 begins the
    // column to the right.
    EXPECT_EQ(third->x(), newest->x());   // three in the left column
    EXPECT_GT(fourth->x(), newest->x());  // two in the right one
    saveScreenshot(&screen, "shell", "start_screen_acl_and_recents");
    // At the window's usual size the ACL tiles stand side by side with their titles whole.
    screen.resize(1280, 800);
    QApplication::processEvents();
    saveScreenshot(&screen, "shell", "start_screen_acl_1280");

    // The spy collects both choices in the order of the clicks, so the first entry is the ACL tile
    // and the second the recent project.
    QSignalSpy chosen(&screen, &StartScreen::chosen);
    QTest::mouseClick(screen.findChild<QWidget*>("tileOpenAclProject"), Qt::LeftButton);
    QTest::mouseClick(newest, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 2);
    const auto acl = chosen.at(0).at(0).value<ModeSelectionResult>();
    EXPECT_EQ(acl.mode, AppMode::ACL_Analytics);
    EXPECT_FALSE(acl.createNew);
    const auto recent = chosen.at(1).at(0).value<ModeSelectionResult>();
    // The click on a row has to hand on the full path from its own entry, not just the name it
    // displays.
    EXPECT_EQ(recent.path, newest->entry().path);

    screen.resize(700, 820);
    saveScreenshot(&screen, "shell", "start_screen_narrow");
}

TEST(StartScreenBackground, SameSeedSamePoints) {
    const StartScreenBackground::Layer layer{86, 42, 0.65, 105, 1.0};
    // Two separate calls have to agree, which means the points follow from the layer and the size
    // alone. Otherwise the background would change with each repaint.
    EXPECT_EQ(StartScreenBackground::layerPoints(layer, {800, 600}), StartScreenBackground::layerPoints(layer, {800, 600}));
    const auto points = StartScreenBackground::layerPoints(layer, {800, 600});
    // The layer's first number is the count of points. The ranges below include 0 but not the
    // width or height, so a point at x 799 passes and one at 800 fails.
    ASSERT_EQ(points.size(), 86);
    for (const auto& p : points) EXPECT_TRUE(p.x() >= 0 && p.x() < 800 && p.y() >= 0 && p.y() < 600);
}

}  // namespace
}  // namespace fernhollow::ui
