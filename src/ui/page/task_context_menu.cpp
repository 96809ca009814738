/*
 * Turns the entries that TaskContextMenuModel gives for a task into menu actions, once, in the
 * constructor. Each action carries its entry's action string as data, and that string links the
 * two lookups: actionFor goes from the string to the QAction, chosenAction from a picked QAction
 * back to the string.
 */
#include "ui/page/task_context_menu.h"

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QColor toneColor(TaskMenuEntry::Tone tone) {
    const Theme& theme = Theme::instance();
    switch (tone) {
        case TaskMenuEntry::Tone::positive:
            return theme.color(ColorRole::success);
        case TaskMenuEntry::Tone::muted:
            return theme.disabledTextColor();
        case TaskMenuEntry::Tone::danger:
            return theme.color(ColorRole::error);
        case TaskMenuEntry::Tone::normal:
            break;
    }
    return theme.color(ColorRole::icon);
}

}  // namespace

TaskContextMenu::TaskContextMenu(const AnalyticsTask& task, const TaskMenuOffer& offer, QWidget* parent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("taskContextMenu"));
    setToolTipsVisible(true);
    for (const TaskMenuEntry& entry : TaskContextMenuModel::entries(task, offer)) {
        QAction* action = addAction(QString::fromStdString(entry.label));
        action->setObjectName(QString::fromStdString(entry.action));
        action->setData(QString::fromStdString(entry.action));
        if (!entry.icon.empty()) {
            action->setIcon(IconFont::icon(QString::fromStdString(entry.icon), toneColor(entry.iconTone), 18,
                                           toneColor(TaskMenuEntry::Tone::muted)));
        }
        action->setEnabled(entry.enabled);
        action->setToolTip(QString::fromStdString(entry.tooltip));
        QFont font = action->font();
        font.setStrikeOut(!entry.enabled);
        action->setFont(font);
        if (entry.action == "delete") addSeparator();
    }
    // The separator belongs above "Delete".
    const auto list = actions();
    // The list is a copy taken before the removal, so its indexes stay right: with Edit, Delete
    // and the separator its size is 3, list[1] is Delete, and the separator goes in front of it.
    if (list.size() >= 2 && list.back()->isSeparator()) {
        QAction* separator = list.back();
        removeAction(separator);
        insertAction(list[list.size() - 2], separator);
    }
}

QAction* TaskContextMenu::actionFor(const std::string& action) const {
    for (QAction* entry : actions()) {
        // A separator has no data and reads as an empty string, so it matches no named entry.
        if (entry->data().toString().toStdString() == action) return entry;
    }
    return nullptr;
}

std::optional<std::string> TaskContextMenu::chosenAction(QAction* action) {
    // A menu closed without a pick gives a null action, which counts as no choice, just like a
    // disabled entry.
    if (!action || !action->isEnabled()) return std::nullopt;
    return action->data().toString().toStdString();
}

}  // namespace fernhollow::ui
