#pragma once

#include <functional>

#include "core/models/app_mode.h"

class QDialog;
class QWidget;

namespace fernhollow::ui {

// The main help of a mode: the own-mode (SQL) page in Fernhollow mode, the ACL page otherwise.
QDialog* showHelpDialog(QWidget* context, AppMode mode, std::function<void()> closed = {});
QDialog* showSqlHelpDialog(QWidget* context, std::function<void()> closed = {});
QDialog* showAclHelpDialog(QWidget* context, std::function<void()> closed = {});
// The start screen's getting-started guide; its ACL section follows the setting.
QDialog* showWelcomeHelpDialog(QWidget* context, bool aclAnalyticsEnabled, std::function<void()> closed = {});

class MainWindow;
class ShellController;
// Help > Help, F1 and the toolbar's Help button; on the start screen the footer's "Help" opens
// the getting-started guide.
void installHelpCommand(MainWindow& window, ShellController& shell);

}  // namespace fernhollow::ui
