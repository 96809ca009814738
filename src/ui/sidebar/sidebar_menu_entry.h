#pragma once

#include <functional>

#include <QString>

class QAction;
class QMenu;
class QObject;

namespace fernhollow::ui {

// Adds an entry with its glyph to a sidebar item's menu. The action runs once the menu has gone (so
// its dialogs open over the window), and only while `context` still exists.
QAction* addSidebarMenuEntry(QMenu& menu, QObject* context, const QString& label, const QString& glyph,
                             const QString& objectName, std::function<void()> action, bool red = false);

}  // namespace fernhollow::ui
