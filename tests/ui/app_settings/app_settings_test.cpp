// The settings page, the update check, the About box and the open-source notices, reached from
// the start screen's footer and the menus of the assembled window, with a restart in between.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/rest_api/loopback_server.h"
#include "core/models/app_settings.h"
#include "core/shell/shell_command.h"
#include "core/utils/app_paths.h"
#include "core/utils/build_info.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/app_settings/about_dialogs.h"
#include "ui/app_settings/settings_page.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_bar_view.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

// Passed as the suite to each saveScreenshot() call below. The tests check that the result is not
// empty, so a screenshot that could not be saved fails the test.
const QString kAppSettingsSuite = QStringLiteral("app_settings");

// Hidden widgets are skipped, so a dialog that has closed but is not yet deleted counts as gone.
// The tests poll for a null result to learn that a dialog has closed.
QWidget* visibleTopLevel(const QString& objectName) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == objectName) return top;
    return nullptr;
}

// Repeats visibleTopLevel() while events run. The result of the wait is dropped because `found`
// already tells the outcome: it is still null if the widget did not show up, so callers check it
// before use.
QWidget* waitForTopLevel(const QString& objectName) {
    QWidget* found = nullptr;
    (void)fernhollow::testing::waitForEvent([&] { return (found = visibleTopLevel(objectName)) != nullptr; });
    return found;
}

// ASSERT_NE leaves only this helper, not the test that called it. A null widget is recorded as a
// fatal failure, but the calling test runs on with its next line.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// On the switch's indicator: a row wider than its text takes no click past the text.
void clickSwitch(QCheckBox* box) {
    ASSERT_NE(box, nullptr);
    // The point is 8 pixels in from the left edge and halfway down: a row 24 high is clicked at
    // (8, 12), whatever its width.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The raw text as stored, without parsing. One test counts on the exception that comes when the
// file does not exist, so a missing file must not turn into an empty string here.
std::string settingsFileText() { return testing::readFile((appSupportFolder() / AppSettings::kFileName).string()); }

// The downloads page as the loopback server serves it, with the marker of `version`.
std::string pageWith(const std::string& version) {
    return "<html><body>Downloads<!-- qxj-latest-version: " + version + " --></body></html>";
}

// Each test gets a settings file that does not exist yet, a loopback server with one path per
// update outcome, and an opener that records addresses instead of opening them. A test writes
// settings first if it needs any, then starts the window, because the window reads them on its way
// up. Opener, theme and database manager are shared by the whole process, so TearDown() puts them
// back.
class AppSettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        opened.clear();
        // The lambda holds `this`, so it may stay installed only as long as the fixture lives;
        // TearDown() replaces it.
        externalUrlOpener() = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
        // Brings back the state of a first start. It is no error if the file is not there.
        std::filesystem::remove(appSupportFolder() / AppSettings::kFileName);
        // One path per outcome: a version above the running one, the running one itself, one below
        // it, a marker the check cannot use, and a missing page. Tests choose an outcome by
        // setting the update address to one of these paths.
        server.answer("/newer", 200, pageWith("999.1.0"), "text/html");
        server.answer("/same", 200, pageWith(applicationVersion()), "text/html");
        server.answer("/older", 200, pageWith("0.0.1"), "text/html");
        // The marker is there but holds two numbers instead of three. The check is expected to
        // report this as a failure, just like the 404 below, and not as an older version.
        server.answer("/broken", 200, pageWith("1.3"), "text/html");
        server.answer("/gone", 404, "", "text/html");
    }
    // Dialogs go first, while the window they belong to still exists; then the window, and only
    // then the project it was working on.
    void TearDown() override {
        closeDialogs();
        app.reset();
        DuckDbManager::instance().closeProject(true);
        // From here on no call reaches the lambda of SetUp(), whose `this` ends with the fixture.
        externalUrlOpener() = [](const QUrl&) {};
        Theme::instance().apply(ThemeKind::light);
    }

    // A failed save is recorded as a fatal failure of the test, though the caller still carries on
    // after this call.
    static void writeSettings(const AppSettings& settings) { ASSERT_TRUE(settings.save()); }

    // The assembled window at its start screen (or on the project named).
    void startWindow(std::optional<std::string> project = std::nullopt) {
        // Without a project the window comes up at the start screen, with a path on the main page.
        // This call does not wait for either, so callers poll the root stack for the page they
        // expect.
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::move(project), "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    // footer() looks inside the start screen, so tests that click there wait until it is the
    // current page.
    void startAtStartScreen() {
        startWindow();
        QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
    }
    // The old window and its project are gone before the new window starts, so what the new one
    // shows comes from the settings file and not from memory. It also works as the first start in
    // a test, when `app` is still empty.
    void restartWindow(std::optional<std::string> project = std::nullopt) {
        closeDialogs();
        app.reset();
        DuckDbManager::instance().closeProject(true);
        startWindow(std::move(project));
    }
    // Gives null for an unknown name, which click() reports as a failure.
    QWidget* footer(const char* name) const { return app->window().startScreen()->findChild<QWidget*>(QLatin1String(name)); }

    // Dialogs are dismissed through reject(), the same route as cancelling them. The pending
    // events are then handled before the caller destroys the window.
    static void closeDialogs() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        QCoreApplication::processEvents();
    }

    // The cast gives null both when no page appeared and when the widget found is of another type,
    // so one null check in the test covers both.
    static SettingsPage* waitForSettingsPage() { return qobject_cast<SettingsPage*>(waitForTopLevel(QStringLiteral("settingsPage"))); }
    // Looks the switch up by object name and gives null when the page has none of that name.
    static QCheckBox* switchOf(QWidget* page, const char* name) { return page->findChild<QCheckBox*>(QLatin1String(name)); }

    // Creates a project file with the schema in the temporary folder and closes it again, so that
    // the window opens it by itself. It works through the same database manager as the window, so
    // call it while no project is open.
    std::string project() {
        const std::string path = (dir / "Settings.qxj").string();
        auto& db = DuckDbManager::instance();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        return path;
    }

    // Declared first and therefore destroyed last, after the server and the window that may still
    // use files in it.
    testing::TempDir dir;
    testing::LoopbackServer server;
    std::unique_ptr<ApplicationAssembly> app;
    // Addresses handed to the opener, in order. Tests compare the whole list or its size, so an
    // extra opening is noticed as well as a missing one.
    std::vector<std::string> opened;
};

// Follows the values through four places in turn: the page, the live settings, the saved file and
// a second window that has only the file to go by.
TEST_F(AppSettingsWindowTest, EverySettingChangedOnThePageTakesEffectAndSurvivesARestartOfTheWindow) {
    startAtStartScreen();
    ASSERT_TRUE(footer("footerSettings")->isEnabled());
    click(footer("footerSettings"));
    SettingsPage* page = waitForSettingsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Settings"));
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_defaults")).isEmpty());
    // The defaults of a first start.
    EXPECT_FALSE(switchOf(page, "snapToGridSwitch")->isChecked());
    EXPECT_FALSE(switchOf(page, "showTaskTableOutputNameSwitch")->isChecked());
    EXPECT_TRUE(switchOf(page, "showTaskNumberInFlowSwitch")->isChecked());
    EXPECT_TRUE(switchOf(page, "checkForUpdatesOnStartupSwitch")->isChecked());
    EXPECT_EQ(page->themeBox()->currentText(), QStringLiteral("Light"));

    // One click each turns every switch to the opposite of its default: the first two go from off
    // to on, the last two from on to off. The file check further down expects exactly these
    // values.
    for (const char* name : {"snapToGridSwitch", "showTaskTableOutputNameSwitch", "showTaskNumberInFlowSwitch",
                             "checkForUpdatesOnStartupSwitch"})
        clickSwitch(switchOf(page, name));
    page->themeBox()->setFocus();
    QTest::keyClick(page->themeBox(), Qt::Key_Down);  // Light -> Dark
    EXPECT_EQ(page->themeBox()->currentText(), QStringLiteral("Dark"));
    // The document follows the page at once; the theme waits for the save.
    const AppSettings& live = app->shell().rootState().settings();
    // `live` refers to the settings of the running window, so it shows each later edit without
    // being fetched again. It must not be used after restartWindow(), which destroys that window.
    EXPECT_TRUE(live.snapToGrid);
    EXPECT_EQ(live.themeMode, "dark");
    EXPECT_FALSE(live.checkForUpdatesOnStartup);

    // The downloads page address: one that is no web address is refused and nothing is written.
    EXPECT_TRUE(page->addressField()->text().isEmpty());
    page->addressField()->setFocus();
    QTest::keyClicks(page->addressField(), QStringLiteral("downloads page"));
    click(page->saveButton());
    auto* refused = MessageBar::current(page);
    // The bar is looked up on the page itself, which stays open after a refusal. After a
    // successful save the bar is on the main window instead.
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->text().startsWith(QStringLiteral("The downloads page address must be a web address")));
    EXPECT_EQ(refused->kind(), MessageBar::Kind::error);
    EXPECT_TRUE(page->isVisible());
    // Nothing was written: the file of a first start is not there yet.
    EXPECT_THROW(settingsFileText(), std::exception);
    // Selecting everything makes the typed text replace the refused one. The address is typed with
    // a space at each end, and the live value is expected without them.
    page->addressField()->selectAll();
    QTest::keyClicks(page->addressField(), QStringLiteral(" https://downloads.example.com/fernhollow "));
    EXPECT_EQ(live.updateCheckUrl, "https://downloads.example.com/fernhollow");
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_changed")).isEmpty());

    click(page->saveButton());
    // The page closes by way of the event loop, so its disappearance is polled for before the main
    // window is searched for the success bar.
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("settingsPage")) == nullptr);
    auto* bar = MessageBar::current(&app->window());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Settings saved successfully"));
    EXPECT_EQ(bar->kind(), MessageBar::Kind::success);
    EXPECT_EQ(Theme::instance().kind(), ThemeKind::dark);
    // The comparison is on raw text, so it depends on the JSON being written compactly:
    // `"snapToGrid":true` matches, the same pair with a space after the colon does not.
    const std::string file = settingsFileText();
    for (const char* written : {R"("snapToGrid":true)", R"("showTaskTableOutputName":true)", R"("showTaskNumberInFlow":false)",
                                R"("themeMode":"dark")", R"("checkForUpdatesOnStartup":false)",
                                R"("updateCheckUrl":"https://downloads.example.com/fernhollow")"})
        EXPECT_NE(file.find(written), std::string::npos) << written;

    // A new window reads them back: canvas tiles, snapping and the theme.
    Theme::instance().apply(ThemeKind::light);
    // The theme was just set to light by hand, so the dark theme found below can only come from
    // the saved file. project() is an argument and runs before the old window closes; that window
    // is at its start screen with no project open.
    restartWindow(project());
    QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().mainPage()));
    // The canvas keeps its own set of settings under shorter names: showOutputName follows
    // showTaskTableOutputName, and showTaskNumber follows showTaskNumberInFlow.
    const CanvasSettings& canvas = app->workspace().canvas()->canvasScene()->settings();
    EXPECT_TRUE(canvas.snapToGrid);
    EXPECT_TRUE(canvas.showOutputName);
    EXPECT_FALSE(canvas.showTaskNumber);
    EXPECT_EQ(Theme::instance().kind(), ThemeKind::dark);
    EXPECT_FALSE(saveScreenshot(&app->window(), kAppSettingsSuite, QStringLiteral("main_page_after_restart_dark")).isEmpty());

    // File > App Settings on the main page opens the page over the same values.
    QMenu* fileMenu = app->window().mainPage()->menuBarView()->menuBar()->findChild<QMenu*>(QStringLiteral("menu_file"));
    ASSERT_NE(fileMenu, nullptr);
    // The action comes from the window's own set, and the menu must hold this same object.
    // Triggering it then runs what the menu entry runs, without opening the menu.
    QAction* entry = app->window().actions().action(ShellCommand::appSettings);
    ASSERT_TRUE(fileMenu->actions().contains(entry));
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    // The earlier pointer belonged to the first window and is no longer valid, so the page is
    // fetched anew.
    page = waitForSettingsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(switchOf(page, "snapToGridSwitch")->isChecked());
    EXPECT_FALSE(switchOf(page, "showTaskNumberInFlowSwitch")->isChecked());
    EXPECT_EQ(page->themeBox()->currentText(), QStringLiteral("Dark"));
    EXPECT_EQ(page->addressField()->text(), QStringLiteral("https://downloads.example.com/fernhollow"));
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_dark_from_file_menu")).isEmpty());
}

// Leaving the page by its back arrow or by Escape with a ticked switch and a typed address asks
// first: Save writes them, Discard puts back what the page opened on, Keep editing stays; an
// untouched page closes without a question.
TEST_F(AppSettingsWindowTest, LeavingThePageWithChangesAsksToSaveOrDiscardThem) {
    // The button pressed in the question; `none` means that no question may appear.
    enum class Answer { save, discard, stay, none };
    struct Case {
        const char* name;
        bool escape;
        bool change;
        Answer answer;
    };
    const Case cases[] = {
        {"back arrow, discarded", false, true, Answer::discard},
        {"escape, saved", true, true, Answer::save},
        {"escape, kept editing", true, true, Answer::stay},
        {"back arrow, nothing changed", false, false, Answer::none},
    };
    const QString address = QStringLiteral("https://downloads.example.com/fh");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the defaults to the file before each case, so a case does not inherit what the
        // one before it saved. It also makes sure there is a file to read for `before`.
        writeSettings(AppSettings());
        const std::string before = settingsFileText();
        restartWindow();
        QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
        click(footer("footerSettings"));
        SettingsPage* page = waitForSettingsPage();
        ASSERT_NE(page, nullptr);
        if (c.change) {
            clickSwitch(switchOf(page, "snapToGridSwitch"));
            page->addressField()->setFocus();
            QTest::keyClicks(page->addressField(), address);
        }
        // The key goes to the address field, not to the page, so this also covers Escape pressed
        // while typing.
        if (c.escape) QTest::keyClick(page->addressField(), Qt::Key_Escape);
        else click(page->findChild<QToolButton*>(QStringLiteral("settingsBack")));
        // The buttons exist only while the question is up, so they are looked up afresh on each
        // call instead of being kept as pointers.
        const auto button = [page](const char* name) { return page->findChild<QPushButton*>(QLatin1String(name)); };
        // With nothing changed the page must close at once, and the file must be the same to the
        // last byte.
        if (c.answer == Answer::none) {
            QTRY_VERIFY(visibleTopLevel(QStringLiteral("settingsPage")) == nullptr);
            EXPECT_EQ(settingsFileText(), before);
            continue;
        }
        // The null check comes first because the button may not have been created yet when polling
        // begins.
        QTRY_VERIFY(button("settingsUnsavedDiscard") && button("settingsUnsavedDiscard")->isVisible());
        EXPECT_FALSE(saveScreenshot(button("settingsUnsavedDiscard")->window(), kAppSettingsSuite,
                                    QStringLiteral("settings_unsaved_question")).isEmpty());
        click(button(c.answer == Answer::save ? "settingsUnsavedSave"
                     : c.answer == Answer::discard ? "settingsUnsavedDiscard" : "settingsUnsavedStay"));
        if (c.answer == Answer::stay) {
            // Waits until the button can no longer be found at all, which is stricter than being
            // hidden.
            QTRY_VERIFY(!button("settingsUnsavedDiscard"));
            EXPECT_TRUE(page->isVisible());
            EXPECT_TRUE(switchOf(page, "snapToGridSwitch")->isChecked());
            EXPECT_EQ(page->addressField()->text(), address);
            EXPECT_EQ(settingsFileText(), before);
            // The page is left open with its edits; the restart of the next case, or TearDown(),
            // takes it down.
            continue;
        }
        QTRY_VERIFY(visibleTopLevel(QStringLiteral("settingsPage")) == nullptr);
        const bool saved = c.answer == Answer::save;
        // Both sides are yes-or-no values. After Save the file differs, so false is compared with
        // !true; after Discard it is unchanged, so true is compared with !false.
        EXPECT_EQ(settingsFileText() == before, !saved);
        // The live settings followed the page while it was edited, so Discard has to turn
        // snapToGrid back off here too, not just leave the file alone.
        EXPECT_EQ(app->shell().rootState().settings().snapToGrid, saved);
        // Opened again, the page shows what is in force.
        click(footer("footerSettings"));
        page = waitForSettingsPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(switchOf(page, "snapToGridSwitch")->isChecked(), saved);
        EXPECT_EQ(page->addressField()->text(), saved ? address : QString());
    }
}

// The theme box shows Light for a stored "system". Saving without touching the box must not turn
// the stored value into the one displayed.
TEST_F(AppSettingsWindowTest, AStoredSystemThemeShowsAsLightAndAnUntouchedSaveKeepsIt) {
    AppSettings settings;
    settings.themeMode = "system";
    writeSettings(settings);
    startAtStartScreen();
    click(footer("footerSettings"));
    SettingsPage* page = waitForSettingsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->themeBox()->currentText(), QStringLiteral("Light"));
    click(page->saveButton());
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("settingsPage")) == nullptr);
    EXPECT_NE(settingsFileText().find(R"("themeMode":"system")"), std::string::npos);
}

// Opens the page on a plain host widget, without the assembled window, so that the test can pass
// in its own save function. That function returns false, which is how a save reports failure.
TEST_F(AppSettingsWindowTest, AFailedSaveSaysSoAndLeavesThePageOpen) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    AppSettings settings;
    bool closed = false;
    // The page works on `settings` itself and the callback writes to `closed`, so both locals have
    // to outlive the page.
    SettingsPage* page = SettingsPage::open(&host, settings, [&closed](bool) { closed = true; },
                                            [](const AppSettings&) { return false; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    clickSwitch(switchOf(page, "snapToGridSwitch"));
    click(page->saveButton());
    auto* bar = MessageBar::current(page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Failed to save settings"));
    EXPECT_EQ(bar->kind(), MessageBar::Kind::error);
    EXPECT_TRUE(page->isVisible());
    // The close callback must not have run, since the failure keeps the page open.
    EXPECT_FALSE(closed);
    // The button has to be usable again under its usual text, so that the save can be repeated.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("Save Settings"));
    // The failed save does not undo the edit: the live value keeps what the switch shows.
    EXPECT_TRUE(settings.snapToGrid);
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_save_failed")).isEmpty());
    page->reject();
}

TEST_F(AppSettingsWindowTest, CheckVersionNowReportsEachOutcomeWhateverTheStartUpSwitchSays) {
    AppSettings settings;
    // Without a check at start-up, the requests and message bars seen here come from the button
    // alone.
    settings.checkForUpdatesOnStartup = false;
    writeSettings(settings);
    startAtStartScreen();
    click(footer("footerSettings"));
    SettingsPage* page = waitForSettingsPage();
    ASSERT_NE(page, nullptr);
    auto* check = page->checkVersionButton();
    ASSERT_TRUE(check->isEnabled());
    // A reference that can be written to: the test changes the address straight in the live
    // settings, and the button uses the value present at the time of the click. The page's address
    // field is left out of this.
    AppSettings& live = app->shell().rootState().settings();

    struct Case {
        const char* path;
        QString message;
        MessageBar::Kind kind;
    };
    const QString latest = QStringLiteral("You have the latest version (%1).").arg(QString::fromStdString(applicationVersion()));
    const QString failed = QStringLiteral("Could not check for updates. Please try again later.");
    // A running version equal to or above the published one gives the same success message. An
    // unusable marker and a missing page share one error message.
    const Case cases[] = {{"/same", latest, MessageBar::Kind::success},
                          {"/older", latest, MessageBar::Kind::success},
                          {"/broken", failed, MessageBar::Kind::error},
                          {"/gone", failed, MessageBar::Kind::error}};
    for (const auto& c : cases) {
        live.updateCheckUrl = server.url(c.path);
        click(check);
        // The answer arrives through the event loop. Without this wait the bar read next could
        // still be the one from the row before.
        QTRY_VERIFY(!check->isChecking());
        auto* bar = MessageBar::current(page);
        ASSERT_NE(bar, nullptr) << c.path;
        EXPECT_EQ(bar->text(), c.message) << c.path;
        EXPECT_EQ(bar->kind(), c.kind) << c.path;
        EXPECT_EQ(check->text(), QStringLiteral("Check version now"));
    }
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_up_to_date")).isEmpty());

    // With no address set nothing goes out, and the bar says what to set and where.
    live.updateCheckUrl = "  ";
    // The address was set to two spaces, which counts as none. The result is a warning, to tell a
    // missing setting from a check that failed.
    click(check);
    QTRY_VERIFY(!check->isChecking());
    auto* unset = MessageBar::current(page);
    ASSERT_NE(unset, nullptr);
    EXPECT_EQ(unset->text(), QStringLiteral("No downloads page address is set. Enter it in Settings, under \"Downloads "
                                            "page address\", to check for updates."));
    EXPECT_EQ(unset->kind(), MessageBar::Kind::warning);
    EXPECT_FALSE(saveScreenshot(page, kAppSettingsSuite, QStringLiteral("settings_page_no_update_address")).isEmpty());

    live.updateCheckUrl = server.url("/newer");
    click(check);
    QWidget* dialog = waitForTopLevel(QStringLiteral("appUpdateAvailableDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update available"));
    const QString text = dialog->findChild<QLabel*>(QStringLiteral("appUpdateText"))->text();
    EXPECT_TRUE(text.contains(QStringLiteral("A newer version of Fernhollow is available.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Your version: ") + QString::fromStdString(applicationVersion())));
    EXPECT_TRUE(text.contains(QStringLiteral("Latest version: 999.1.0")));
    EXPECT_TRUE(check->isChecking());  // the check lasts until the dialog closes
    EXPECT_FALSE(saveScreenshot(dialog, kAppSettingsSuite, QStringLiteral("update_available_dialog")).isEmpty());
    click(dialog->findChild<QPushButton*>(QStringLiteral("appUpdateOpenDownloads")));
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("appUpdateAvailableDialog")) == nullptr);
    // The address opened is the same one that was checked. The list holds just this entry, so the
    // earlier checks opened nothing.
    EXPECT_EQ(opened, std::vector<std::string>{server.url("/newer")});
    // The next click on the button needs the check to be over, and that happens only after the
    // dialog has closed.
    QTRY_VERIFY(!check->isChecking());

    // Later closes without opening anything.
    click(check);
    dialog = waitForTopLevel(QStringLiteral("appUpdateAvailableDialog"));
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QPushButton*>(QStringLiteral("appUpdateLater")));
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("appUpdateAvailableDialog")) == nullptr);
    // Still the single entry from the first dialog.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(AppSettingsWindowTest, TheStartUpCheckOffersANewerVersionOnlyWhenTheSwitchIsOn) {
    AppSettings settings;
    // Only the address is set, because the start-up check is on by default.
    settings.updateCheckUrl = server.url("/newer");
    writeSettings(settings);
    startAtStartScreen();
    QWidget* dialog = waitForTopLevel(QStringLiteral("appUpdateAvailableDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("appUpdateText"))->text().contains(QStringLiteral("999.1.0")));
    click(dialog->findChild<QPushButton*>(QStringLiteral("appUpdateLater")));
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("appUpdateAvailableDialog")) == nullptr);

    // Switched off, the page is never asked: the one request of the run above stays the last one.
    settings.checkForUpdatesOnStartup = false;
    // The address differs from the first run so that the server's last target tells the two runs
    // apart: a start-up check would leave "/same" there before the button is clicked.
    settings.updateCheckUrl = server.url("/same");
    writeSettings(settings);
    restartWindow();
    QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().startScreen()));
    // A manual check afterwards is the first request to "/same".
    click(footer("footerAbout"));
    QWidget* about = waitForTopLevel(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    // This has to be read before the click below, which itself sends a request to "/same".
    EXPECT_EQ(server.lastTarget(), "/newer");
    click(about->findChild<QPushButton*>(QStringLiteral("checkVersionNowButton")));
    // Polled, because the request reaches the server only after the click has returned. It also
    // shows that the address was usable, so the quiet start was due to the switch.
    QTRY_COMPARE(server.lastTarget(), std::string("/same"));
}

TEST_F(AppSettingsWindowTest, AboutShowsTheRunningVersionFromTheFooterAndTheHelpMenu) {
    startAtStartScreen();
    ASSERT_TRUE(footer("footerAbout")->isEnabled());
    click(footer("footerAbout"));
    QWidget* about = waitForTopLevel(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutProductName"))->text(), QStringLiteral("Fernhollow"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
              QStringLiteral("Version ") + QString::fromStdString(applicationVersion()));
    auto* contact = about->findChild<QLabel*>(QStringLiteral("aboutContact"));
    EXPECT_TRUE(contact->text().contains(QStringLiteral("mailto:") + QString::fromLatin1(kSupportEmailAddress)));
    // Emitting the signal runs the link's handler without having to know where the link lies
    // inside the label. The fixture's opener records the address.
    emit contact->linkActivated(QStringLiteral("mailto:") + QString::fromLatin1(kSupportEmailAddress));
    EXPECT_EQ(opened, std::vector<std::string>{std::string("mailto:") + kSupportEmailAddress});
    EXPECT_FALSE(saveScreenshot(about, kAppSettingsSuite, QStringLiteral("about_dialog")).isEmpty());
    click(about->findChild<QPushButton*>(QStringLiteral("aboutClose")));
    QTRY_VERIFY(visibleTopLevel(QStringLiteral("aboutDialog")) == nullptr);

    restartWindow(project());
    QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().mainPage()));
    QMenu* help = app->window().mainPage()->menuBarView()->menuBar()->findChild<QMenu*>(QStringLiteral("menu_help"));
    ASSERT_NE(help, nullptr);
    // Both entries must be in the Help menu and enabled; only About is triggered here, while the
    // licences have a test of their own.
    for (ShellCommand command : {ShellCommand::about, ShellCommand::openSourceLicenses}) {
        QAction* entry = app->window().actions().action(command);
        EXPECT_TRUE(help->actions().contains(entry));
        EXPECT_TRUE(entry->isEnabled());
    }
    app->window().actions().action(ShellCommand::about)->trigger();
    EXPECT_NE(waitForTopLevel(QStringLiteral("aboutDialog")), nullptr);
}

// Checks the list of names first, then the text behind each card, and last how a card opens and
// scrolls.
TEST_F(AppSettingsWindowTest, TheNoticesListEveryLinkedLibraryWithItsLicenceText) {
    startWindow(project());
    QTRY_COMPARE(app->window().rootStack()->currentWidget(), static_cast<QWidget*>(app->window().mainPage()));
    app->window().actions().action(ShellCommand::openSourceLicenses)->trigger();
    QWidget* dialog = waitForTopLevel(QStringLiteral("openSourceLicensesDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open Source Licenses"));
    EXPECT_FALSE(saveScreenshot(dialog, kAppSettingsSuite, QStringLiteral("licenses_collapsed")).isEmpty());

    const auto cards = dialog->findChildren<LicenseCard*>();
    QStringList names;
    for (auto* card : cards) names << card->property("licenseName").toString();
    // Stops the test if there are no cards, since first() must not be called on an empty list.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("DuckDB"));
    // Checks only that these names are present, so further libraries may be listed without
    // breaking the test.
    for (const char* library : {"Qt", "libcurl", "libsodium", "PCRE2", "JSON for Modern C++ (nlohmann/json)", "libzip",
                                "Expat", "libxlsxwriter", "OpenSSL", "zlib", "DejaVu fonts", "Material Icons font"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(library))) << library;
    // The texts are the packages' own licence files, not a summary.
    const auto textOf = [&](const QString& name) {
        // An unknown name gives an empty string, so the checks for a phrase below fail instead of
        // crashing.
        for (auto* card : cards)
            if (card->property("licenseName").toString() == name) return card->textBox()->toPlainText();
        return QString();
    };
    EXPECT_TRUE(textOf(QStringLiteral("DuckDB")).contains(QStringLiteral("Permission is hereby granted, free of charge")));
    EXPECT_TRUE(textOf(QStringLiteral("Qt")).contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(textOf(QStringLiteral("zlib")).contains(QStringLiteral("Jean-loup Gailly")));
    EXPECT_TRUE(textOf(QStringLiteral("OpenSSL")).contains(QStringLiteral("Apache License")));
    for (auto* card : cards) {
        EXPECT_FALSE(card->isExpanded());
        // A lower limit of 200 characters catches an empty text or a bare licence name on any
        // card, including those whose wording is not checked above.
        EXPECT_GT(card->textBox()->toPlainText().size(), 200) << card->property("licenseName").toString().toStdString();
    }

    // A click on the header opens the card; the long text scrolls inside its box.
    LicenseCard* qt = nullptr;
    for (auto* card : cards)
        if (card->property("licenseName").toString() == QStringLiteral("Qt")) qt = card;
    ASSERT_NE(qt, nullptr);
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("licensesScroll"));
    // The card may lie below the visible part of the list, and click() aims at the centre of the
    // header, so it is scrolled into view first.
    scroll->ensureWidgetVisible(qt);
    click(qt->header());
    EXPECT_TRUE(qt->isExpanded());
    // Lets the layout take in the opened card before its text box is scrolled to and measured.
    QCoreApplication::processEvents();
    scroll->ensureWidgetVisible(qt->textBox());
    // The box is limited to 220 pixels in height. A scroll range above 0 then proves that the text
    // is longer than the box, and the outer list has a range of its own.
    EXPECT_LE(qt->textBox()->height(), 220);
    EXPECT_GT(qt->textBox()->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(saveScreenshot(dialog, kAppSettingsSuite, QStringLiteral("licenses_qt_open")).isEmpty());
    // The same header closes the card again.
    click(qt->header());
    EXPECT_FALSE(qt->isExpanded());
}

}  // namespace
}  // namespace fernhollow::ui
