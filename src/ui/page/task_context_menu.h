#pragma once

#include <optional>
#include <string>

#include <QMenu>

#include "core/page/task_context_menu_model.h"

namespace fernhollow::ui {

// The task context menu: one QAction per entry of TaskContextMenuModel, fixed when it opens.
// Disabled entries are grey and struck through and say why in their tooltip.
class TaskContextMenu : public QMenu {
    Q_OBJECT
public:
    TaskContextMenu(const AnalyticsTask& task, const TaskMenuOffer& offer, QWidget* parent = nullptr);

    // The action of an entry ("edit", "delete", ...), or none.
    QAction* actionFor(const std::string& action) const;
    static std::optional<std::string> chosenAction(QAction* action);
};

}  // namespace fernhollow::ui
