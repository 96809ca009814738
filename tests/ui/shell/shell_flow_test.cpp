// The window's main road: start screen, project creation, the recent list, write-ahead-log
// recovery, themes, and closing with unsaved work. Real widgets, offscreen, the process gateway.
#include <filesystem>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/secrets/secrets_repository.h"
#include "core/shell/main_page_state.h"
#include "core/utils/data_protection.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/closing_cleanup_dialog.h"
#include "ui/dialogs/project_creation_dialog.h"
#include "ui/dialogs/wal_recovery_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/startup_progress_dialog.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::saveScreenshot;
using testing::writeFile;

// The one database manager of the process. The tests, the window and the controller all work
// through this same object, so a project opened or closed on either side is seen by the other, and
// its state outlives a single test unless TearDown closes it.
DuckDbManager& gateway() { return DuckDbManager::instance(); }

// Reads one value as text: first column of the first row, with further rows and columns ignored.
// An empty result gives "<no row>", so front() is never called on an empty list and a failed
// comparison says why.
std::string scalar(const std::string& sql) {
    const auto rows = gateway().query(sql);
    return rows.empty() ? "<no row>" : dbValueText(rows.front().value(0));
}

// Waits up to ten seconds for a visible T below the parent, with an object name to narrow the
// search or null to accept any T. A miss is recorded with EXPECT, since gtest's ASSERT macros work
// only in functions returning void; the caller then gets null.
template <class T>
T* waitForChild(QWidget* parent, const char* name = nullptr) {
    T* found = nullptr;
    const auto look = [&] {
        for (auto* child : parent->findChildren<T*>()) {
            // Hidden children are skipped, because a dismissed dialog can still hang below its
            // parent. With several matches the last one found wins, as the loop does not stop at
            // the first.
            if (child->isVisible() && (!name || child->objectName() == QLatin1String(name))) found = child;
        }
        return found != nullptr;
    };
    // The wait's own result can be dropped: found is set exactly when look succeeded, and the
    // check below reports the timeout.
    static_cast<void>(fernhollow::testing::waitForEvent(look, 10000));
    EXPECT_NE(found, nullptr) << "no visible " << (name ? name : "child");
    return found;
}

class ShellFlowTest : public ::testing::Test {
protected:
    // Default settings are saved first, so a theme or sidebar width stored by an earlier test does
    // not carry over. The controller works on the window by reference and is therefore built after
    // it.
    void SetUp() override {
        AppSettings settings;  // light theme, nothing else
        settings.save();
        window = std::make_unique<MainWindow>(gateway());
        window->resize(1200, 760);
        controller = std::make_unique<ShellController>(*window, std::nullopt);
        // The same two folders go into each addRecentProject call in these tests. Both lie in the
        // temporary directory, so the start screen lists only what the test itself added.
        controller->setRecentFolders({dir / "support", dir / "documents"});
        // A full minute, well above the ten seconds the tests wait for a close, so the forced
        // close stays out of their way.
        controller->setForceCloseAfterMs(60000);
    }
    // The controller goes before the window it refers to. The gateway and the theme are
    // process-wide and survive the fixture, so both are put back by hand; the project is closed
    // while its temporary directory still exists.
    void TearDown() override {
        controller.reset();
        window.reset();
        gateway().closeProject(true);
        Theme::instance().apply(ThemeKind::light);
    }

    // Shows the window and waits until the start screen is up and its recent list has loaded;
    // before that a row may not be there to click. Projects meant to appear in the list must be
    // added before this call, or the screen presented again as openProject does. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void startAtStartScreen() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        controller->start();
        QTRY_COMPARE(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()));
        QTRY_VERIFY(!window->startScreen()->isLoadingRecents());
    }

    // Clicks the middle of the widget, in the widget's own coordinates. A null widget is recorded
    // as a failure and nothing is clicked, so lookups can be passed in unchecked.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Finds by object name at any depth and whether visible or not; null when there is no such
    // widget.
    QWidget* child(const char* name) { return window->findChild<QWidget*>(QLatin1String(name)); }

    // A checkpointed table, then later work whose log is damaged.
    std::string damagedProject() {
        const std::string path = (dir / "Damaged.qxj").string();
        gateway().ensureOpen(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(gateway());
        gateway().execute("CREATE TABLE kept AS SELECT range AS id FROM range(100)");
        // Moves the schema and the table kept into the database file itself, so they no longer
        // depend on the log that is damaged below.
        gateway().execute("CHECKPOINT");
        // Without these settings closing the project, or a growing log, could fold the table later
        // into the database file and leave no log to damage.
        gateway().execute("PRAGMA disable_checkpoint_on_shutdown; SET checkpoint_threshold = '10GB'");
        gateway().execute("CREATE TABLE later AS SELECT range AS x FROM range(1000)");
        // The project has to be closed before its log is rewritten from outside, otherwise the
        // database would still be using the file.
        gateway().closeProject(true);
        std::string wal = readFile(path + ".wal");
        // The first 100 bytes stay as written and everything after them is overwritten, so the log
        // keeps its length and its beginning but not its content. This needs a log longer than 100
        // bytes.
        std::fill(wal.begin() + 100, wal.end(), '\x5a');
        writeFile(path + ".wal", wal);
        return path;
    }

    // Triggers the action directly instead of opening a menu. The close may still be asking or
    // working when this returns, so callers wait for the dialog or the start screen.
    void closeProjectThroughTheMenu() {
        window->actions().action(ShellCommand::closeProject)->trigger();
    }

    // Declared first, so it is created before the window and controller and destroyed after them.
    testing::TempDir dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ShellController> controller;
};

// Walks the full circle: create a project, close it, find it in the recent list and open it from
// there.
TEST_F(ShellFlowTest, CreateAProjectThenOpenItAgainFromTheRecentList) {
    startAtStartScreen();
    EXPECT_FALSE(child("recentArea")->isVisible());  // no recent projects yet
    EXPECT_FALSE(child("aclSection")->isVisible());  // ACL compatibility is off
    saveScreenshot(window.get(), "shell", "start_screen_empty");

    click(child("tileNewProject"));
    auto* dialog = waitForChild<ProjectCreationDialog>(window.get());
    auto* create = dialog->findChild<QPushButton*>("createButton");
    EXPECT_FALSE(create->isEnabled());
    // The blanks around the name are deliberate: the file, the message and the recent entry are
    // all expected as "Ledger 2024", without them.
    QTest::keyClicks(dialog->findChild<QLineEdit*>("projectNameEdit"), "  Ledger 2024 ");
    EXPECT_FALSE(create->isEnabled());  // no folder yet
    // Replaces the folder picker with a fixed answer, so that clicking Browse needs no second
    // dialog that the test would have to operate.
    dialog->setFolderChooser([this] { return QString::fromStdString(dir.path().string()); });
    click(dialog->findChild<QPushButton*>("browseButton"));
    EXPECT_TRUE(create->isEnabled());
    saveScreenshot(dialog, "shell", "project_creation_dialog");
    click(create);

    const std::string path = (dir / "Ledger 2024.qxj").string();
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().projectDbPath() == path, 10000);
    EXPECT_EQ(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->mainPage()));
    EXPECT_TRUE(fs::exists(path));
    // Counts only the three named tables, so "3" means each of them was created, whatever else the
    // schema holds.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'qxj_meta' AND "
                     "table_name IN ('sql_scripts', 'flows', 'command_log')"),
              "3");
    auto* bar = MessageBar::current(window.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Fernhollow project created: Ledger 2024"));
    saveScreenshot(window.get(), "shell", "main_page_new_project");

    closeProjectThroughTheMenu();
    QTRY_COMPARE_WITH_TIMEOUT(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()), 10000);
    QTRY_VERIFY(!window->startScreen()->isLoadingRecents());
    // Both sides must let go: the gateway has no open project and the page state holds no path.
    EXPECT_FALSE(gateway().isOpen());
    EXPECT_FALSE(window->pageState().projectDbPath());
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(window->startScreen()->recents().size(), 1u);
    EXPECT_EQ(window->startScreen()->recents()[0].displayName, "Ledger 2024");
    saveScreenshot(window.get(), "shell", "start_screen_recent");

    click(child("recentRow_0"));
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().projectDbPath() == path, 10000);
    EXPECT_TRUE(gateway().isOpen());
}

// Goes through the recovery dialog twice, first declining and then accepting, to show that
// declining changes nothing and the same project can still be recovered afterwards.
TEST_F(ShellFlowTest, DamagedLogGoesThroughTheRecoveryDialogAndKeepsTheCheckpoint) {
    const std::string path = damagedProject();
    RecentFernhollowProjectsManager::addRecentProject(path, "Damaged", {dir / "support", dir / "documents"});
    startAtStartScreen();

    // Declining leaves the log as it was and the start screen on view.
    const std::string damagedLog = readFile(path + ".wal");
    click(child("recentRow_0"));
    auto* dialog = waitForChild<WalRecoveryDialog>(window.get());
    saveScreenshot(dialog, "shell", "wal_recovery_dialog");
    click(dialog->findChild<QPushButton*>("cancelButton"));
    QTRY_VERIFY(!dialog->isVisible());
    // Compared byte for byte: merely offering the recovery must not touch the log.
    EXPECT_EQ(readFile(path + ".wal"), damagedLog);
    EXPECT_EQ(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()));

    click(child("recentRow_0"));
    dialog = waitForChild<WalRecoveryDialog>(window.get());
    click(dialog->findChild<QPushButton*>("recoverButton"));
    QTRY_VERIFY_WITH_TIMEOUT(window->pageState().projectDbPath() == path, 10000);
    // Recovery gives up the log and with it the table later. The 100 rows of kept were
    // checkpointed, so they are still there.
    EXPECT_FALSE(fs::exists(path + ".wal"));
    EXPECT_EQ(scalar("SELECT count(*) FROM kept"), "100");
}

// Stores one secret encrypted for this user and one encrypted with another folder's encryption,
// then checks that opening the project flags just the second.
TEST_F(ShellFlowTest, OpeningAProjectMarksTheSecretsThisUserCannotReadAndSaysSo) {
    const std::string path = (dir / "Shared.qxj").string();
    gateway().ensureOpen(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(gateway());
    SecretsRepository(DpapiSecretEncryption::instance())
        .addSecret(gateway(), "mine", QxjSecretType::password, "readable", {}, {});
    // A second temporary folder gives the encryption different key material, which stands for
    // another user. The row is inserted with plain SQL because the repository above encrypts with
    // this user's instance.
    testing::TempDir otherUser;
    gateway().execute("INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) VALUES "
                      "('sec_x', 'theirs', 'Password', '" +
                      DpapiSecretEncryption(otherUser.path()).encryptSecret("x") + "')");
    gateway().closeProject();
    RecentFernhollowProjectsManager::addRecentProject(path, "Shared", {dir / "support", dir / "documents"});
    startAtStartScreen();

    click(child("recentRow_0"));
    // The bar may be absent or still show another message at first, so the wait looks for the
    // start of the expected text and the full text is compared afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(MessageBar::current(window.get()) &&
                                 MessageBar::current(window.get())->text().startsWith(QStringLiteral("One secret")),
                             10000);
    EXPECT_EQ(MessageBar::current(window.get())->text(),
              QString::fromStdString(SecretsImportValidator::reentryMessage(1)));
    EXPECT_EQ(window->pageState().projectDbPath(), path);
    // The flags are read from the database, so the mark must be stored and not just shown. ORDER
    // BY inside the aggregate fixes the order of the two names in the expected string.
    EXPECT_EQ(scalar("SELECT string_agg(secret_name || '=' || requires_reentry::VARCHAR, ',' ORDER BY secret_name) "
                     "FROM qxj_meta.secrets"),
              "mine=false,theirs=true");
    saveScreenshot(window.get(), "shell", "main_page_secrets_need_reentry");
}

// Once the start-up dialog has gone, the window's own shortcuts work again without a click.
TEST_F(ShellFlowTest, CtrlQOnTheWelcomeViewAsksToExit) {
    startAtStartScreen();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<StartupProgressDialog*>() == nullptr, 5000);
    // Qt delivers a window's shortcut only while that window is active, so the key is sent after
    // activation has come back from the start-up dialog.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window.get(), 5000);
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    auto* exitDialog = waitForChild<ChoiceDialog>(window.get(), "exitApplicationDialog");
    ASSERT_NE(exitDialog, nullptr);
    exitDialog->close();
}

TEST_F(ShellFlowTest, MissingRecentProjectShowsTheNotFoundDialog) {
    const auto path = dir / "Gone.qxj";
    // The file exists while the recent list loads and is removed only afterwards, so the row is
    // there to click but its project is gone.
    writeFile(path, "");
    RecentFernhollowProjectsManager::addRecentProject(path.string(), "Gone", {dir / "support", dir / "documents"});
    startAtStartScreen();
    fs::remove(path);
    click(child("recentRow_0"));
    auto* error = waitForChild<ChoiceDialog>(window.get(), "errorDialog");
    EXPECT_NE(error->findChild<QLabel*>("dialogText")->text().indexOf(QString::fromStdString(path.string())), -1);
    click(error->findChild<QPushButton*>("okButton"));
    // Acknowledging the error also drops the dead entry from the list.
    QTRY_VERIFY(window->startScreen()->recents().empty());
}

TEST_F(ShellFlowTest, ThemesFollowTheSetting) {
    startAtStartScreen();
    window->pageState().setViewMode(UiViewMode::Blank);
    // Brings up the main page without opening a database. The project path set below names a file
    // that is never created; it only gives the page something to show.
    controller->rootState().choose(AppMode::Fernhollow, std::nullopt);
    window->showMainPage();
    window->pageState().setProject((dir / "Themes.qxj").string());
    struct Case {
        const char* setting;
        ThemeKind kind;
    };
    // Light comes last because it is also the starting theme: coming from calm, it has to be a
    // real change.
    for (const auto& c : {Case{"dark", ThemeKind::dark}, Case{"calm", ThemeKind::calm}, Case{"light", ThemeKind::light}}) {
        // Loads the stored settings and alters one field, so the others survive the save.
        AppSettings settings = AppSettings::load();
        settings.themeMode = c.setting;
        ASSERT_TRUE(settings.save());
        controller->reloadSettings();
        EXPECT_EQ(Theme::instance().kind(), c.kind) << c.setting;
        // Checks the page's own palette as well, since the theme object could change without the
        // widgets following.
        EXPECT_EQ(window->mainPage()->palette().color(QPalette::Window), Theme::color(c.kind, ColorRole::background));
        saveScreenshot(window.get(), "shell", QStringLiteral("main_page_theme_") + c.setting);
    }
}

TEST_F(ShellFlowTest, SidebarWidthComesFromTheSettingWithinItsLimitsAndIsStoredWhenTheDragEnds) {
    startAtStartScreen();
    controller->rootState().choose(AppMode::Fernhollow, std::nullopt);
    window->showMainPage();
    QSplitter* splitter = window->mainPage()->splitter();
    struct Case {
        double stored;
        int shown;
    };
    // A stored 100 is raised to 180 and 900 is cut to 540, while 260 lies within the limits and is
    // kept. The 260 case must stay last, as the drag below starts from that width and expects it
    // still to be stored.
    for (const auto& c : {Case{100, 180}, Case{900, 540}, Case{260, 260}}) {
        AppSettings settings = AppSettings::load();
        settings.sidebarWidth = c.stored;
        ASSERT_TRUE(settings.save());
        controller->reloadSettings();
        QTRY_COMPARE(splitter->sizes().at(0), c.shown);
    }

    // Handle 1 sits between the first and second widgets; in Qt, handle 0 is always hidden.
    QWidget* handle = splitter->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // Moves in small steps like a real drag and goes further than the 280 pixels from 260 to 540,
    // so the limit is what stops it.
    for (int dx = 20; dx <= 400; dx += 20) QTest::mouseMove(handle, start + QPoint(dx, 0));
    QTRY_COMPARE(splitter->sizes().at(0), 540);  // stopped at the limit
    EXPECT_EQ(AppSettings::load().sidebarWidth, 260.0) << "stored only when the drag ends";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(400, 0));
    // Releasing the button writes the width actually shown, 540, and not the distance the mouse
    // travelled.
    QTRY_COMPARE(AppSettings::load().sidebarWidth, 540.0);
    saveScreenshot(window.get(), "shell", "main_page_wide_sidebar");
}

class ClosingTest : public ShellFlowTest {
protected:
    void openProject() {
        startAtStartScreen();
        const std::string path = (dir / "Closing.qxj").string();
        gateway().ensureOpen(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(gateway());
        // Closed again so that the click on the recent row does a real open through the window.
        gateway().closeProject();
        RecentFernhollowProjectsManager::addRecentProject(path, "Closing", {dir / "support", dir / "documents"});
        // The start screen loaded its list before this project was added, so it is presented again
        // and the new load awaited.
        window->startScreen()->present(AppSettings{}, {dir / "support", dir / "documents"});
        QTRY_VERIFY(!window->startScreen()->isLoadingRecents());
        click(child("recentRow_0"));
        QTRY_VERIFY_WITH_TIMEOUT(window->pageState().projectDbPath() == path, 10000);
        // The savers of the canvas and the script editor, standing in: they write to the project.
        controller->setSaveHandler(SaveTarget::flow, [this](auto done) {
            window->databaseWorker().post(
                [](DuckDbManager& db) {
                    db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('1', 'Vendors', '{}')");
                },
                window.get(), [this, done] {
                    window->pageState().setSaved(true);
                    done(std::nullopt);
                });
        });
        controller->setSaveHandler(SaveTarget::script, [this](auto done) {
            // Read at each save, so a test can let one attempt fail and the next succeed. On
            // failure nothing is posted and the page stays unsaved.
            if (failScriptSave) return done(std::string("disk full"));
            window->databaseWorker().post(
                [](DuckDbManager& db) {
                    db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('7', 'Totals', 'SELECT 1')");
                },
                window.get(), [this, done] {
                    window->pageState().setSaved(true);
                    done(std::nullopt);
                });
        });
    }

    // The view decides which saver is expected to run: ViewFlow leads to the flow handler,
    // ViewCode to the script handler. The code view is also given a current script.
    void makeDirty(UiViewMode view) {
        auto& page = window->pageState();
        page.setViewMode(view);
        if (view == UiViewMode::ViewCode) page.setCurrentSqlScript(MainPageState::SqlScriptRef{"7", "Totals"});
        page.setSaved(false);
    }

    // Opens the project just to read one value and closes it again, so call it only once the
    // window has let go of the project.
    std::string countIn(const std::string& path, const std::string& sql) {
        gateway().ensureOpen(path);
        const auto value = scalar(sql);
        gateway().closeProject();
        return value;
    }

    bool failScriptSave = false;
};

TEST_F(ClosingTest, CloseWithADirtyFlowSavesTheFlow) {
    openProject();
    // Copied now, because closing the project clears the path in the page state.
    const auto path = *window->pageState().projectDbPath();
    makeDirty(UiViewMode::ViewFlow);
    closeProjectThroughTheMenu();
    auto* question = waitForChild<ChoiceDialog>(window.get(), "saveChangesDialog");
    saveScreenshot(question, "shell", "save_changes_dialog");
    click(question->findChild<QPushButton*>("saveButton"));
    QTRY_COMPARE_WITH_TIMEOUT(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()), 10000);
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.flows"), "1");
    // The untouched table shows that only the saver belonging to the current view ran.
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.sql_scripts"), "0");
}

// The counterpart for the code view: one script row and no flow row after saving.
TEST_F(ClosingTest, CloseWithADirtyScriptSavesTheScriptOrDiscards) {
    openProject();
    const auto path = *window->pageState().projectDbPath();
    makeDirty(UiViewMode::ViewCode);
    closeProjectThroughTheMenu();
    click(waitForChild<ChoiceDialog>(window.get(), "saveChangesDialog")->findChild<QPushButton*>("saveButton"));
    QTRY_COMPARE_WITH_TIMEOUT(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()), 10000);
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.sql_scripts"), "1");
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.flows"), "0");
}

TEST_F(ClosingTest, DiscardClosesWithoutSaving) {
    openProject();
    const auto path = *window->pageState().projectDbPath();
    makeDirty(UiViewMode::ViewFlow);
    closeProjectThroughTheMenu();
    click(waitForChild<ChoiceDialog>(window.get(), "saveChangesDialog")->findChild<QPushButton*>("discardButton"));
    QTRY_COMPARE_WITH_TIMEOUT(window->rootStack()->currentWidget(), static_cast<QWidget*>(window->startScreen()), 10000);
    // Zero rows means the flow handler was never run to completion, although the page was unsaved.
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.flows"), "0");
}

// A failed save must stop the exit: the question is shown again with the error, and a second
// attempt on it succeeds.
TEST_F(ClosingTest, SaveAndExitStaysOpenWithTheErrorWhenTheSaveFails) {
    openProject();
    const auto path = *window->pageState().projectDbPath();
    makeDirty(UiViewMode::ViewCode);
    failScriptSave = true;
    QSignalSpy exiting(controller.get(), &ShellController::applicationExiting);
    window->actions().action(ShellCommand::exitApplication)->trigger();
    auto* exitDialog = waitForChild<ChoiceDialog>(window.get(), "exitApplicationDialog");
    saveScreenshot(exitDialog, "shell", "exit_dialog");
    click(exitDialog->findChild<QPushButton*>("saveExitButton"));
    ChoiceDialog* again = nullptr;
    // Waits for the dialog together with its error text, since the dialog found first may not show
    // the error yet.
    QTRY_VERIFY((again = waitForChild<ChoiceDialog>(window.get(), "exitApplicationDialog")) &&
                !again->errorText().isEmpty());
    EXPECT_EQ(again->errorText(), QStringLiteral("Error saving workflow: disk full"));
    saveScreenshot(again, "shell", "exit_dialog_save_failed");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(exiting.count(), 0);

    // The handler reads this flag on its next call, so the same button now takes the successful
    // path.
    failScriptSave = false;
    click(again->findChild<QPushButton*>("saveExitButton"));
    QTRY_COMPARE_WITH_TIMEOUT(exiting.count(), 1, 10000);
    QTRY_VERIFY(!window->isVisible());
    EXPECT_FALSE(gateway().isOpen());
    // Exactly one row: the failed attempt wrote nothing and the second wrote once.
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.sql_scripts"), "1");
}

// With nothing unsaved Exit asks its one question all the same; Save & Exit then saves nothing and
// exits.
TEST_F(ClosingTest, ExitAsksTheSameQuestionWithNothingUnsavedAndSaveAndExitExits) {
    openProject();
    const auto path = *window->pageState().projectDbPath();
    ASSERT_TRUE(window->pageState().isSaved());
    QSignalSpy exiting(controller.get(), &ShellController::applicationExiting);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window.get(), 5000);
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    auto* exitDialog = waitForChild<ChoiceDialog>(window.get(), "exitApplicationDialog");
    ASSERT_NE(exitDialog, nullptr);
    EXPECT_EQ(exitDialog->windowTitle(), QStringLiteral("Exit Application"));
    EXPECT_EQ(exitDialog->findChild<QLabel*>("dialogText")->text(), QStringLiteral("Do you want to save your changes before exiting?"));
    QStringList buttons;
    // Collects the labels in the order of these object names, not in their order on screen. A
    // missing button leaves the list shorter, so the comparison fails.
    for (const char* name : {"cancelButton", "exitButton", "saveExitButton"})
        if (auto* button = exitDialog->findChild<QPushButton*>(name))
            buttons << button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));  // "&&" shows as "&"
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Exit", "Save & Exit"}));
    saveScreenshot(exitDialog, "shell", "exit_dialog_nothing_unsaved");
    click(exitDialog->findChild<QPushButton*>("saveExitButton"));
    QTRY_COMPARE_WITH_TIMEOUT(exiting.count(), 1, 10000);
    QTRY_VERIFY(!window->isVisible());
    // Both tables are empty, so neither saver was called for a page that was already saved.
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.flows"), "0");
    EXPECT_EQ(countIn(path, "SELECT count(*) FROM qxj_meta.sql_scripts"), "0");
}

// Drives the cleanup dialog on its own, with the error handed in directly, to check that the
// message appears and Continue is passed on.
TEST_F(ClosingTest, ACleanupErrorIsShownAndTheCloseGoesOn) {
    openProject();
    auto* dialog = new ClosingCleanupDialog(60000, window.get());
    // open() returns at once, unlike exec(), so the test can go on and report the failure itself.
    dialog->open();
    QSignalSpy goOn(dialog, &ClosingCleanupDialog::continueRequested);
    dialog->cleanupFailed(QStringLiteral("Catalog Error: boom"));
    saveScreenshot(dialog, "shell", "closing_cleanup_error");
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Error during project cleanup: Catalog Error: boom"));
    click(dialog->findChild<QPushButton*>("continueButton"));
    EXPECT_EQ(goOn.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    // Deleted here while the window still lives; a destroyed child is removed from its parent, so
    // the window does not delete it a second time.
    delete dialog;
}

}  // namespace
}  // namespace fernhollow::ui
