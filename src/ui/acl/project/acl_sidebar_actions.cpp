/*
 * Joins the sidebar to the ACL page: the constructor hands the sidebar a set of callbacks, and
 * these read the window's page state or pass the user's choice on. Lists and the highlighted item
 * are worked out from that state when asked for, so no copy is kept here. Opening an item goes to
 * the page, to a window hook, or through the unsaved-changes question to a change of view mode.
 * Operations that alter the project file take the project path at the moment of the click and
 * reload the page afterwards, which brings the lists up to date.
 */
#include "ui/acl/project/acl_sidebar_actions.h"

#include <iostream>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

#include "core/acl/acl_project_parser.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/utils/console_log.h"
#include "ui/acl/project/acl_messages.h"
#include "ui/acl/project/acl_project_dialogs.h"
#include "ui/acl/project/acl_project_operations.h"
#include "ui/acl/project/acl_project_page.h"
#include "ui/page/flow_file_controller.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_menu_entry.h"

namespace fernhollow::ui {
namespace {

// Keeps the order of the names, and no names give an empty list. Because the id is the name, a
// renamed item counts as a different item.
std::vector<SidebarItem> items(SidebarItemKind kind, const std::vector<std::string>& names) {
    std::vector<SidebarItem> list;
    for (const auto& name : names) {
        SidebarItem item;
        item.kind = kind;
        item.name = name;
        item.id = name;  // an ACL item is known by its name
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace

// The page becomes the QObject parent, so these actions are deleted with it and page_ stays valid
// for their whole life.
AclSidebarActions::AclSidebarActions(AclProjectPage& page, SidebarController& sidebar) : QObject(&page), page_(page) {
    // The sidebar may outlive these actions while the window is torn down.
    const QPointer<AclSidebarActions> self(this);
    SidebarController::AclHandler handler;
    // Once the actions are gone the QPointer is null and the sidebar gets empty lists instead of a
    // call into a deleted object. The other callbacks fall back in the same way, to false, no
    // active item or doing nothing.
    handler.contents = [self] { return self ? self->contents() : SidebarContents{}; };
    // The path is looked up on each call, so opening another project needs no new handler.
    handler.projectOpen = [self] { return self && !acl_messages::missing(self->page_.window().pageState().aclProjectPath()); };
    handler.activeItem = [self]() -> std::optional<SidebarActiveItem> {
        if (!self) return std::nullopt;
        return self->activeItem();
    };
    handler.openItem = [self](const SidebarItem& item) {
        if (self) self->openItem(item);
    };
    handler.showItemMenu = [self](const SidebarItem& item, const QPoint& at) {
        if (self) self->showItemMenu(item, at);
    };
    handler.add = [self](SidebarItemKind kind) {
        if (self) self->add(kind);
    };
    sidebar.setAclHandler(std::move(handler));
}

// Builds a fresh copy of the lists on each call, so the sidebar has to ask again after a reload.
// The loading flag is reported through the tables' field alone; the other three lists carry no
// flag of their own.
SidebarContents AclSidebarActions::contents() const {
    const auto& state = page_.window().pageState();
    const auto& lists = state.aclLists();
    SidebarContents contents;
    contents.tablesLoading = state.isAclLoading();
    contents.tables = items(SidebarItemKind::table, lists.tables);
    contents.scripts = items(SidebarItemKind::script, lists.scripts);
    contents.flows = items(SidebarItemKind::flow, lists.flows);
    contents.logs = items(SidebarItemKind::log, lists.logs);
    return contents;
}

// The view mode decides which remembered name counts. With ViewCode showing script "A" while a
// table name "T" is still remembered, the result is the script "A"; "T" matters again once the
// mode is ViewData.
std::optional<SidebarActiveItem> AclSidebarActions::activeItem() const {
    const auto& state = page_.window().pageState();
    // A view without a name, such as a canvas whose flow is not stored in the project, highlights
    // nothing.
    const auto active = [](SidebarItemKind kind, const std::optional<std::string>& name) -> std::optional<SidebarActiveItem> {
        if (!name) return std::nullopt;
        return SidebarActiveItem{kind, *name};
    };
    switch (state.viewMode()) {
        case UiViewMode::ViewData: return active(SidebarItemKind::table, state.viewedTableName());
        case UiViewMode::ViewCode: return active(SidebarItemKind::script, state.currentAclScript());
        case UiViewMode::ViewFlow: return active(SidebarItemKind::flow, openFlowName());
        case UiViewMode::ViewLog: return active(SidebarItemKind::log, state.viewedLogName());
        default: return std::nullopt;
    }
}

// Returns before the answer may be known, so work that depends on leaving the current view belongs
// in `proceed`. Cancel drops `proceed` and leaves the workspace as it was; the other answers run
// it.
void AclSidebarActions::switchWorkspace(std::function<void()> proceed) {
    page_.files().checkUnsavedChangesBeforeSwitch([proceed](GuardAnswer answer) {
        if (answer != GuardAnswer::cancel) proceed();
    });
}

void AclSidebarActions::openItem(const SidebarItem& item) {
    auto& window = page_.window();
    switch (item.kind) {
        // Flows and scripts go straight to the page, which asks about unsaved changes itself.
        // Wrapping them in switchWorkspace would ask twice.
        case SidebarItemKind::flow: return page_.loadFlow(item.name);
        case SidebarItemKind::script: return page_.showScriptEditor(item.name);
        case SidebarItemKind::table:
            // A set hook takes over completely: neither the question nor the change of view below
            // is done here in that case.
            if (const auto& show = window.aclHooks().showTableData) return show(item.name);
            // The name is copied into the lambda because `item` is the caller's reference and may
            // be gone when the answer arrives.
            return switchWorkspace([&window, name = item.name] {
                // The name is set before the mode, so whatever reacts to the switch to ViewData
                // already finds the right table. The log case keeps the same order.
                window.pageState().setViewedTableName(name);
                window.pageState().setViewMode(UiViewMode::ViewData);
            });
        case SidebarItemKind::log:
            return switchWorkspace([&window, name = item.name] {
                window.pageState().setViewedLogName(name);
                window.pageState().setViewMode(UiViewMode::ViewLog);
            });
        case SidebarItemKind::visualization: return;
    }
}

void AclSidebarActions::showItemMenu(const SidebarItem& item, const QPoint& globalPosition) {
    if (item.kind == SidebarItemKind::script) return showScriptMenu(item.name, globalPosition);
    // Logs and visualizations have no context menu; scripts have already been sent to their own
    // one above.
    if (item.kind != SidebarItemKind::flow && item.kind != SidebarItemKind::table) return;
    auto* menu = new QMenu(&page_.window());
    menu->setObjectName(QStringLiteral("sidebarItemMenu"));
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (item.kind == SidebarItemKind::flow) fillFlowMenu(*menu, item.name);
    if (item.kind == SidebarItemKind::table) fillTableMenu(*menu, item.name);
    menu->popup(globalPosition);
}

// The entries hold references to the window's state, not copies of its values, so the project path
// and the open flow are those at the time of the click. The flow's name is copied, since the menu
// outlives this call.
void AclSidebarActions::fillFlowMenu(QMenu& menu, const std::string& flow) {
    MainWindow* window = &page_.window();
    auto& state = window->pageState();
    const auto reload = [this] { page_.reload(); };
    addSidebarMenuEntry(menu, this, QStringLiteral("Run"), QStringLiteral("play_arrow"), QStringLiteral("menuRun"),
                        [this, window, flow] {
                            // The run is triggered from loadFlow's callback because the load may
                            // first wait for an answer about unsaved changes. Triggered right
                            // after the call, it could run the flow that is still on the canvas.
                            page_.loadFlow(flow, [window] { window->actions().action(ShellCommand::runFlow)->trigger(); });
                        });
    addSidebarMenuEntry(menu, this, QStringLiteral("Rename"), QStringLiteral("drive_file_rename_outline"),
                        QStringLiteral("menuRename"), [this, window, &state, flow, reload] {
                            AclFlowRenamer::renameFlow(window, state.aclProjectPath(), flow, reload, openFlowName(),
                                                       [&state](const std::string& newName) {
                                                           // Passing the current id back changes just the name,
                                                           // so the canvas keeps its identity while following
                                                           // the rename.
                                                           state.setCurrentFlow(state.currentFlowId(), newName);
                                                       });
                        });
    addSidebarMenuEntry(menu, this, QStringLiteral("Duplicate"), QStringLiteral("content_copy"),
                        QStringLiteral("menuDuplicate"), [window, &state, flow, reload] {
                            AclFlowDuplicator::duplicateFlow(window, state.aclProjectPath(), flow, reload);
                        });
    addSidebarMenuEntry(menu, this, QStringLiteral("Properties"), QStringLiteral("info"), QStringLiteral("menuProperties"),
                        [window, &state, flow] { AclFlowProperties::showFlowProperties(window, state.aclProjectPath(), flow); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                        [this, window, &state, flow, reload] {
                            // openFlowName() tells the deleter which stored flow is on the canvas,
                            // and the last callback empties the canvas through the page.
                            AclFlowDeleter::deleteFlow(window, state.aclProjectPath(), flow, reload, openFlowName(),
                                                       [this] { page_.clearOpenFlow(); });
                        },
                        true);
}

// Only the flow on the canvas that came from the open project is one of its stored flows.
std::optional<std::string> AclSidebarActions::openFlowName() const {
    const auto& state = page_.window().pageState();
    // With a flow loaded from a.acl while b.acl is open, the paths differ and the result is empty.
    // Otherwise a flow of the same name in b.acl would be taken for the one on the canvas.
    if (page_.flowSource() != state.aclProjectPath()) return std::nullopt;
    return state.currentFlowName();
}

void AclSidebarActions::showScriptMenu(const std::string& script, const QPoint& globalPosition) {
    MainWindow* window = &page_.window();
    auto& state = window->pageState();
    AclScriptContextMenu::show(
        window, globalPosition,
        [window, script] {
            // The hook is looked up at the click; without one the entry does nothing.
            if (const auto& run = window->aclHooks().runScript) run(script);
        },
        [this, script] { page_.showScriptEditor(script); },
        [this, window, &state, script] {
            // The script on view and the view mode are passed as they are at the click. The first
            // callback forgets the current script and goes to the flow view, so the code view is
            // not left on a deleted script; the second refills the lists.
            deleteAclScript(window, script, state.aclProjectPath(), state.currentAclScript(), state.viewMode(),
                            [&state] {
                                state.setCurrentAclScript(std::nullopt);
                                state.setViewMode(UiViewMode::ViewFlow);
                            },
                            [this] { page_.reload(); });
        },
        [this, window, &state, script] {
            AclScriptDuplicator::duplicateScript(window, state.aclProjectPath(), script, [this] { page_.reload(); });
        });
}

void AclSidebarActions::fillTableMenu(QMenu& menu, const std::string& table) {
    MainWindow* window = &page_.window();
    // The entry is offered only if the hook is set while the menu is being built. The click tests
    // it again, because the hook could be cleared while the menu is open.
    if (window->aclHooks().showTableData) {
        addSidebarMenuEntry(menu, this, QStringLiteral("View Data"), QStringLiteral("table_chart"), QStringLiteral("menuViewData"),
                            [window, table] {
                                if (const auto& show = window->aclHooks().showTableData) show(table);
                            });
    }
    addSidebarMenuEntry(menu, this, QStringLiteral("Properties"), QStringLiteral("info"), QStringLiteral("menuProperties"),
                        [window, table] {
                            const auto path = window->pageState().aclProjectPath();
                            // The path is read at the click, and this check has to stay ahead of
                            // the dereference of `path` below.
                            if (acl_messages::missing(path)) {
                                return acl_messages::warning(window, QStringLiteral("No ACL project loaded"));
                            }
                            AclTablePropertiesDialog::show(window, table, *path);
                        });
    addSidebarMenuEntry(menu, this, QStringLiteral("Link to new source data"), QStringLiteral("link"),
                        QStringLiteral("menuLinkData"), [this, table] { relinkDataFile(table); });
}

// One chooser shared by all instances, created empty on first use. Returning a reference lets the
// setter replace it in place.
AclSidebarActions::DataFileChooser& AclSidebarActions::dataFileChooser() {
    static DataFileChooser chooser;
    return chooser;
}

void AclSidebarActions::setDataFileChooser(DataFileChooser chooser) { dataFileChooser() = std::move(chooser); }

// Links a table to another data file in the order check, pick, write, reload. A missing project, a
// cancelled pick or a failed write ends it early, and the lists are then not reloaded.
void AclSidebarActions::relinkDataFile(const std::string& table) {
    MainWindow* window = &page_.window();
    const auto path = window->pageState().aclProjectPath();
    logTrace(logText("Link to new source data: table ", table, ", project ", path.value_or("(none)")));
    if (acl_messages::missing(path)) return acl_messages::warning(window, QStringLiteral("No ACL project loaded"));
    // An empty std::function tests false, which selects the file dialog. Both ways report a
    // cancelled pick as an empty string, so one check below covers them.
    const QString chosen = dataFileChooser() ? dataFileChooser()(window)
                                             : QFileDialog::getOpenFileName(window, QStringLiteral("Select .FIL Data File"),
                                                                            QString(),
                                                                            QStringLiteral("ACL data files (*.fil *.FIL)"));
    logTrace(logText("Link to new source data: picked ", (chosen.isEmpty() ? "nothing" : chosen.toStdString())));
    if (chosen.isEmpty()) return;
    const bool updated = AclProjectParser::updateTableDataFile(*path, table, chosen.toStdString());
    logTrace(logText("Link to new source data: ", (updated ? "updated" : "not updated")));
    if (!updated) {
        return acl_messages::error(window, QStringLiteral("Failed to update data file. Please check the console for details."));
    }
    acl_messages::success(window, QStringLiteral("Data file updated for table %1").arg(acl_messages::quoted(table)));
    // A view of the table reads the new file (showing it again drops what was read before).
    page_.reload([window = QPointer<MainWindow>(window), table] {
        // The reload finishes later, so the window may have been destroyed by then; that is why it
        // is held in a QPointer and the table name by value.
        if (!window) return;
        const auto& state = window->pageState();
        // The user may also have moved on meanwhile. If T1 was relinked while T2 is on view, the
        // names differ and T2 is left alone; if T1 is on view, it is shown again.
        if (state.viewMode() != UiViewMode::ViewData || state.viewedTableName() != table) return;
        if (const auto& show = window->aclHooks().showTableData) show(table);
    });
}

void AclSidebarActions::add(SidebarItemKind kind) {
    auto& actions = page_.window().actions();
    switch (kind) {
        // Tables and flows go through the window's shared actions, so the "+" button does the same
        // as the matching command. Scripts are created by the page directly, and the remaining
        // kinds cannot be added.
        case SidebarItemKind::table: return actions.action(ShellCommand::newTable)->trigger();
        case SidebarItemKind::script: return page_.newScript();
        case SidebarItemKind::flow: return actions.action(ShellCommand::newVisualFlow)->trigger();
        default: return;
    }
}

}  // namespace fernhollow::ui
