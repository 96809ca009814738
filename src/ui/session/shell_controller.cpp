/*
 * Drives the main window from start-up to exit: it loads the settings, offers the start screen,
 * opens a project on the main page and takes the user through closing. Choices from the start
 * screen go through dispatch to a handler, and a usable path ends in choose, which stores mode and
 * path in root_ before openMainPage acts on them. Work on the project database is posted to the
 * window's database worker, with follow-up steps passed as callbacks. Closing and exiting are
 * chains of such callbacks: stop a run, settle unsaved work, clean up, close the database. The
 * closing_ flag admits one chain at a time, so each branch that gives up has to clear it.
 */
#include "ui/session/shell_controller.h"

#include "core/duckdb/command_log_journal.h"
#include "ui/shell/qt_text.h"

#include <atomic>
#include <filesystem>
#include <iostream>

#include <QEvent>
#include <QFileDialog>
#include <QTimer>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/duckdb/qxj_project_open_support.h"
#include "core/duckdb/startup_logger.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/shell/main_page_state.h"
#include "core/shell/recent_acl_projects.h"
#include "core/utils/console_log.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/closing_cleanup_dialog.h"
#include "ui/dialogs/project_creation_dialog.h"
#include "ui/dialogs/wal_recovery_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/setup_guide_panel.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/status_panel.h"
#include "ui/shell/startup_progress_dialog.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

StartupLogger& startupLog() { return StartupLogger::instance(); }


// The error_code overload reports a failed lookup, such as a folder that may not be read, as false
// instead of throwing, so callers treat it like a missing file.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Together these bound waitForIdle: 45000 / 100 gives at most 450 polls before closing goes on
// regardless of the run.
constexpr int kIdlePollMs = 100;
constexpr int kIdleWaitMs = 45000;

}  // namespace

// Wires the window to this controller. The handlers, the page listener and the close guard
// registered here capture this, so whatever is added to that set also needs removing in the
// destructor.
ShellController::ShellController(MainWindow& window, std::optional<std::string> commandLinePath, QObject* parent)
    : QObject(parent), window_(window), root_(std::move(commandLinePath)),
      recentFolders_(RecentListStorage::defaultFolders()) {
    auto& actions = window_.actions();
    actions.setHandler(ShellCommand::closeProject, [this] { closeAllProjectFiles(); });
    actions.setHandler(ShellCommand::exitApplication, [this] { exitApplication(); });
    connect(window_.startScreen(), &StartScreen::chosen, this, &ShellController::dispatch);
    connect(window_.startScreen(), &StartScreen::exitRequested, this, [this] {
        // Set before close(), because the close guard reads it: with the flag up the window closes
        // at once, without the exit question.
        exiting_ = true;
        window_.close();
    });
    // The setup guide over the start screen and over the main page (above its status bar).
    startGuide_ = new SetupGuidePanel(window_.startScreen(), 12, actions);
    pageGuide_ = new SetupGuidePanel(window_.mainPage(), 50, actions);
    for (auto* guide : {startGuide_, pageGuide_}) {
        guide->hide();
        // Both panels present the same guide, so dismissing or closing it in one place has to
        // reach the other as well; the two slots below therefore act on the pair.
        connect(guide, &SetupGuidePanel::dismissRequested, this, &ShellController::dismissSetupGuide);
        connect(guide, &SetupGuidePanel::closeForRunRequested, this, [this] {
            startGuide_->closeForRun();
            pageGuide_->closeForRun();
        });
    }
    // A workspace view that comes up with save buttons in the corner pushes the guide above them.
    pageStateListener_ = window_.pageState().addListener([this] {
        // Postponed to the next turn of the event loop, so that the views reacting to the same
        // state change can finish first. The guide is the timer's context object, which drops the
        // call if the guide is destroyed in between.
        QTimer::singleShot(0, pageGuide_, [guide = pageGuide_] { guide->place(); });
    });
    // The status bar's text buttons of ACL mode.
    connect(window_.mainPage()->statusPanel(), &StatusPanel::linkActivated, this, [this](const QString& key) {
        if (key == QStringLiteral("saveFlow")) return window_.actions().action(ShellCommand::saveFlow)->trigger();
        if (key == QStringLiteral("selectAclProject")) selectAclProject();
    });
    // The sidebar keeps its width from one run to the next.
    connect(window_.mainPage(), &MainPageView::sidebarWidthCommitted, this, [this](double width) {
        // Written straight to disk, since reloadSettings replaces the settings in memory with the
        // stored ones and would lose a width that was not saved.
        root_.settings().sidebarWidth = width;
        root_.settings().save();
    });
    // Returning false refuses the close. On the main page the exit chain is queued to start after
    // the close event has returned; when it ends, finishExit raises exiting_ and calls close()
    // again, and this time the guard agrees.
    window_.setCloseGuard([this] {
        if (exiting_ || root_.screen() != RootScreen::mainPage) return true;
        QTimer::singleShot(0, this, &ShellController::exitApplication);
        return false;
    });
}

// Calls into the window, which therefore has to outlive the controller. Without these removals the
// window would keep callbacks to a destroyed object.
ShellController::~ShellController() {
    window_.pageState().removeListener(pageStateListener_);
    window_.setCloseGuard({});
    auto& actions = window_.actions();
    actions.clearHandler(ShellCommand::closeProject);
    actions.clearHandler(ShellCommand::exitApplication);
}

// A later handler for the same target replaces the earlier one, and an empty one counts as missing
// in saveDirty. A handler must call the callback it is given on success and on failure alike;
// otherwise the close or exit waiting for it stays pending and closing_ blocks the next attempt.
void ShellController::setSaveHandler(SaveTarget target, SaveHandler handler) { saveHandlers_[target] = std::move(handler); }

// The hook, when set, takes over completely and receives the chooser as a function, so it can
// decide on the title and on whether to ask at all. A cancelled chooser yields nullopt, which
// leaves the current project as it is.
void ShellController::selectAclProject() {
    const auto choose = [this](const std::string& title) -> std::optional<std::string> {
        const QString chosen = chooseFile(q(title), QStringLiteral("ACL projects (*.ACL *.acl)"));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    if (window_.aclHooks().selectProject) return window_.aclHooks().selectProject(choose);
    if (const auto chosen = choose("Select ACL Project File")) openAclProjectOnPage(*chosen);
}

QString ShellController::chooseFile(const QString& title, const QString& filter) {
    // An installed chooser replaces the system dialog; both signal a cancel with an empty string,
    // which is what the callers test.
    if (fileChooser_) return fileChooser_(title, filter);
    return QFileDialog::getOpenFileName(&window_, title, QString(), filter);
}

// --- start-up ---------------------------------------------------------------------------------

void ShellController::start() {
    auto& log = startupLog();
    log.log("=== LOADING SETTINGS ===");
    window_.showWaitingScreen();
    auto* progress = new StartupProgressDialog(&window_);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // The closed dialog hands activation back to nobody: without this the window's shortcuts
    // (Ctrl+Q on the welcome view) stay dead until a click.
    connect(progress, &QDialog::finished, this, [this] {
        if (window_.isVisible()) window_.activateWindow();
    });
    // In a hidden window the progress dialog is not opened, but the steps below still update and
    // complete it, so both cases run the same code.
    if (window_.isVisible()) progress->open();
    log.log("Step 1: Loading AppSettings from disk...");
    progress->updateMessage(QStringLiteral("Loading settings from disk..."));
    AppSettings settings;
    try {
        // Unreadable settings do not stop the start: the error is logged and the defaults are used
        // for this run.
        settings = AppSettings::load();
        log.log("Step 1: \u2713 AppSettings loaded successfully");
    } catch (const std::exception& e) {
        log.logError("Step 1: ERROR loading AppSettings", std::string(e.what()));
        settings = AppSettings();
        log.log("Step 1: Using default settings");
    }
    log.log("Step 3: Updating UI state...");
    progress->updateMessage(QStringLiteral("Initializing user interface..."));
    // Has to come before applySettingsToViews, which reads the settings back from root_. The
    // result decides between the start screen and going directly to the main page.
    const bool showStartScreen = root_.settingsLoaded(settings);
    applySettingsToViews();
    log.log("Step 3: \u2713 UI state updated (splash: false)");
    progress->complete();
    if (showStartScreen) {
        log.log("Step 4: Showing mode selection dialog (ACL Analytics or Fernhollow)");
        // The mode is tested again when the timer fires, because something else may have chosen
        // one in the meantime and the start screen would then cover the main page.
        QTimer::singleShot(0, this, [this] {
            if (root_.mode() != AppMode::NotSelected) return;
            showModeSelection();
        });
    } else {
        log.log("Step 4: Auto-selecting Fernhollow mode for .qxj file");
        log.log("\u2713 App mode auto-set to Fernhollow");
        openMainPage();
    }
    log.log("=== SETTINGS LOADING COMPLETE ===");
    // After the next frame, so the check never holds up the first view.
    if (root_.scheduleUpdateCheck() && startupUpdateCheck_) {
        // The callback is tested a second time inside the timer, since it can be cleared between
        // scheduling and running, and calling an empty std::function throws.
        QTimer::singleShot(0, this, [this] {
            if (startupUpdateCheck_) startupUpdateCheck_();
        });
    }
}

// Takes the stored settings as the truth: changes made in memory have to be saved before this call
// or they are lost.
void ShellController::reloadSettings() {
    root_.replaceSettings(AppSettings::load());
    logTrace(logText("Main: Reloaded settings - showSplashOnStartup = ", (root_.settings().showSplashOnStartup ? "true" : "false")));
    applySettingsToViews();
}

// Pushes one set of settings to every view that keeps its own copy or derived state. The signal
// comes last so that its receivers find the theme, sidebar and guides already updated.
void ShellController::applySettingsToViews() {
    Theme::instance().applySetting(root_.settings().themeMode);
    window_.pageState().setSidebarWidth(root_.settings().sidebarWidth);
    window_.startScreen()->setSettings(root_.settings());
    startGuide_->setSettings(root_.settings());
    pageGuide_->setSettings(root_.settings());
    emit settingsApplied();
}

void ShellController::dismissSetupGuide() {
    root_.settings().startupSetupGuideDismissed = true;
    root_.settings().save();  // a failed save shows the guide again on the reload
    reloadSettings();
}

// Used at start-up and again after a project has been closed, so the settings and the recent list
// are handed to the start screen on each showing.
void ShellController::showModeSelection() {
    auto& log = startupLog();
    log.log("=== MODE SELECTION DIALOG ===");
    log.log("Showing welcome landing screen...");
    window_.showStartScreen();
    window_.startScreen()->present(root_.settings(), recentFolders_);
    // Once per showing: the start-up benchmark measures up to this line.
    connect(window_.startScreen(), &StartScreen::painted, this,
            [] { startupLog().log("Start screen painted"); }, Qt::SingleShotConnection);
    emit startScreenShown();
}

// Turns a start screen choice into one handler call. The two open-path cases dereference
// result.path without a test, so handlerFor may return them for results that carry a path and for
// no others.
void ShellController::dispatch(const ModeSelectionResult& result) {
    auto& log = startupLog();
    log.log("\u2713 Mode selected: " + RootAppState::modeName(result.mode) +
            ", New project: " + (result.createNew ? "true" : "false"));
    switch (RootAppState::handlerFor(result)) {
        case StartupHandler::qxNewProject: return newProject();
        case StartupHandler::qxPickExisting: return pickExistingProject();
        case StartupHandler::qxOpenPath: return openProjectPath(*result.path);
        case StartupHandler::aclOpenPath: return openAclPath(*result.path);
        case StartupHandler::aclPickExisting: return pickAclProject();
        case StartupHandler::aclNewProject:
            if (window_.aclHooks().newProject) return window_.aclHooks().newProject();
            MessageBar::show(&window_, QStringLiteral("Creating ACL projects is not available in this version."),
                             MessageBar::Kind::warning);
            return;
        case StartupHandler::none: return;
    }
}

// --- the start-up handlers ---------------------------------------------------------------------

void ShellController::newProject() {
    auto* dialog = new ProjectCreationDialog(&window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Folder and name are copied out here because the dialog deletes itself on closing, while
        // the posted work runs later.
        const std::string folder = dialog->folder().toStdString();
        const std::string name = dialog->name().toStdString();
        // The mode is chosen in the success callback, so a failed creation leaves the user on the
        // start screen with an error message.
        window_.databaseWorker().post<std::string>(
            [folder, name](DuckDbManager&) { return FernhollowProjectCreator::createProject(folder, name); }, this,
            [this, name](std::string path) {
                startupLog().log("\u2713 Fernhollow startup flow finished (mode: Fernhollow)");
                choose(AppMode::Fernhollow, path);
                MessageBar::show(&window_, QStringLiteral("Fernhollow project created: ") + q(name),
                                 MessageBar::Kind::success);
            },
            [this](const DatabaseError& error) {
                MessageBar::show(&window_, QStringLiteral("Error creating Fernhollow project: ") + q(error.message),
                                 MessageBar::Kind::error, 6000);
            });
    });
    dialog->open();
}

void ShellController::pickExistingProject() {
    const QString chosen = chooseFile(QStringLiteral("Select Fernhollow Project"),
                                      QStringLiteral("Fernhollow projects (*.qxj)"));
    if (chosen.isEmpty()) return;  // the start screen stays
    const std::string path = chosen.toStdString();
    // Verification comes before choose, so a file that cannot be opened leaves the start screen in
    // place instead of leading to an empty main page. Declining the recovery offer is not an error
    // and shows nothing.
    verifyOpenable(
        path,
        [this, path] {
            choose(AppMode::Fernhollow, path);
            MessageBar::show(&window_, QStringLiteral("Fernhollow project loaded: ") +
                                           q(FernhollowProjectOpener::projectNameFor(path)),
                             MessageBar::Kind::success);
        },
        [] {},
        [this](const std::string& error) {
            MessageBar::show(&window_, QStringLiteral("Error opening Fernhollow project: ") + q(error),
                             MessageBar::Kind::error, 6000);
        });
}

void ShellController::openProjectPath(const std::string& path) {
    if (!fileExists(path)) {
        // The start screen is presented again once the dialog is closed, which gives it the
        // current settings and recent list.
        showErrorDialog(QStringLiteral("Fernhollow project not found"),
                        QStringLiteral("The file no longer exists or was moved:\n") + q(path),
                        [this] { window_.startScreen()->present(root_.settings(), recentFolders_); });
        return;
    }
    verifyOpenable(
        path, [this, path] { choose(AppMode::Fernhollow, path); }, [] {},
        [this](const std::string& error) {
            showErrorDialog(QStringLiteral("Error opening Fernhollow project"),
                            QStringLiteral("Could not open the project file:\n") + q(error));
        });
}

// Tests for existence and nothing more; reading the project is left to openAclProjectOnPage, after
// the switch to the main page.
void ShellController::openAclPath(const std::string& path) {
    if (!fileExists(path)) {
        MessageBar::show(&window_, QStringLiteral("ACL project file does not exist"), MessageBar::Kind::error, 4000);
        return;
    }
    choose(AppMode::ACL_Analytics, path);
}

void ShellController::pickAclProject() {
    const QString chosen = chooseFile(QStringLiteral("Select ACL Project File"), QStringLiteral("ACL projects (*.ACL *.acl)"));
    if (!chosen.isEmpty()) choose(AppMode::ACL_Analytics, chosen.toStdString());
}

// Tries the project on the worker and answers through one of three callbacks: ok when it can be
// opened or was recovered, declined when the user turns recovery down, failed with the message for
// other errors.
void ShellController::verifyOpenable(const std::string& path, std::function<void()> ok, std::function<void()> declined,
                                     std::function<void(const std::string&)> failed) {
    window_.databaseWorker().post<bool>(
        [path](DuckDbManager&) { return QxjProjectOpenSupport::verifyProjectOpenable(path, {}); }, this,
        [ok](bool) { ok(); },
        [this, path, ok, declined, failed](const DatabaseError& error) {
            // An error from replaying the write-ahead log is the one kind that gets the recovery
            // dialog. Everything else, for example a file that is not a database, goes straight to
            // the caller.
            if (!QxjProjectOpenSupport::isWalReplayError(error.message)) return failed(error.message);
            auto* dialog = new WalRecoveryDialog(window_.databaseWorker(), q(DuckDbManager::normalizePath(path)),
                                                 q(error.message), &window_);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // An accepted dialog counts as ok without a second verification; closing it in another
            // way ends in declined.
            connect(dialog, &QDialog::finished, this, [ok, declined](int result) {
                result == QDialog::Accepted ? ok() : declined();
            });
            dialog->open();
        });
}

void ShellController::showErrorDialog(const QString& title, const QString& message, std::function<void()> closed) {
    auto* dialog = new ChoiceDialog(title, message, {{QStringLiteral("OK"), QDialog::Accepted, true, QStringLiteral("okButton")}},
                                    QDialog::Rejected, &window_);
    dialog->setObjectName(QStringLiteral("errorDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Bound to finished rather than accepted, so the callback runs whether the dialog is left by
    // its button or by Escape.
    if (closed) connect(dialog, &QDialog::finished, this, [closed](int) { closed(); });
    dialog->open();
}

// --- the main page -----------------------------------------------------------------------------

void ShellController::choose(AppMode mode, std::optional<std::string> path) {
    root_.choose(mode, std::move(path));
    openMainPage();
}

// Shows an empty page for the current mode and then loads what was asked for. A path picked by the
// user comes before one from the command line.
void ShellController::openMainPage() {
    auto& page = window_.pageState();
    page.resetForMode(root_.mode());
    window_.showMainPage();
    emit mainPageShown();
    const auto commandLinePath = root_.takeCommandLinePathForPage();
    if (root_.mode() == AppMode::ACL_Analytics) {
        if (const auto picked = root_.pickedPath()) {
            // picked is a copy, so clearing the stored path afterwards does not affect it.
            // Clearing keeps a later visit to the main page from opening the same project again.
            openAclProjectOnPage(*picked);
            root_.clearPickedPath();
        }
        return;
    }
    if (root_.mode() != AppMode::Fernhollow) return;
    if (const auto picked = root_.pickedPath()) {
        openProjectOnPage(*picked, false);
        root_.clearPickedPath();
        // A flow file from the command line is still loaded along with a picked project. When
        // root_ reports a .qxj file this is skipped, so it does not replace the project the user
        // has just picked.
        if (commandLinePath && !root_.isQxjFile()) loadCommandLineFile(*commandLinePath);
    } else if (root_.openExistingProject() && commandLinePath) {
        loadCommandLineFile(*commandLinePath);
    }
}

// With a hook installed, the page state and the recent list are left to the hook; the lines after
// it are the fallback.
void ShellController::openAclProjectOnPage(const std::string& path) {
    if (window_.aclHooks().openProject) return window_.aclHooks().openProject(path);
    window_.pageState().setAclProject(path);
    RecentAclProjectsManager::addRecentProject(path, RecentAclProjectsManager::formatProjectName(path), recentFolders_);
}

// Opens the database on the worker, gathers the findings in Opened and applies them to the page in
// the success callback. The page gets its project there, so a failed open leaves it without one.
// The announce flag is for callers that show no message of their own.
void ShellController::openProjectOnPage(const std::string& path, bool announce) {
    struct Opened {
        int secretsToReenter = 0;
        long long interrupted = 0;  // statements the last session left unfinished
    };
    window_.databaseWorker().post<Opened>(
        [path](DuckDbManager& db) {
            Opened opened;
            db.ensureOpen(path);
            const auto cut = CommandLogJournal::takeInterruptedAtOpen();
            // The record left from opening may concern a different project, so its count is taken
            // over when the paths match; otherwise interrupted stays 0 and no warning appears.
            if (!cut.projectPath.empty() && DuckDbManager::samePath(cut.projectPath, path)) opened.interrupted = cut.statements;
            // Secrets this user can no longer read are marked now, not at their first use in a run.
            try {
                // A failing check must not fail the open: the exception is caught here, the count
                // stays 0 and the project loads as usual.
                opened.secretsToReenter = SecretsImportValidator::validateOnProjectOpen(db, path);
            } catch (const std::exception& error) {
                logSecretSafe(std::string("Secrets check on project open failed: ") + error.what());
            }
            return opened;
        },
        this,
        [this, path, announce](Opened opened) {
            const int secretsToReenter = opened.secretsToReenter;
            // The state is set before projectOpened is emitted at the end, so the slots connected
            // to that signal can already read the project from the page.
            window_.pageState().setProject(path);
            RecentFernhollowProjectsManager::addRecentProject(path, FernhollowProjectOpener::projectNameFor(path),
                                                              recentFolders_);
            if (announce) {
                MessageBar::show(&window_, QStringLiteral("Fernhollow project loaded: ") +
                                               q(FernhollowProjectOpener::projectNameFor(path)),
                                 MessageBar::Kind::success);
            }
            if (secretsToReenter > 0) {
                MessageBar::show(&window_, q(SecretsImportValidator::reentryMessage(secretsToReenter)),
                                 MessageBar::Kind::warning, 8000);
            }
            if (opened.interrupted > 0) {
                MessageBar::show(&window_,
                                 QStringLiteral("The last session ended before %1 statement(s) finished; the command log "
                                                "marks them as interrupted.")
                                     .arg(opened.interrupted),
                                 MessageBar::Kind::warning, 10000);
            }
            emit projectOpened(q(path));
        },
        [this](const DatabaseError& error) {
            showErrorDialog(QStringLiteral("Error opening Fernhollow project"),
                            QStringLiteral("Failed to open the Fernhollow project file:\n") + q(error.message) +
                                QStringLiteral("\n\nPlease check that the file is a valid .qxj database file."));
        });
}

// Sorts the argument by kind: a missing file gives an error dialog, a .qxj path is opened as a
// project, and anything else goes to the flow loader. The main page is already showing, so errors
// appear over it.
void ShellController::loadCommandLineFile(const std::string& path) {
    logTrace(logText("Loading file from command line: ", path));
    if (!fileExists(path)) {
        logTrace(logText("ERROR: File does not exist: ", path));
        showErrorDialog(QStringLiteral("File not found"), QStringLiteral("The specified file does not exist:\n") + q(path));
        return;
    }
    if (RootAppState::isQxjPath(path)) {
        logTrace("Detected .qxj file - opening as Fernhollow project");
        // Unlike a project picked on the start screen, this path has not been verified yet, so the
        // recovery dialog has to get its chance before the page opens it.
        verifyOpenable(
            path, [this, path] { openProjectOnPage(path, true); }, [] {},
            [this](const std::string& error) {
                logTrace(logText("ERROR opening Fernhollow project: ", error));
                showErrorDialog(QStringLiteral("Error opening Fernhollow project"),
                                QStringLiteral("Failed to open the Fernhollow project file:\n") + q(error) +
                                    QStringLiteral("\n\nPlease check that the file is a valid .qxj database file."));
            });
        return;
    }
    logTrace("File is not a .qxj file - attempting to load as workflow JSON");
    if (flowFileLoader_) {
        flowFileLoader_(path);
    } else {
        MessageBar::show(&window_, QStringLiteral("Loading flow files is not available in this version."),
                         MessageBar::Kind::warning);
    }
}

// --- closing and exit --------------------------------------------------------------------------

void ShellController::ensureCanCloseWhileBusy(bool exiting, std::function<void()> proceed) {
    auto& page = window_.pageState();
    if (!(page.mode() == AppMode::Fernhollow && page.isRunning())) return proceed();
    auto* dialog = closing_dialogs::closeWhileRunning(exiting, &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, proceed](int result) {
        if (result != closing_dialogs::stop) {
            closing_ = false;
            return;
        }
        // The stop action ends the run at the level of the page, and stopping the worker
        // interrupts the statement it is busy with. Neither is taken as proof that the run is
        // over, hence the wait that follows.
        window_.actions().action(ShellCommand::stopRun)->trigger();
        window_.databaseWorker().stop();
        waitForIdle(kIdleWaitMs, proceed);
    });
    dialog->open();
}

// Polls with timers instead of blocking, because the event loop has to keep running for the run to
// report its end. Once the budget is used up, then() is called even if the run still counts as
// active: 45000, 44900 and so on down to 0.
void ShellController::waitForIdle(int remainingMs, std::function<void()> then) {
    if (!window_.pageState().isRunning() || remainingMs <= 0) return then();
    QTimer::singleShot(kIdlePollMs, this, [this, remainingMs, then] { waitForIdle(remainingMs - kIdlePollMs, then); });
}

// Reports nullopt both after a successful save and when there is nothing to save, and a message
// for the user otherwise. With nothing to save or no handler, done runs before this method
// returns.
void ShellController::saveDirty(std::function<void(std::optional<std::string>)> done) {
    const auto target = ClosingDecisions::dirtyTarget(window_.pageState());
    if (target == SaveTarget::none) return done(std::nullopt);
    const auto it = saveHandlers_.find(target);
    if (it == saveHandlers_.end() || !it->second) {
        return done(std::string(target == SaveTarget::script ? "Saving scripts is not available in this version."
                                                             : "Saving flows is not available in this version."));
    }
    it->second(std::move(done));
}

// Runs the cleanup behind a dialog and reports one outcome, whichever comes first: the work ends,
// the user forces the close, or the user continues after a failure. The shared flags outlive this
// call because the callbacks hold them.
void ShellController::runCleanup(std::function<void(ProjectCleanupOutcome)> done) {
    // Atomic because the worker reads it during the cleanup while the force-close handler sets it.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<bool>(false);  // the outcome is reported once
    auto* dialog = new ClosingCleanupDialog(forceCloseAfterMs_, &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing and may be gone when the worker answers; the guarded
    // pointer then turns null instead of dangling.
    QPointer<ClosingCleanupDialog> guard(dialog);
    auto report = [finished, done](ProjectCleanupOutcome outcome) {
        if (*finished) return;
        *finished = true;
        done(outcome);
    };
    // Reports forced without waiting for the worker to finish. Raising the flag before the stop
    // lets the error callback recognise a failure caused by this interruption and ignore it.
    connect(dialog, &ClosingCleanupDialog::forceCloseRequested, this, [this, abort, report] {
        abort->store(true);
        window_.databaseWorker().stop();
        report(ProjectCleanupOutcome::forced);
    });
    connect(dialog, &ClosingCleanupDialog::continueRequested, this, [report] { report(ProjectCleanupOutcome::completed); });
    dialog->open();
    // Read here and captured as a plain bool, so the function on the worker does not touch the
    // page state.
    const bool ownProject = window_.pageState().mode() == AppMode::Fernhollow && window_.pageState().projectDbPath();
    // A moment for the dialog to be on screen before the work starts.
    QTimer::singleShot(100, this, [this, abort, guard, report, ownProject] {
        window_.databaseWorker().post<int>(
            [abort, ownProject](DuckDbManager& db) {
                // With no Fernhollow project open there is nothing to remove; returning 0 still
                // leads through the success callback, so the closing chain goes on.
                if (!ownProject || !db.isOpen()) return 0;
                return db.cleanupTemporaryTaskTables([abort] { return abort->load(); });
            },
            this,
            [guard, report](int) {
                if (guard) guard->cleanupFinished();
                report(ProjectCleanupOutcome::completed);
            },
            [guard, report, abort](const DatabaseError& error) {
                logTrace(logText("Error during project cleanup: ", error.message));
                if (abort->load()) return;  // Force close already decided
                // With the dialog still there, the user decides how to go on after a failure. If
                // it has gone nobody can answer, so the outcome is reported directly to keep the
                // chain from stalling.
                if (guard) {
                    guard->cleanupFailed(q(error.message));
                } else {
                    report(ProjectCleanupOutcome::completed);
                }
            });
    });
}

// A failed close is logged as a warning and done runs all the same, so an error here cannot keep
// the user from leaving the project or the application.
void ShellController::closeDatabase(bool skipCheckpoint, const char* warningPrefix, std::function<void()> done) {
    // An owned string, because the error callback runs after this call has returned and should not
    // depend on the caller's pointer.
    const std::string prefix = warningPrefix;
    window_.databaseWorker().post(
        [skipCheckpoint](DuckDbManager& db) { db.closeProject(skipCheckpoint); }, this, done,
        [prefix, done](const DatabaseError& error) {
            logWarning(logText(prefix, error.message));
            done();
        });
}

// Closes the project and returns to the start screen. The order matters: a run is stopped before
// saving, saving comes before the cleanup, and the database is closed last, since the cleanup
// still needs it open.
void ShellController::closeAllProjectFiles() {
    if (closing_) return;
    closing_ = true;
    ensureCanCloseWhileBusy(false, [this] {
        auto proceed = [this] {
            runCleanup([this](ProjectCleanupOutcome outcome) {
                closeDatabase(ClosingDecisions::skipCheckpoint(outcome), "Error closing database: ", [this] {
                    // The page is emptied in its current mode before root_ goes back to having
                    // none; closing_ is released ahead of projectClosed so that receivers may
                    // start a new close.
                    window_.pageState().resetForMode(window_.pageState().mode());
                    root_.backToModeSelection();
                    closing_ = false;
                    emit projectClosed();
                    QTimer::singleShot(0, this, [this] {
                        // Receivers of projectClosed may have chosen a mode by now, in which case
                        // the start screen must stay away.
                        if (root_.mode() == AppMode::NotSelected) showModeSelection();
                    });
                });
            });
        };
        if (window_.pageState().isSaved()) return proceed();
        auto* dialog = closing_dialogs::saveChanges(&window_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, proceed](int result) {
            const auto choice = result == closing_dialogs::save      ? CloseChoice::save
                                : result == closing_dialogs::discard ? CloseChoice::discard
                                                                     : CloseChoice::cancel;
            if (choice != CloseChoice::save) {
                // Discard goes on to the cleanup without saving. Cancel, which includes dismissing
                // the dialog, releases closing_ and leaves the project open.
                if (ClosingDecisions::afterCloseChoice(choice) == ClosingStep::cleanUpThenGo) return proceed();
                closing_ = false;
                return;
            }
            saveDirty([this, proceed](std::optional<std::string> error) {
                // A save that reports an error ends the close: the message is shown and the
                // project stays open with its unsaved work.
                if (ClosingDecisions::afterCloseChoice(CloseChoice::save, error) == ClosingStep::cleanUpThenGo) {
                    return proceed();
                }
                MessageBar::show(&window_, QStringLiteral("Error saving: ") + q(*error), MessageBar::Kind::error, 6000);
                closing_ = false;
            });
        });
        dialog->open();
    });
}

// Shares closing_ with closeAllProjectFiles, so a second exit request, or one made while a project
// is being closed, is ignored.
void ShellController::exitApplication() {
    if (closing_) return;
    closing_ = true;
    ensureCanCloseWhileBusy(true, [this] { showExitDialog(QString()); });
}

void ShellController::showExitDialog(const QString& error) {
    // The same question whether or not anything is unsaved; Save & Exit with nothing to save exits.
    auto* dialog = closing_dialogs::exitApplication(&window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setError(error);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result == closing_dialogs::exit) return finishExit();
        if (result != closing_dialogs::saveAndExit) {
            closing_ = false;
            return;
        }
        // closing_ stays set while the dialog comes back after a failed save. It is released when
        // the user cancels, and the user can still leave without saving from the repeated dialog.
        saveDirty([this](std::optional<std::string> saveError) {
            if (ClosingDecisions::afterExitChoice(ExitChoice::saveAndExit, saveError) == ClosingStep::cleanUpThenGo) {
                return finishExit();
            }
            // A failed save keeps the application open and asks again, with the error.
            showExitDialog(QStringLiteral("Error saving workflow: ") + q(*saveError));
        });
    });
    dialog->open();
}

// The last stretch of the exit, entered with closing_ set and leaving it so, because no further
// close should start. exiting_ has to be raised before close(), or the guard would refuse it and
// queue another exit.
void ShellController::finishExit() {
    runCleanup([this](ProjectCleanupOutcome outcome) {
        closeDatabase(ClosingDecisions::skipCheckpoint(outcome), "Exit closeProject warning: ", [this] {
            exiting_ = true;
            // Emitted while the window still exists, so receivers can use it for their last work.
            emit applicationExiting();
            window_.close();
        });
    });
}

}  // namespace fernhollow::ui
