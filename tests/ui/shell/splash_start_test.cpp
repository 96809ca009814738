// A start as a user sees it: the settings' splash flag is not read, so no start shows the splash
// card, whatever an older settings file holds; the flag is written back as false.

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/models/app_settings.h"
#include "core/utils/app_paths.h"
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

// Each test builds the whole application through startWindow and looks for the splash by its
// object name. The settings file and the DuckDbManager singleton outlive a test, so TearDown puts
// both back.
class SplashStartTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The assembly goes first because it was built on the DuckDbManager singleton, whose
        // project is closed next.
        app.reset();
        DuckDbManager::instance().closeProject(true);
        setSplashSetting(false);
    }
    // ASSERT_TRUE leaves only this helper, so a failed save is recorded as a failure while the
    // calling test runs on.
    static void setSplashSetting(bool on) {
        AppSettings settings = AppSettings::load();
        settings.showSplashOnStartup = on;
        ASSERT_TRUE(settings.save());
    }
    // The settings as they stand, or first saved with the flag given.
    void startWindow(std::optional<std::string> project, std::optional<bool> splashSetting = false) {
        // With nullopt the file is left as it stands, which the first test needs for the flag it
        // wrote by hand; a value is saved before the assembly is built, so the start finds it on
        // disk.
        if (splashSetting) setSplashSetting(*splashSetting);
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::move(project), "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    SplashScreen* splash() const { return app->window().findChild<SplashScreen*>(QStringLiteral("splashScreen")); }

    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(SplashStartTest, ASettingsFileAskingForTheSplashStartsWithoutItAndWritesTheFlagFalse) {
    // Saving once makes sure there is a settings file for the lookup below to find.
    ASSERT_TRUE(AppSettings::load().save());
    const auto file = AppSettings::_resolveSettingsFileForLoad(appSupportFolder());
    ASSERT_TRUE(file);
    auto document = nlohmann::ordered_json::parse(testing::readFile(*file));
    // The flag is set in the JSON itself, since a save through AppSettings writes it as false and
    // could not produce such a file.
    document["showSplashOnStartup"] = true;
    testing::writeFile(*file, document.dump(2));
    EXPECT_FALSE(AppSettings::load().showSplashOnStartup);

    startWindow(std::nullopt, std::nullopt);
    QTRY_VERIFY(app->window().rootStack()->currentWidget() == static_cast<QWidget*>(app->window().startScreen()) &&
                app->window().startScreen()->isVisible());
    EXPECT_EQ(splash(), nullptr);
    // childAt gives the topmost visible child at the point, so a card laid over the start screen
    // would be caught here even under another object name.
    QWidget* under = app->window().childAt(QPoint(20, 20));
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(app->window().startScreen()->isAncestorOf(under) || under == app->window().startScreen());
    EXPECT_FALSE(app->shell().rootState().settings().showSplashOnStartup);

    AppSettings held = AppSettings::load();
    held.showSplashOnStartup = true;
    ASSERT_TRUE(held.save());
    // The fallback is true, so a file without the key fails as well: the flag must be there and be
    // false.
    EXPECT_EQ(nlohmann::ordered_json::parse(testing::readFile(*file)).value("showSplashOnStartup", true), false);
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
    // Opened and closed once beforehand, so that the start below is what opens the project at this
    // path.
    DuckDbManager::instance().openProject(path);
    DuckDbManager::instance().closeProject();
    startWindow(path);
    QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
    EXPECT_EQ(splash(), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui
