/*
 * Connects the application settings to the menu commands, the start-up update check and the
 * canvas. The command handlers open the settings page or one of the two information dialogs, and
 * closing the settings page makes the shell reload or refresh. When the shell then announces
 * settingsApplied, the canvas options are copied across. The handlers hold references to the
 * window, shell and workspace, so these must outlive them.
 */
#include "ui/app_settings/app_settings_commands.h"

#include <QPointer>
#include <QStackedWidget>

#include "core/app_update/app_update_check.h"
#include "core/models/app_settings.h"
#include "core/shell/shell_command.h"
#include "ui/app_settings/about_dialogs.h"
#include "ui/app_settings/settings_page.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/worker/background_task.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/start_screen.h"

namespace fernhollow::ui {

namespace app_settings_commands_detail {

void applyToCanvas(const AppSettings& settings, FlowWorkspaceView& workspace) {
    FlowCanvasScene* scene = workspace.canvas()->canvasScene();
    // Starting from the scene's current settings keeps the canvas options that are not overwritten
    // below.
    CanvasSettings canvas = scene->settings();
    canvas.snapToGrid = settings.snapToGrid;
    canvas.showOutputName = settings.showTaskTableOutputName;
    canvas.showTaskNumber = settings.showTaskNumberInFlow;
    scene->setSettings(canvas);
}

void startupUpdateCheck(MainWindow& window, ShellController& shell) {
    // The address is copied so that the background task does not read the shell's settings from
    // another thread.
    const std::string address = shell.rootState().settings().updateCheckUrl;
    QPointer<MainWindow> guard(&window);
    runInBackground<std::optional<AppUpdateCheckResult>>(
        &window, [address] { return checkForAppUpdate(address); },
        [guard, address](std::optional<AppUpdateCheckResult> result) {
            // The window may be closed or destroyed before the answer arrives. Without a result
            // nothing is shown.
            if (result && guard && guard->isVisible()) showAppUpdateAvailableDialog(guard, result->latestVersion, address);
        });
}

}  // namespace app_settings_commands_detail

void installAppSettingsCommands(MainWindow& window, ShellController& shell, FlowWorkspaceView& workspace) {
    using namespace app_settings_commands_detail;
    auto& actions = window.actions();
    actions.setHandler(ShellCommand::appSettings, [&window, &shell] {
        // The start screen shows what the document holds whenever the page closes; the menu's
        // way in reloads the file only after a save.
        const bool fromStart = window.rootStack()->currentWidget() == window.startScreen();
        SettingsPage::open(&window, shell.rootState().settings(), [&shell, fromStart](bool saved) {
            if (saved) {
                shell.reloadSettings();
            } else if (fromStart) {
                shell.refreshSettingsViews();
            }
        });
    });
    // The address is looked up at each call, so a changed one is used without installing the
    // handler again.
    const auto address = [&shell] { return shell.rootState().settings().updateCheckUrl; };
    actions.setHandler(ShellCommand::about, [&window, address] { showAboutDialogCustom(&window, address); });
    actions.setHandler(ShellCommand::openSourceLicenses, [&window] { showOpenSourceLicensesDialog(&window); });
    shell.setStartupUpdateCheck([&window, &shell] { startupUpdateCheck(window, shell); });
    // Nothing is applied at installation; the canvas follows from the first signal on. With the
    // workspace as context, the connection ends when it is destroyed.
    QObject::connect(&shell, &ShellController::settingsApplied, &workspace,
                     [&shell, &workspace] { applyToCanvas(shell.rootState().settings(), workspace); });
}

}  // namespace fernhollow::ui
