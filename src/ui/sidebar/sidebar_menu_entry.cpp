/*
 * Puts an entry with a coloured glyph in a sidebar menu and postpones its action to the event
 * loop.
 */
#include "ui/sidebar/sidebar_menu_entry.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

QAction* addSidebarMenuEntry(QMenu& menu, QObject* context, const QString& label, const QString& glyph,
                             const QString& objectName, std::function<void()> action, bool red) {
    const QColor color = red ? QColor(0xFFD32F2F) : QColor(0xFF424242);
    QAction* entry = menu.addAction(IconFont::icon(glyph, color, 18), label);
    entry->setObjectName(objectName);
    // Both the connection and the zero timer are bound to context, so destroying it between click
    // and timeout cancels the action.
    QObject::connect(entry, &QAction::triggered, context, [context, action] { QTimer::singleShot(0, context, action); });
    return entry;
}

}  // namespace fernhollow::ui
