#pragma once

#include "core/models/app_mode.h"

class QMenu;
class QWidget;

namespace fernhollow::ui {

class ShellActions;

// The File menu's "New": a 200-pixel panel at a fixed place over the window (150 from the left,
// 80 from the top) with the things to create in the mode. Choosing an entry runs its shared action;
// a click elsewhere closes it. Returns the open menu (it deletes itself when closed).
QMenu* showNewSubmenu(QWidget* window, AppMode mode, ShellActions& actions);

}  // namespace fernhollow::ui
