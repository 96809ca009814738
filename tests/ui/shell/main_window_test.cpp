/*
 * Checks the main window's frame through the widgets it builds, along with the icon drawing it
 * uses. A test changes the window's MainPageState or gives a command a handler through
 * ShellActions, then looks at what the workspace, status panel, menus and buttons have become.
 * Views from other screens are registered per view mode, and the state decides which of them is
 * shown. Project paths are only text to the state here, so no project is opened.
 */
#include "ui/shell/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "support/ui_screenshots.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/sql_document_icon.h"
#include "ui/shell/status_panel.h"
#include "ui/shell/theme.h"
#include "ui/shell/toolbar_buttons.h"

namespace fernhollow::ui {
namespace {

QStringList menuTitles(QMenuBar* bar) {
    QStringList out;
    for (auto* action : bar->actions()) out << action->text();
    return out;
}

QMenu* menuNamed(QWidget* window, const QString& key) {
    return window->findChild<QMenu*>(QStringLiteral("menu_") + key);
}

// Theme is one instance for the whole process, so a theme applied in one test would carry over
// into the next unless it is set back to light.
class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override { Theme::instance().apply(ThemeKind::light); }
    DuckDbManager db;
};

TEST(IconFont, ShapesMaterialIconNamesIntoOneGlyph) {
    // The icon font draws an icon when its name is shaped into a ligature. A name it does not know
    // would come out as separate letters, which is why hasGlyph has to tell the two apart.
    EXPECT_TRUE(IconFont::hasGlyph("play_arrow"));
    EXPECT_TRUE(IconFont::hasGlyph("check_circle"));
    EXPECT_FALSE(IconFont::hasGlyph("no_such_icon_name"));
    const QImage image = IconFont::pixmap("stop", Qt::black, 24).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(inked, 100);  // the stop glyph is a filled square
}

TEST(SqlDocumentIcon, StrokeAndLabelFollowTheSizeWithinTheirBounds) {
    struct Case {
        double side, stroke, label;
    };
    // The stroke is 0.07 of the side, kept between 1.0 and 1.4, and the label 0.34 of it, kept
    // between 5.5 and 8.0. At 18 that gives 1.26 and 6.12; at 40 the raw 2.8 and 13.6 are capped,
    // and at 10 the raw 0.7 and 3.4 are raised.
    for (const Case& c : {Case{18, 1.26, 6.12}, Case{20, 1.4, 6.8}, Case{40, 1.4, 8.0}, Case{10, 1.0, 5.5}}) {
        const auto metrics = SqlDocumentIconMetrics::forWidth(c.side);
        EXPECT_NEAR(metrics.strokeWidth, c.stroke, 1e-9) << c.side;
        EXPECT_NEAR(metrics.labelPixelSize, c.label, 1e-9) << c.side;
    }
    // The glyph inks its outline and its label, and nothing outside its square.
    QImage image(QSize(96, 96), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The icon gets a square of 80 starting at (8, 8), which leaves a margin of 8 pixels in the
    // image. The check at (2, 2) uses that margin to catch ink outside the square.
    paintSqlDocumentIcon(painter, QRectF(8, 8, 80, 80), Qt::black, QStringLiteral("SQL"));
    painter.end();
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(48, 8 + 6));  // the page's top edge, 0.08 down
    EXPECT_FALSE(dark(48, 8 + 20));  // blank between the edge and the label
    EXPECT_FALSE(dark(2, 2));
    int labelInk = 0;
    // Counts dark pixels in a band across the label's place. The threshold is low because the
    // shape of the letters depends on the font.
    for (int y = 44; y < 56; ++y)
        for (int x = 20; x < 76; ++x) labelInk += dark(x, y) ? 1 : 0;
    EXPECT_GT(labelInk, 10);
    QLabel enlarged;
    enlarged.setPixmap(QPixmap::fromImage(image));
    enlarged.resize(96, 96);
    // saveScreenshot returns the path it wrote to, and an empty one means that no picture was
    // saved.
    EXPECT_FALSE(testing::saveScreenshot(&enlarged, "shell", QStringLiteral("sql_document_icon_enlarged")).isEmpty());
}

TEST_F(MainWindowTest, FrameHostsOtherScreensAndFollowsThePageState) {
    MainWindow window(db);
    window.showMainPage();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* sidebar = new QLabel(QStringLiteral("Sidebar of another screen"));
    sidebar->setObjectName(QStringLiteral("testSidebar"));
    window.setSidebarWidget(sidebar);
    auto* canvas = new QLabel(QStringLiteral("Canvas"));
    window.setWorkspaceView(UiViewMode::ViewFlow, canvas);

    auto& state = window.pageState();
    state.setProject("/tmp/Ledger.qxj");
    state.setViewMode(UiViewMode::ViewFlow);
    // The canvas was registered before the mode was chosen, so it is the change of state that
    // brings it to the front.
    EXPECT_EQ(window.mainPage()->workspace()->currentWidget(), canvas);
    EXPECT_TRUE(sidebar->isVisible());
    // The panel shows the file name without its folder and extension: "/tmp/Ledger.qxj" becomes
    // "Ledger".
    EXPECT_EQ(window.mainPage()->statusPanel()->plainText().trimmed(), QStringLiteral("Fernhollow Name: \"Ledger\""));
    state.setCurrentFlow("1", "Vendors");
    EXPECT_EQ(window.mainPage()->statusPanel()->plainText().trimmed(),
              QStringLiteral("Fernhollow Name: \"Ledger\"  |  Flow: \"Vendors\""));

    auto* bar = window.mainPage()->menuBarView()->menuBar();
    EXPECT_EQ(menuTitles(bar), (QStringList{"File", "Edit", "Fernhollow Tasks", "Tools", "Help"}));
    state.setViewMode(UiViewMode::ViewData);
    // No view was registered for this mode, so the workspace falls back to its empty page instead
    // of leaving the flow's canvas in place.
    EXPECT_EQ(window.mainPage()->workspace()->currentWidget()->objectName(), QStringLiteral("emptyWorkspace"));
    EXPECT_EQ(menuNamed(&window, "edit")->actions().size(), 1);
}

TEST_F(MainWindowTest, AViewGivenForOneModeReplacesTheViewOfEveryModeInThatModeOnly) {
    MainWindow window(db);
    window.showMainPage();
    auto* sqlEditor = new QLabel(QStringLiteral("SQL"));
    auto* aclEditor = new QLabel(QStringLiteral("ACL"));
    window.setWorkspaceView(UiViewMode::ViewCode, sqlEditor);
    // Registered for one application mode, this view wins over the general one there, while the
    // general one still serves the others.
    window.setWorkspaceView(UiViewMode::ViewCode, aclEditor, AppMode::ACL_Analytics);

    auto& state = window.pageState();
    state.setCurrentSqlScript(MainPageState::SqlScriptRef{"1", "Totals"});
    state.setViewMode(UiViewMode::ViewCode);
    EXPECT_EQ(window.mainPage()->workspace()->currentWidget(), sqlEditor);
    // The project, script and view mode are set again after the reset, so that the script view is
    // reached in the new mode as well.
    state.resetForMode(AppMode::ACL_Analytics);
    state.setAclProject("/tmp/Audit.ACL");
    state.setCurrentAclScript("Totals");
    state.setViewMode(UiViewMode::ViewCode);
    EXPECT_EQ(window.mainPage()->workspace()->currentWidget(), aclEditor);
    // Looking a view up by its mode gives the answer for the current application mode, the same
    // one the workspace shows.
    EXPECT_EQ(window.mainPage()->workspaceView(UiViewMode::ViewCode), aclEditor);
}

TEST_F(MainWindowTest, CommandsWithoutAScreenAreDisabledWithAToolTipAndHandlersEnableThem) {
    MainWindow window(db);
    window.showMainPage();
    window.pageState().setViewMode(UiViewMode::ViewFlow);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* props = window.actions().action(ShellCommand::projectProperties);
    EXPECT_FALSE(props->isEnabled());
    EXPECT_EQ(props->toolTip(), QStringLiteral("Not available yet: the project properties dialog."));
    // Qt menus do not show the tooltips of their actions by default, so without this setting the
    // reason for a disabled entry would stay hidden in the menu.
    EXPECT_TRUE(menuNamed(&window, "file")->toolTipsVisible());

    int runs = 0;
    // Giving a command its handler is what enables it; the button found next is usable without any
    // further call.
    window.actions().setHandler(ShellCommand::runFlow, [&] { ++runs; });
    auto* run = window.findChild<ExecutionPillButton*>(QStringLiteral("pill_runFlow"));
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    // While a run is under way Run is disabled, and Stop (with a handler) is enabled.
    window.actions().setHandler(ShellCommand::stopRun, [] {});
    window.pageState().setFlowRunning(true);
    // The buttons are looked up again after the state change, so the checks hold even if the
    // toolbar has been rebuilt.
    run = window.findChild<ExecutionPillButton*>(QStringLiteral("pill_runFlow"));
    auto* stop = window.findChild<ExecutionPillButton*>(QStringLiteral("pill_stopRun"));
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    // Clicks on the disabled button to show that the handler is really out of reach: the count
    // stays at 1.
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    auto* save = window.findChild<SaveStatusButton*>(QStringLiteral("saveButton_saveFlow"));
    ASSERT_NE(save, nullptr);
    window.pageState().setSaved(false);
    EXPECT_FALSE(save->isSaved());
}

TEST_F(MainWindowTest, MainPageInEachTheme) {
    MainWindow window(db);
    window.resize(1200, 720);
    window.showMainPage();
    auto& state = window.pageState();
    state.setProject("/tmp/Payroll 2024.qxj");
    state.setViewMode(UiViewMode::ViewFlow);
    state.setCurrentFlow("1", "Vendor checks");
    state.setSaved(false);
    // Empty handlers are enough to enable these commands, so the pictures show the run and save
    // buttons in their active look.
    window.actions().setHandler(ShellCommand::runFlow, [] {});
    window.actions().setHandler(ShellCommand::saveFlow, [] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* codeButton = window.findChild<QToolButton*>(QStringLiteral("toolButton_generateCode"));
    ASSERT_NE(codeButton, nullptr);
    EXPECT_EQ(codeButton->iconSize(), QSize(18, 18));
    EXPECT_FALSE(codeButton->icon().isNull());
    for (const auto theme : {ThemeKind::light, ThemeKind::dark, ThemeKind::calm}) {
        Theme::instance().apply(theme);
        // The palette belongs to the application, so this shows that the theme reaches plain Qt
        // widgets as well as the shell's own.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(theme, ColorRole::background));
        const QString path = testing::saveScreenshot(&window, "shell", QStringLiteral("main_page_") +
                                                                           QString::fromStdString(ThemePalette::name(theme)));
        EXPECT_FALSE(path.isEmpty());
    }
}

}  // namespace
}  // namespace fernhollow::ui
