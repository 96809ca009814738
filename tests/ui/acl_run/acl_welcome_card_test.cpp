// The ACL mode's welcome in the application as assembled, while the start-up asked for an ACL
// project and none is open: the card centred over the empty workspace and inside the flow canvas,
// sized by the height it has, readable in the light and the dark theme, and its "Select ACL
// Project" button opening the project with a click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/pixel_contrast.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/assembly/application_assembly.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/acl_welcome_card.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/tour/first_time_walkthrough.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::mostDistinctPixel;

class AclWelcomeCardTest : public ::testing::TestWithParam<ThemeKind> {
protected:
    void SetUp() override {
        projectPath = (dir / "Audit.ACL").string();
        fernhollow::testing::writeFile(projectPath, "@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n");
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::nullopt, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->shell().setFileChooser([this](const QString&, const QString&) { return QString::fromStdString(projectPath); });
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(app->window().startScreen()->isVisible());
        Theme::instance().apply(GetParam());
        // The main page in ACL mode as the start screen opens it, before any project is taken.
        app->shell().rootState().choose(AppMode::ACL_Analytics, std::nullopt);
        app->window().pageState().resetForMode(AppMode::ACL_Analytics);
        app->window().showMainPage();
        ASSERT_TRUE(app->shell().rootState().showAclProjectPrompt());
    }
    void TearDown() override {
        app.reset();
        Theme::instance().apply(ThemeKind::light);
    }
    QString shotName(const QString& name) const {
        return name + (GetParam() == ThemeKind::dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
    AclWelcomeCard* shownCard(const QString& name) const {
        for (auto* card : app->window().findChildren<AclWelcomeCard*>(name))
            if (card->isVisible()) return card;
        return nullptr;
    }
    // The card's texts read on it: title and line against the card's own colour.
    static void expectReadable(AclWelcomeCard* welcome) {
        const QColor card = Theme::instance().color(ColorRole::card);
        for (const char* name : {"aclWelcomeTitle", "aclWelcomeLine", "aclWelcomeIcon"}) {
            auto* label = welcome->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_TRUE(label) << name;
            const QImage image = label->grab().toImage();
            EXPECT_GE(contrastRatio(mostDistinctPixel(image, card), card), 4.5) << name;
        }
    }

    fernhollow::testing::TempDir dir;
    std::string projectPath;
    std::unique_ptr<ApplicationAssembly> app;
};

TEST(AclWelcomeCardSizes, TheIconAndTextsFollowTheHeightWithinTheirBounds) {
    struct Case {
        int height;
        double factor;
        int icon, title, line;
    };
    const Case cases[] = {
        {300, 0.7, 48, 18, 14},   // every size at its floor
        {600, 1.0, 64, 24, 16},
        {660, 1.1, 70, 26, 18},   // the line at its ceiling first
        {720, 1.2, 77, 28, 18},
        {1200, 1.2, 77, 28, 18},  // the factor stops at 1.2
    };
    for (const Case& c : cases) {
        const auto sizes = AclWelcomeCard::sizesFor(c.height);
        EXPECT_DOUBLE_EQ(sizes.factor, c.factor) << c.height;
        EXPECT_EQ(sizes.icon, c.icon) << c.height;
        EXPECT_EQ(sizes.title, c.title) << c.height;
        EXPECT_EQ(sizes.line, c.line) << c.height;
    }
}

TEST_P(AclWelcomeCardTest, TheCardWelcomesCentredInTheWorkspaceAndInTheCanvasAndSelectsAProject) {
    auto& state = app->window().pageState();
    ASSERT_EQ(state.viewMode(), UiViewMode::Blank);
    AclWelcomeCard* welcome = nullptr;
    QTRY_VERIFY((welcome = shownCard(QStringLiteral("aclWelcome"))) != nullptr);
    EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("aclWelcomeTitle"))->text(), QStringLiteral("Welcome to Fernhollow"));
    EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("aclWelcomeLine"))->text(),
              QStringLiteral("To get started, select an ACL project file"));
    auto* select = welcome->findChild<QPushButton*>(QStringLiteral("welcomeSelectAclProject"));
    auto* recent = welcome->findChild<QPushButton*>(QStringLiteral("welcomeRecentAclProjects"));
    ASSERT_TRUE(select && recent);
    EXPECT_EQ(select->text(), QStringLiteral("Select ACL Project"));
    EXPECT_EQ(recent->text(), QStringLiteral("Recent ACL Projects"));
    // The project choices of an open project are not shown beside it.
    for (auto* button : app->window().findChildren<QPushButton*>(QStringLiteral("selectAclProjectButton")))
        EXPECT_FALSE(button->isVisible());

    // Centred, at most 620 wide, sized for the height it has, at two window heights.
    for (int height : {800, 600}) {
        app->window().resize(1280, height);
        QTRY_COMPARE(welcome->sizes().icon, AclWelcomeCard::sizesFor(welcome->height()).icon);
        const auto centred = [welcome] {
            const QPoint offset = welcome->card()->geometry().center() - welcome->rect().center();
            return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
        };
        QTRY_VERIFY(centred());
        EXPECT_LE(welcome->card()->width(), AclWelcomeCard::kMaxWidth) << height;
        const auto sizes = AclWelcomeCard::sizesFor(welcome->height());
        EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("aclWelcomeTitle"))->font().pixelSize(), sizes.title);
        EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("aclWelcomeLine"))->font().pixelSize(), sizes.line);
        const QPixmap icon = welcome->findChild<QLabel*>(QStringLiteral("aclWelcomeIcon"))->pixmap();
        EXPECT_EQ(qRound(icon.height() / icon.devicePixelRatio()), sizes.icon) << height;
    }
    expectReadable(welcome);
    fernhollow::testing::saveScreenshot(&app->window(), QStringLiteral("acl"), shotName(QStringLiteral("welcome_card_workspace")));

    // The flow view carries it inside the canvas, with the project choice alone.
    state.setViewMode(UiViewMode::ViewFlow);
    AclWelcomeCard* inCanvas = nullptr;
    QTRY_VERIFY((inCanvas = shownCard(QStringLiteral("aclCanvasWelcome"))) != nullptr);
    auto* view = qobject_cast<FlowWorkspaceView*>(app->window().findChild<FlowWorkspaceView*>());
    ASSERT_TRUE(view);
    EXPECT_EQ(inCanvas->parentWidget(), view->canvas()->viewport());
    // The empty canvas offers no drag prompt while there is no project to drag from.
    auto* prompt = view->canvas()->findChild<QWidget*>(QStringLiteral("dragPrompt"));
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_TRUE(inCanvas->findChild<QPushButton*>(QStringLiteral("welcomeSelectAclProject")));
    EXPECT_EQ(inCanvas->findChild<QPushButton*>(QStringLiteral("welcomeRecentAclProjects")), nullptr);
    QTRY_VERIFY(inCanvas->card()->isVisible());
    QTRY_VERIFY(std::abs(inCanvas->card()->geometry().center().x() - view->canvas()->viewport()->rect().center().x()) <= 1);
    expectReadable(inCanvas);
    fernhollow::testing::saveScreenshot(&app->window(), QStringLiteral("acl"), shotName(QStringLiteral("welcome_card_canvas")));

    // "Select ACL Project" clicked in the canvas: the chosen project opens and both cards go.
    QTest::mouseClick(inCanvas->findChild<QPushButton*>(QStringLiteral("welcomeSelectAclProject")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(state.aclProjectPath() == projectPath, 10000);
    QTRY_VERIFY(shownCard(QStringLiteral("aclCanvasWelcome")) == nullptr);
    QTRY_VERIFY(prompt->isVisible());  // the flow is still empty: now the prompt shows how to start
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<QDialog*>(top); info && info->isVisible() &&
                                                      info->objectName() == QStringLiteral("aclProjectInfoDialog"))
            info->close();
    state.setViewMode(UiViewMode::Blank);
    QTRY_VERIFY(shownCard(QStringLiteral("aclWelcome")) == nullptr);
    bool choicesShown = false;
    for (auto* button : app->window().findChildren<QPushButton*>(QStringLiteral("selectAclProjectButton")))
        choicesShown = choicesShown || button->isVisible();
    EXPECT_TRUE(choicesShown);
}

// The Help menu's tour entries on a page that has no project yet (colours are not the point here).
class PageWithoutProjectHelp : public AclWelcomeCardTest {
protected:
    // Help clicked in the menu bar, then the entry of `command` in its list.
    void clickHelpEntry(ShellCommand command) {
        auto* bar = app->window().findChild<QMenuBar*>(QStringLiteral("menuBar"));
        ASSERT_NE(bar, nullptr);
        QAction* entry = app->window().actions().action(command);
        QPointer<QMenu> help;
        // The bar rebuilds its menus as the page settles after the start: a click that met a menu
        // on its way out is made again on the one that replaced it.
        for (int attempt = 0; attempt < 3 && !(help && help->isVisible()); ++attempt) {
            QTRY_VERIFY((help = helpMenuHolding(bar, entry)) != nullptr);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
            (void)fernhollow::testing::waitForEvent([&] { return help->isVisible(); }, 5000);
        }
        ASSERT_TRUE(help && help->isVisible());
        QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(entry).center());
        QTRY_VERIFY(!help->isVisible());
    }
    // The Help menu the bar shows now (menus are rebuilt when the page's state changes).
    static QMenu* helpMenuHolding(QMenuBar* bar, QAction* entry) {
        for (auto* menu : bar->findChildren<QMenu*>(QStringLiteral("menu_help")))
            if (menu->actions().contains(entry) && bar->actions().contains(menu->menuAction())) return menu;
        return nullptr;
    }
    FirstTimeWalkthrough* shownWalkthrough() const {
        auto* walkthrough = app->window().findChild<FirstTimeWalkthrough*>();
        return walkthrough && walkthrough->isVisible() ? walkthrough : nullptr;
    }
    QString barText() const {
        MessageBar* bar = MessageBar::current(&app->window());
        return bar ? bar->text() : QString();
    }
};

TEST_P(PageWithoutProjectHelp, TheWalkthroughWaitsForAnACLProjectToBeChosen) {
    clickHelpEntry(ShellCommand::firstTimeWalkthrough);
    QTRY_COMPARE(barText(), QStringLiteral("Please open a project first (ACL or Fernhollow) to use the walkthrough"));
    EXPECT_EQ(shownWalkthrough(), nullptr);

    // The project chosen on the welcome card: now the same entry opens the walkthrough.
    AclWelcomeCard* welcome = nullptr;
    QTRY_VERIFY((welcome = shownCard(QStringLiteral("aclWelcome"))) != nullptr);
    QTest::mouseClick(welcome->findChild<QPushButton*>(QStringLiteral("welcomeSelectAclProject")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(app->window().pageState().aclProjectPath() == projectPath, 10000);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<QDialog*>(top); info && info->isVisible() &&
                                                      info->objectName() == QStringLiteral("aclProjectInfoDialog"))
            info->close();
    clickHelpEntry(ShellCommand::firstTimeWalkthrough);
    QTRY_VERIFY(shownWalkthrough() != nullptr);
}

TEST_P(PageWithoutProjectHelp, TheGuidedTourAsksForAFernhollowProjectFirst) {
    app->shell().rootState().choose(AppMode::Fernhollow, std::nullopt);
    app->window().pageState().resetForMode(AppMode::Fernhollow);
    app->window().showMainPage();
    ASSERT_FALSE(app->window().pageState().projectDbPath().has_value());
    clickHelpEntry(ShellCommand::buildFirstAnalysis);
    QTRY_COMPARE(barText(), QStringLiteral("Open a Fernhollow project first"));
    clickHelpEntry(ShellCommand::firstTimeWalkthrough);
    QTRY_COMPARE(barText(), QStringLiteral("Please open a project first (ACL or Fernhollow) to use the walkthrough"));
    EXPECT_EQ(shownWalkthrough(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Light, PageWithoutProjectHelp, ::testing::Values(ThemeKind::light),
                         [](const auto&) { return "light"; });

INSTANTIATE_TEST_SUITE_P(Themes, AclWelcomeCardTest, ::testing::Values(ThemeKind::light, ThemeKind::dark),
                         [](const auto& info) { return info.param == ThemeKind::dark ? "dark" : "light"; });

}  // namespace
}  // namespace fernhollow::ui
