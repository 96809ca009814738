#pragma once

#include <QWidget>

#include "core/shell/menu_bar_model.h"

class QMenuBar;
class QHBoxLayout;

namespace fernhollow::ui {

class ShellActions;
class SaveStatusButton;

// The row across the top of the main page: the menus, the view's toolbar and, in the own mode,
// the AI group at the far right. Rebuilt from MenuBarModel whenever the context changes; every
// entry is the shared action of its command.
class MenuBarView : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarView(ShellActions& actions, QWidget* parent = nullptr);

    void setContext(const MenuContext& context, bool saved);
    const MenuContext& context() const { return context_; }
    QMenuBar* menuBar() const { return menuBar_; }

private:
    void rebuild();
    void rebuildMenus();
    void rebuildToolbar();
    QWidget* toolbarItem(const ToolbarItem& item);
    // The entries the menus are built from, as one text: equal texts give equal menus.
    static std::string menusKey(const std::vector<Menu>& menus);

    ShellActions& actions_;
    MenuContext context_;
    bool saved_ = true;
    bool built_ = false;
    std::string menusKey_;
    // A rebuild asked for while a menu was open, made once it closes.
    bool menusPending_ = false;
    QMenuBar* menuBar_;
    QWidget* toolbar_;
    QHBoxLayout* toolbarLayout_;
    QWidget* assistantGroup_;
};

}  // namespace fernhollow::ui
