/*
 * Fills a popup menu with the shared actions MenuBarModel lists for a mode and opens it over the
 * window.
 */
#include "ui/shell/new_submenu.h"

#include <QMenu>

#include "core/shell/menu_bar_model.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {

QMenu* showNewSubmenu(QWidget* window, AppMode mode, ShellActions& actions) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("newSubmenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    menu->setFixedWidth(200);
    for (const auto command : MenuBarModel::newSubmenu(mode)) menu->addAction(actions.action(command));
    // popup returns at once, unlike exec, so the caller receives the menu still open.
    menu->popup(window->mapToGlobal(QPoint(150, 80)));
    return menu;
}

}  // namespace fernhollow::ui
