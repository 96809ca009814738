// The splash card as a user starting the window sees it when the settings ask for it: laid over the
// start screen, dismissed by a click anywhere, after which the start screen is presented with the
// settings read afresh. An ordinary start has no splash.

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/splash_screen.h"
#include "ui/shell/start_screen.h"

namespace fernhollow::ui {
namespace {

class SplashStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        DuckDbManager::instance().closeProject(true);
        setSplashSetting(false);
    }
    static void setSplashSetting(bool on) {
        AppSettings settings = AppSettings::load();
        settings.showSplashOnStartup = on;
        ASSERT_TRUE(settings.save());
    }
    void startWindow(std::optional<std::string> project, bool splashSetting = true) {
        setSplashSetting(splashSetting);
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::move(project), "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    SplashScreen* splash() const { return app->window().findChild<SplashScreen*>(QStringLiteral("splashScreen")); }

    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(SplashStartTest, TheSplashCoversTheStartScreenUntilClickedThenTheStartScreenTakesInput) {
    startWindow(std::nullopt);
    QTRY_VERIFY(splash() != nullptr && splash()->isVisible());
    QPointer<SplashScreen> card = splash();
    EXPECT_EQ(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
    EXPECT_EQ(card->geometry(), app->window().rect());
    // Nothing of the start screen takes a click while the card is up.
    for (const QPoint at : {QPoint(20, 20), app->window().rect().bottomRight() - QPoint(60, 60)}) {
        QWidget* hit = app->window().childAt(at);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == card || card->isAncestorOf(hit)) << hit->objectName().toStdString() << " at " << at.x();
    }
    auto* ok = card->findChild<QPushButton*>(QStringLiteral("splashOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(testing::saveScreenshot(&app->window(), QStringLiteral("shell"), QStringLiteral("splash_over_start_screen")).isEmpty());

    // A click on the dimmed backdrop dismisses it; the settings changed meanwhile are read anew.
    AppSettings changed = AppSettings::load();
    changed.aclAnalyticsEnabled = !changed.aclAnalyticsEnabled;
    ASSERT_TRUE(changed.save());
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(card.isNull());
    EXPECT_EQ(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
    EXPECT_EQ(app->shell().rootState().settings().aclAnalyticsEnabled, changed.aclAnalyticsEnabled);
    // The setting stays as the user left it.
    EXPECT_TRUE(app->shell().rootState().settings().showSplashOnStartup);
    EXPECT_TRUE(AppSettings::load().showSplashOnStartup);
    QWidget* under = app->window().childAt(QPoint(20, 20));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(app->window().startScreen()->isAncestorOf(under) || under == app->window().startScreen());
    EXPECT_FALSE(testing::saveScreenshot(&app->window(), QStringLiteral("shell"), QStringLiteral("splash_dismissed")).isEmpty());
}

TEST_F(SplashStartTest, AnOrdinaryStartGoesStraightToTheStartScreen) {
    startWindow(std::nullopt, false);
    // The splash would be laid in the same step that presents the start screen.
    QTRY_VERIFY(app->window().rootStack()->currentWidget() == static_cast<QWidget*>(app->window().startScreen()) &&
                app->window().startScreen()->isVisible());
    EXPECT_EQ(splash(), nullptr);
    QWidget* under = app->window().childAt(QPoint(20, 20));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(app->window().startScreen()->isAncestorOf(under) || under == app->window().startScreen());
    EXPECT_FALSE(AppSettings::load().showSplashOnStartup);
    EXPECT_FALSE(testing::saveScreenshot(&app->window(), QStringLiteral("shell"), QStringLiteral("ordinary_start")).isEmpty());
}

TEST_F(SplashStartTest, AProjectNamedOnTheCommandLineOpensWithoutTheSplash) {
    testing::TempDir dir;
    const std::string path = (dir / "Named.qxj").string();
    DuckDbManager::instance().openProject(path);
    DuckDbManager::instance().closeProject();
    startWindow(path);
    QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
    EXPECT_EQ(splash(), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui
