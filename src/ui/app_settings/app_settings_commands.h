#pragma once

namespace fernhollow::ui {

class FlowWorkspaceView;
class MainWindow;
class ShellController;

// File > App Settings and the start screen's footer, Help > About and Open Source Licenses, the
// start-up update check, and the settings the canvas follows (snap, tile labels).
void installAppSettingsCommands(MainWindow& window, ShellController& shell, FlowWorkspaceView& workspace);

}  // namespace fernhollow::ui
