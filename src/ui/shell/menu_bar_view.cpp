/*
 * Turns a MenuContext and a saved flag into the row of menus, toolbar buttons and AI group.
 * Updates enter through setContext, which compares them with the last state and then rebuilds,
 * refreshes the save button alone, or does nothing. MenuBarModel decides which entries, pills and
 * labels apply, and the widgets here are wrapped around actions fetched from ShellActions. A menu
 * rebuild may be put off while a menu is open, whereas the toolbar is replaced at once, so the two
 * can briefly show different contexts.
 */
#include "ui/shell/menu_bar_view.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/shell/toolbar_buttons.h"

namespace fernhollow::ui {
namespace {

// Decides whether setContext rebuilds. A field added to MenuContext must be compared here too, or
// a change in it alone leaves the menus and toolbar as they were.
bool sameContext(const MenuContext& a, const MenuContext& b) {
    return a.mode == b.mode && a.view == b.view && a.hasProjectPath == b.hasProjectPath &&
           a.hasAclProjectPath == b.hasAclProjectPath && a.hasFlowName == b.hasFlowName &&
           a.isRunning == b.isRunning && a.isStopping == b.isStopping &&
           a.hasIncompleteRunnableTasks == b.hasIncompleteRunnableTasks;
}

QToolButton* iconButton(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    // Swaps the prefix of the action's name: "action_x" gives "toolButton_x". The prefix is cut by
    // length without being checked, so the action needs its name, in that form, before this call.
    button->setObjectName(QStringLiteral("toolButton_") + action->objectName().mid(QStringLiteral("action_").size()));
    return button;
}

struct PillLook {
    ShellCommand command;
    ColorRole color;
    const char* icon;
    const char* toolTip;
};

// toolbarItem searches this table by command. Both run commands share one look, and a pill whose
// command has no row here becomes a plain icon button.
const PillLook kPills[] = {
    {ShellCommand::runFlow, ColorRole::success, "play_arrow", "Run the selected SQL, Flow, or Script."},
    {ShellCommand::runScript, ColorRole::success, "play_arrow", "Run the selected SQL, Flow, or Script."},
    {ShellCommand::continueRun, ColorRole::success, "playlist_play",
     "Continue: run only tasks that are not yet complete, in flow order."},
    {ShellCommand::stopRun, ColorRole::error, "stop", "Stop the current execution."},
};

}  // namespace

// Builds the fixed frame only: the menus and the toolbar stay empty until the first setContext.
MenuBarView::MenuBarView(ShellActions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    setObjectName(QStringLiteral("menuBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(12);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    // Keeps the menus inside this row on platforms such as macOS, where Qt would otherwise move
    // them to the system's menu bar.
    menuBar_->setNativeMenuBar(false);
    row->addWidget(menuBar_, 0, Qt::AlignVCenter);
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("viewToolbar"));
    toolbarLayout_ = new QHBoxLayout(toolbar_);
    toolbarLayout_->setContentsMargins(0, 0, 0, 0);
    toolbarLayout_->setSpacing(6);
    row->addWidget(toolbar_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    assistantGroup_ = new QWidget(this);
    assistantGroup_->setObjectName(QStringLiteral("assistantGroup"));
    assistantGroup_->setProperty("panel", QStringLiteral("surfaceVariant"));
    auto* group = new QHBoxLayout(assistantGroup_);
    group->setContentsMargins(4, 2, 4, 2);
    group->setSpacing(2);
    // These two buttons are made once; later rebuilds just show or hide their group.
    group->addWidget(iconButton(actions_.action(ShellCommand::toggleAssistant), assistantGroup_));
    group->addWidget(iconButton(actions_.action(ShellCommand::openAiExplorer), assistantGroup_));
    row->addWidget(assistantGroup_, 0, Qt::AlignVCenter);
}

void MenuBarView::setContext(const MenuContext& context, bool saved) {
    // built_ forces the first build even when the first context equals the default one.
    const bool menusChanged = !built_ || !sameContext(context, context_);
    const bool savedChanged = saved != saved_;
    // Stored before rebuilding, because the rebuild methods take no arguments and read context_
    // and saved_.
    context_ = context;
    saved_ = saved;
    built_ = true;
    if (menusChanged) {
        rebuild();
    } else if (savedChanged) {
        // Needed only without a rebuild: a rebuilt save button takes saved_ as it is created.
        for (auto* button : toolbar_->findChildren<SaveStatusButton*>()) button->setSaved(saved_);
    }
}

void MenuBarView::rebuild() {
    rebuildMenus();
    rebuildToolbar();
    assistantGroup_->setVisible(MenuBarModel::showsAssistantGroup(context_));
}

// Control characters keep the parts apart. A menu "file" titled "File" with command 3 labelled
// "Open" and then a separator gives file, \x1e, File, \x1f, 3:Open, \x1f, -, \x1d. Labels are
// included so that a changed wording alone also counts as a difference.
std::string MenuBarView::menusKey(const std::vector<Menu>& menus) {
    std::string key;
    for (const auto& menu : menus) {
        key += menu.key + '\x1e' + menu.title;
        for (const auto& entry : menu.entries) {
            key += entry.separator ? std::string("\x1f-") : '\x1f' + std::to_string(static_cast<int>(entry.command)) + ':' + entry.label;
        }
        key += '\x1d';
    }
    return key;
}

void MenuBarView::rebuildMenus() {
    const std::vector<Menu> menus = MenuBarModel::menus(context_);
    const std::string key = menusKey(menus);
    // Menus of the same entries stay as they are: a run's progress changes the context often.
    if (key == menusKey_ && !menuBar_->actions().isEmpty()) {
        // The context may have returned to what the menus already show, so a rebuild still waiting
        // is dropped.
        menusPending_ = false;
        return;
    }
    // An open menu is not replaced under the pointer, where its rows would move under the click
    // that was aimed at them: it is rebuilt once it closes.
    for (auto* menu : menuBar_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->isVisible()) {
            // menusKey_ keeps the old text here, so the later call still sees a difference and
            // rebuilds from the context of that moment.
            menusPending_ = true;
            return;
        }
    }
    menusPending_ = false;
    menusKey_ = key;
    // The shared actions outlive these menus, since a QMenu does not own actions that are added to
    // it ready-made.
    for (auto* menu : menuBar_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) menu->deleteLater();
    menuBar_->clear();
    for (const auto& menu : menus) {
        auto* dropdown = new QMenu(QString::fromStdString(menu.title), menuBar_);
        dropdown->setObjectName(QStringLiteral("menu_") + QString::fromStdString(menu.key));
        dropdown->setToolTipsVisible(true);
        connect(dropdown, &QMenu::aboutToHide, this, [this] {
            // After the menu's own action has run: it may change the context again.
            QMetaObject::invokeMethod(this, [this] { if (menusPending_) rebuildMenus(); }, Qt::QueuedConnection);
        });
        for (const auto& entry : menu.entries) {
            if (entry.separator) {
                dropdown->addSeparator();
                continue;
            }
            auto* action = actions_.action(entry.command);
            actions_.setLabel(entry.command, QString::fromStdString(entry.label));
            dropdown->addAction(action);
        }
        menuBar_->addMenu(dropdown);
    }
}

void MenuBarView::rebuildToolbar() {
    // A pill may be rebuilt from inside its own click (Run starts a run): it goes once the event
    // is over, nameless so nothing finds it meanwhile.
    while (auto* item = toolbarLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete its
        // widget, hence the separate deleteLater.
        delete item;
    }
    const auto pills = MenuBarModel::pills(context_);
    // Set for all four commands on every rebuild, whether or not the toolbar has a pill for them.
    actions_.setAllowed(ShellCommand::runFlow, pills.runEnabled);
    actions_.setAllowed(ShellCommand::runScript, pills.runEnabled);
    actions_.setAllowed(ShellCommand::continueRun, pills.continueEnabled);
    actions_.setAllowed(ShellCommand::stopRun, pills.stopEnabled);
    actions_.setLabel(ShellCommand::generateCode,
                      QString::fromStdString(MenuBarModel::label(ShellCommand::generateCode, context_.mode)));
    actions_.setCodeIconLabel(context_.mode == AppMode::ACL_Analytics ? QStringLiteral("ACL") : QStringLiteral("SQL"));
    for (const auto& item : MenuBarModel::toolbar(context_)) toolbarLayout_->addWidget(toolbarItem(item));
}

// Makes a new widget for one toolbar entry, parented to toolbar_; rebuildToolbar adds it to the
// layout and later disposes of it.
QWidget* MenuBarView::toolbarItem(const ToolbarItem& item) {
    auto* action = actions_.action(item.command);
    switch (item.kind) {
        case ToolbarItemKind::saveButton: {
            auto* button = new SaveStatusButton(action, toolbar_);
            button->setSaved(saved_);
            return button;
        }
        case ToolbarItemKind::pill: {
            for (const auto& look : kPills) {
                if (look.command != item.command) continue;
                auto* pill = new ExecutionPillButton(action, look.color, QString::fromLatin1(look.icon), toolbar_);
                pill->setFixedToolTip(QString::fromUtf8(look.toolTip));
                if (item.command == ShellCommand::stopRun) {
                    // The stop label depends on the context, so it is asked for again instead of
                    // being held in kPills.
                    pill->setLabel(QString::fromStdString(MenuBarModel::pills(context_).stopLabel));
                }
                return pill;
            }
            break;
        }
        case ToolbarItemKind::generateCodeButton: {
            auto* button = iconButton(action, toolbar_);
            button->setIconSize(QSize(18, 18));
            return button;
        }
        case ToolbarItemKind::iconButton:
            break;
    }
    // Reached by plain icon buttons and by pills without a row in kPills.
    return iconButton(action, toolbar_);
}

}  // namespace fernhollow::ui
