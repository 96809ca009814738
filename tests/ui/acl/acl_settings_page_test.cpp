// The ACL settings screen: the program path chosen, checked, saved and reloaded; detection of a
// fake installation; the master switch; the screen opened from Tools and the window's hook.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "support/gtest_qtry.h"

#include "core/acl/acl_registry_detector.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/models/app_settings.h"
#include "core/shell/shell_command.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/settings/acl_settings_page.h"
#include "ui/editors/switch_row.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"

#include <QCheckBox>

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
// Drives the settings page through its widgets: tests find children by object name, click or edit
// them, then compare labels, form state, the settings in memory and what AppSettings::load reads
// back. The fixture opens a page without a parent over its own AppSettings, after swapping the
// service functions a test needs to control. The switch changes that object at once, while a path
// edit stays in the form until Save. Detection and the page's deletion finish through the event
// loop, so they are awaited. The last test works through a main window and its shell instead of
// the fixture.
const QString kAclSettingsPageSuite = QStringLiteral("acl_settings");

// Writes a small shell script and replaces its permissions: read, write and execute for the owner,
// or read and write alone when `executable` is false. The second form has the right name and
// exists, so the missing execute bit is its one difference from a good program.
std::string fakeProgram(const fs::path& folder, bool executable = true, const std::string& name = "aclwin.exe") {
    fs::create_directories(folder);
    const auto path = folder / name;
    testing::writeFile(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path.string();
}

// FERNHOLLOW_ACL_INSTALLATION for one test.
class InstallationVariable {
public:
    // Has to be built before the page opens, because a page without a stored path starts its
    // search on opening. The destructor also runs when an ASSERT leaves the test early, so the
    // value does not reach the next test.
    explicit InstallationVariable(const std::string& value) {
        setenv(AclInstallationEnvironment::kConfiguredPathVariable, value.c_str(), 1);
    }
    ~InstallationVariable() { unsetenv(AclInstallationEnvironment::kConfiguredPathVariable); }
};

class AclSettingsPageTest : public ::testing::Test {
protected:
    // Opens the screen over `settings` with the standard services, the file dialog replaced.
    ui::AclSettingsPage* open(ui::AclSettingsSection::Services services = ui::AclSettingsSection::Services::standard()) {
        // The lambda reads `chosen` when the button is clicked, not when the page opens, so a test
        // can pick several files in turn by assigning `chosen` before each click.
        services.choose = [this](QWidget*) { return QString::fromStdString(chosen); };
        // The callback counts accepted saves. `services` is moved in here, so a replacement has to
        // be made before this call.
        page = ui::AclSettingsPage::open(nullptr, settings, [this] { ++acceptedCount; }, std::move(services));
        page->resize(760, 720);
        return page;
    }
    ui::AclSettingsSection* section() { return page->section(); }
    template <class W>
    W* child(const char* name) {
        // Gives null when no child has both this name and this type, so the names used in the
        // tests must match the object names the page sets.
        return page->findChild<W*>(QString::fromLatin1(name));
    }
    // The dialogs the section opens, as it opens them.
    void watchDialogs() {
        // Needs an open page, since section() goes through `page`. Dialogs opened before this call
        // are not recorded.
        QObject::connect(section(), &ui::AclSettingsSection::dialogOpened, [this](QDialog* d) { dialog = d; });
    }

    TempDir dir;
    // The page works on this object itself: flipping the master switch changes it, and a test can
    // see whether a value got here before Save.
    AppSettings settings;
    std::string chosen;
    int acceptedCount = 0;
    // A QPointer turns null when the widget is deleted, which is how a test sees that the page is
    // gone.
    QPointer<ui::AclSettingsPage> page;
    QPointer<QDialog> dialog;
};

TEST_F(AclSettingsPageTest, AChosenProgramIsCheckedSavedAndReadBack) {
    settings.aclAnalyticsEnabled = true;
    settings.aclExecutablePath = std::string("/old/place/aclwin.exe");
    open();
    // The stored path is checked on opening, so the message is there before anything is clicked or
    // typed.
    EXPECT_EQ(child<QLabel>("aclPathError")->text(), QStringLiteral("File does not exist"));

    // A file of the right name that cannot be run is refused.
    chosen = fakeProgram(dir / "locked", false);
    QTest::mouseClick(child<QPushButton>("aclBrowse"), Qt::LeftButton);
    // A refused file still goes into the field, so the user sees which path the message is about.
    EXPECT_EQ(child<QLineEdit>("aclExecutablePath")->text(), QString::fromStdString(chosen));
    EXPECT_FALSE(section()->form().isPathValid());
    EXPECT_EQ(child<QLabel>("aclPathError")->text(), QStringLiteral("Selected file is not executable"));
    // isHidden() is used because the page has not been shown yet: isVisible() would be false for a
    // child in any case, while isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(child<QLabel>("aclPathValid")->isHidden());

    chosen = fakeProgram(dir / "ACL");
    QTest::mouseClick(child<QPushButton>("aclBrowse"), Qt::LeftButton);
    EXPECT_TRUE(section()->form().isPathValid());
    EXPECT_TRUE(child<QLabel>("aclPathError")->isHidden());
    EXPECT_FALSE(child<QLabel>("aclPathValid")->isHidden());

    // These two clicks are checked in the stored file below: this one as the detail level "high",
    // the next as useCustomHeader being true.
    child<QCheckBox>("aclDetailedComments")->click();
    child<QCheckBox>("aclUseCustomHeader")->click();
    child<QPlainTextEdit>("aclCustomHeader")->setPlainText(QStringLiteral("* Audit 2026\n* Team B"));
    page->show();
    testing::saveScreenshot(page, kAclSettingsPageSuite, QStringLiteral("settings_page"));
    QTest::mouseClick(child<QPushButton>("saveAclSettings"), Qt::LeftButton);
    // Read straight after the click, so the save and the accepted callback run inside it. The
    // deletion of the page comes later, hence the wait on the next line.
    EXPECT_EQ(acceptedCount, 1);
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 5000);

    // Loads a fresh copy rather than looking at `settings`, which proves the values reached
    // storage. `chosen` now names the runnable program, so the locked one was not kept.
    const AppSettings stored = AppSettings::load();
    EXPECT_EQ(stored.aclExecutablePath, chosen);
    EXPECT_EQ(stored.commentDetailLevel, "high");
    EXPECT_TRUE(stored.useCustomHeader);
    EXPECT_EQ(stored.customHeader, std::string("* Audit 2026\n* Team B"));
}

TEST_F(AclSettingsPageTest, AutoDetectFindsTheConfiguredInstallation) {
    const std::string program = fakeProgram(dir / "Program Files" / "ACL Analytics");
    // The variable names the folder, while detection is expected to return the program inside it.
    // The spaces in both folder names check that the path is not split.
    InstallationVariable installation((dir / "Program Files" / "ACL Analytics").string());
    settings.aclAnalyticsEnabled = true;
    settings.aclExecutablePath = std::string("");
    open();
    watchDialogs();
    // Opening with no stored path looks by itself, silently.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("aclExecutablePath")->text(), QString::fromStdString(program), 5000);
    // Watching began before the search result was awaited, so a dialog from the silent search
    // would have been caught here.
    EXPECT_EQ(dialog, nullptr);
    // The silent search has already filled the field. Without clearing it, the check after the Yes
    // button would pass even if that button did nothing.
    child<QLineEdit>("aclExecutablePath")->clear();

    QTest::mouseClick(child<QPushButton>("aclAutoDetect"), Qt::LeftButton);
    // Looked at before the event loop is run again, while the search still counts as running. The
    // disabled button keeps a second click from starting another one.
    EXPECT_TRUE(section()->isBusy());
    EXPECT_FALSE(child<QPushButton>("aclAutoDetect")->isEnabled());
    // The object name is checked as well, because the "not found" answer also arrives as a dialog
    // through the same signal.
    QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->objectName() == QStringLiteral("aclDetectedDialog"), 5000);
    EXPECT_FALSE(section()->isBusy());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("aclDetectedPath"))->text(), QString::fromStdString(program));
    testing::saveScreenshot(dialog, kAclSettingsPageSuite, QStringLiteral("detected_dialog"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("aclDetectedYes")), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("aclExecutablePath")->text(), QString::fromStdString(program));
    // A path taken over from the dialog goes through the same check as one chosen by hand.
    EXPECT_TRUE(section()->form().isPathValid());
    ASSERT_NE(ui::MessageBar::current(page), nullptr);
    EXPECT_EQ(ui::MessageBar::current(page)->text(), QStringLiteral("ACL executable path set successfully!"));
    EXPECT_EQ(settings.aclExecutablePath, std::string(""));  // nothing stored before Save
    page->close();
}

TEST_F(AclSettingsPageTest, AutoDetectWithoutAnInstallationSaysSo) {
    settings.aclAnalyticsEnabled = true;
    settings.aclExecutablePath = std::string("/x/aclwin.exe");
    auto services = ui::AclSettingsSection::Services::standard();
    // Replaces the search so that the result does not depend on what is installed on the machine
    // running the test.
    services.detect = [] { return std::optional<std::string>(); };
    open(services);
    watchDialogs();
    QTest::mouseClick(child<QPushButton>("aclAutoDetect"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->objectName() == QStringLiteral("aclNotFoundDialog"), 5000);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ACL Analytics Not Found"));
    // A search without a result leaves the path already in the field alone.
    EXPECT_EQ(child<QLineEdit>("aclExecutablePath")->text(), QStringLiteral("/x/aclwin.exe"));
    page->close();
}

TEST_F(AclSettingsPageTest, TheMasterSwitchIsSavedAtOnceAndFlipsBackWhenTheSaveFails) {
    settings.aclAnalyticsEnabled = false;
    auto services = ui::AclSettingsSection::Services::standard();
    bool saveWorks = true;
    int saves = 0;
    // Counts the call, then returns `saveWorks` through the comma operator. Both are captured by
    // reference, so the test can make later saves fail on the page that is already open.
    services.save = [&](const AppSettings&) { return ++saves, saveWorks; };
    services.detect = [] { return std::optional<std::string>(); };
    open(services);
    page->show();
    // The page is on show now, so this says that the card itself is hidden while the switch is
    // off.
    EXPECT_TRUE(child<QWidget>("aclConfigurationCard")->isHidden());
    EXPECT_TRUE(child<QPushButton>("saveAclSettings")->isHidden());
    testing::saveScreenshot(page, kAclSettingsPageSuite, QStringLiteral("settings_off"));

    child<QCheckBox>("aclAnalyticsEnabled")->click();
    EXPECT_TRUE(settings.aclAnalyticsEnabled);
    // One save from the click alone, without the Save button.
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(child<QWidget>("aclConfigurationCard")->isHidden());

    // From here saves fail. The next click turns the switch from on to off, the save returns
    // false, and both the setting and the check box go back to on.
    saveWorks = false;
    child<QCheckBox>("aclAnalyticsEnabled")->click();
    EXPECT_TRUE(settings.aclAnalyticsEnabled);  // put back
    EXPECT_TRUE(child<QCheckBox>("aclAnalyticsEnabled")->isChecked());
    EXPECT_EQ(ui::MessageBar::current(page)->text(), QStringLiteral("Could not save ACL preference"));

    // A failed Save keeps the screen open.
    QTest::mouseClick(child<QPushButton>("saveAclSettings"), Qt::LeftButton);
    // The accepted callback belongs to a successful save, so a failed one must not reach it.
    EXPECT_EQ(acceptedCount, 0);
    EXPECT_EQ(ui::MessageBar::current(page)->text(), QStringLiteral("Failed to save ACL settings"));
    EXPECT_FALSE(page.isNull());
    page->close();
}

TEST(AclSettingsCommand, ToolsAndTheHookOpenTheScreenAndASaveReloadsTheSettings) {
    TempDir dir;
    const std::string program = fakeProgram(dir / "bin");
    ui::MainWindow window(DuckDbManager::instance());
    // Declared after the window it refers to, so it is destroyed first.
    ui::ShellController shell(window, std::nullopt);
    ui::installAclSettings(window, shell);
    ASSERT_TRUE(window.aclHooks().showSettings);
    QAction* action = window.actions().action(ShellCommand::aclSettings);
    ASSERT_TRUE(action->isEnabled());
    // With the switch off the Save button would be hidden, as the test above shows, so the shell's
    // settings are turned on before the screen opens.
    shell.rootState().settings().aclAnalyticsEnabled = true;
    shell.rootState().settings().aclExecutablePath = std::string("/nowhere/aclwin.exe");
    action->trigger();
    auto* page = window.findChild<ui::AclSettingsPage*>(QStringLiteral("aclSettingsPage"));
    ASSERT_NE(page, nullptr);
    auto* path = page->findChild<QLineEdit*>(QStringLiteral("aclExecutablePath"));
    path->setText(QString::fromStdString(program));
    // QLineEdit::setText sends textChanged but not textEdited, so the test sends the signal that
    // typing would have caused.
    emit path->textEdited(path->text());
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("saveAclSettings")), Qt::LeftButton);
    // The shell read the file again.
    EXPECT_EQ(shell.rootState().settings().aclExecutablePath, program);
    EXPECT_EQ(AppSettings::load().aclExecutablePath, program);
    // The first screen must be gone before the hook opens another, or the next findChild could
    // return the old one.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<ui::AclSettingsPage*>(QStringLiteral("aclSettingsPage")) == nullptr, 5000);

    window.aclHooks().showSettings();
    auto* again = window.findChild<ui::AclSettingsPage*>(QStringLiteral("aclSettingsPage"));
    ASSERT_NE(again, nullptr);
    // The reopened screen starts from the reloaded settings and so shows the saved program, not
    // "/nowhere/aclwin.exe".
    EXPECT_EQ(again->findChild<QLineEdit*>(QStringLiteral("aclExecutablePath"))->text(), QString::fromStdString(program));
    // Close leaves without saving: an edited path is dropped, and the screen is gone.
    auto* againPath = again->findChild<QLineEdit*>(QStringLiteral("aclExecutablePath"));
    againPath->setText(QStringLiteral("/elsewhere/aclwin.exe"));
    emit againPath->textEdited(againPath->text());
    auto* close = again->findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<ui::AclSettingsPage*>(QStringLiteral("aclSettingsPage")) == nullptr, 5000);
    // Neither the shell's copy nor the file took over "/elsewhere/aclwin.exe".
    EXPECT_EQ(shell.rootState().settings().aclExecutablePath, program);
    EXPECT_EQ(AppSettings::load().aclExecutablePath, program);

    // The setup guide's row opens the same screen.
    auto* row = window.findChild<QPushButton*>(QStringLiteral("setupRow_aclSettings"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isEnabled());
    // click() works on a button that is not on view but does nothing on a disabled one, hence the
    // check before it.
    row->click();
    ASSERT_NE(window.findChild<ui::AclSettingsPage*>(QStringLiteral("aclSettingsPage")), nullptr);
}

}  // namespace
}  // namespace fernhollow
