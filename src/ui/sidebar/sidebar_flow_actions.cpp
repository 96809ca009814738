/*
 * Turns the sidebar's flow entries into actions: a handler asks for a name or a confirmation where
 * one is needed, then hands a bundle of callbacks to the controller's runProjectOperation(). The
 * first callback works on the DuckDbManager and returns a name; the others use that name for the
 * success text and for updating the window, or build the failure text. The database callbacks
 * touch no window state and work on captured copies. Loading, running and clearing a flow on the
 * canvas is left to the page hooks.
 */
#include "ui/sidebar/sidebar_flow_actions.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <memory>

#include <QMenu>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_names.h"
#include "core/duckdb/project_session.h"
#include "core/project_items/flow_item_store.h"
#include "core/project_items/meta_item_rows.h"
#include "core/shell/main_page_state.h"
#include "ui/scheduler/scheduler_entry_points.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_menu_entry.h"

namespace fernhollow::ui {
namespace {


// The placeholder is for display and for prefilling the rename field. Duplicating and the schedule
// calls still pass the raw flow.name.
std::string shownName(const SidebarItem& flow) {
    return flow.name.empty() ? SidebarItems::unnamedLabel(SidebarItemKind::flow) : flow.name;
}

// A refusal that is the user's whole text (a name another flow has, a flow that cannot be copied)
// goes without the operation's prefix; any other failure gets it.
std::function<QString(const DatabaseError&)> flowFailureText(const QString& prefix) {
    return [prefix](const DatabaseError& e) {
        try {
            // Rethrowing the stored exception brings back its concrete type, which the message
            // alone does not carry. With none stored, or with another type caught by the
            // catch-all, control falls through to the prefixed message.
            if (e.exception) std::rethrow_exception(e.exception);
        } catch (const FlowNameTaken& taken) {
            return q(taken.what());
        } catch (const FlowNotCopyable& notCopyable) {
            return q(notCopyable.what());
        } catch (...) {
        }
        return prefix + q(e.message);
    };
}

}  // namespace

// Being a QObject child of the controller ties this object's life to it, so controller_ stays
// valid for the handlers that capture this.
SidebarFlowActions::SidebarFlowActions(SidebarController& controller, MainWindow& window)
    : QObject(&controller), controller_(controller), window_(window) {}

// The entries capture the flow by value, because an action fires after the menu has closed, when
// the item passed in by reference may be gone.
void SidebarFlowActions::fillMenu(QMenu& menu, const SidebarItem& flow) {
    if (hooks_.runFlow) {
        addSidebarMenuEntry(menu, this, QStringLiteral("Run"), QStringLiteral("play_arrow"), QStringLiteral("menuRun"),
                            [this, flow] { hooks_.runFlow(flow); });
    }
    if (canScheduleFromSidebar(window_)) {
        // The name is enough here, as schedules find a flow by name. The project path is read when
        // the entry fires, not when the menu is built.
        addSidebarMenuEntry(menu, this, QStringLiteral("Scheduler"), QStringLiteral("schedule"), QStringLiteral("menuScheduler"),
                            [this, name = flow.name] {
                                showQxjScheduleNewForItem(&window_, name, QxjScheduleItemType::flow,
                                                          window_.pageState().projectDbPath());
                            });
    }
    addSidebarMenuEntry(menu, this, QStringLiteral("Rename"), QStringLiteral("drive_file_rename_outline"),
                        QStringLiteral("menuRename"), [this, flow] { renameFlow(flow); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Duplicate"), QStringLiteral("content_copy"),
                        QStringLiteral("menuDuplicate"), [this, flow] { duplicateFlow(flow); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Properties"), QStringLiteral("info"), QStringLiteral("menuProperties"),
                        [this, flow] { showFlowProperties(flow); });
    // The trailing true gives the entry its red glyph.
    addSidebarMenuEntry(menu, this, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                        [this, flow] { deleteFlow(flow); }, true);
}

void SidebarFlowActions::openFlow(const SidebarItem& flow) {
    if (hooks_.openFlow) {
        hooks_.openFlow(flow);
        return;
    }
    controller_.message(QStringLiteral("Opening a stored flow is not available in this build yet"), 3);
}

void SidebarFlowActions::renameFlow(const SidebarItem& flow) {
    // The store addresses flows by id, so an item without one is ignored before any dialog opens.
    if (flow.id.empty() || !controller_.requireProject()) return;
    auto* dialog = NameDialog::ask(
        window_.window(), QStringLiteral("Rename Flow"), QString(), QStringLiteral("New Flow Name"), q(shownName(flow)),
        QStringLiteral("Rename"), [this, flow](const QString& newName) {
            // Schedules find a flow by its name: they follow when the name was this flow's alone.
            auto follows = std::make_shared<bool>(false);
            // Two callbacks need follows, which is why it is shared: the database step writes it
            // and the last callback reads it after the rename.
            controller_.runProjectOperation(
                {[id = flow.id, oldName = flow.name, newName = newName.toStdString(), follows](DuckDbManager& db) {
                     // The names must be read before the rename, while the old one is still in the
                     // table. If two flows are called "Load" the count is 2 and the schedules keep
                     // that name; with a count of 1 they move to the new one.
                     const auto names = MetaItemRows::names(db, kFlowItems);
                     *follows = std::count(names.begin(), names.end(), oldName) == 1;
                     // The name the store returns, rather than the typed text, is what the later
                     // callbacks receive as used.
                     return FlowItemStore::renameFlow(db, id, newName);
                 },
                 QStringLiteral("Error renaming flow: "),
                 [](const std::string& used) { return QStringLiteral("Flow renamed to \"%1\"").arg(q(used)); },
                 [this, flow](const std::string& used) {
                     auto& state = window_.pageState();
                     // Matched by id, which the rename leaves unchanged, so the page state takes
                     // the new name only when this flow is the open one.
                     if (state.currentFlowId() == flow.id) state.setCurrentFlow(flow.id, used);
                 },
                 flowFailureText(QStringLiteral("Error renaming flow: ")),
                 {},
                 [this, oldName = flow.name, follows](const std::string& used) {
                     if (*follows) followScheduledItemRename(window_, QxjScheduleItemType::flow, oldName, used);
                 }});
        });
    // ask() has already opened the dialog, but open() returns at once, so the setting is in place
    // before the event loop delivers a key press.
    dialog->setSubmitOnEnter(false);
}

void SidebarFlowActions::duplicateFlow(const SidebarItem& flow) {
    if (flow.id.empty()) return;
    if (!window_.pageState().projectDbPath()) {
        controller_.message(QStringLiteral("No Fernhollow project is open"), 2);
        return;
    }
    // No dialog comes first: the store returns the name of the copy, and the message shows it.
    // Nothing here opens the copy.
    controller_.runProjectOperation(
        {[flow](DuckDbManager& db) { return FlowItemStore::duplicateFlow(db, flow.id, flow.name); },
         QStringLiteral("Error duplicating flow: "),
         [](const std::string& copy) { return QStringLiteral("Duplicate created: \"%1\"").arg(q(copy)); }, {},
         flowFailureText(QStringLiteral("Error duplicating flow: "))});
}

void SidebarFlowActions::deleteFlow(const SidebarItem& flow) {
    if (flow.id.empty() || !controller_.requireProject()) return;
    // Taken before the question so that the dialog and the success message show the same name.
    const std::string name = shownName(flow);
    ConfirmDialog::ask(
        window_.window(), QStringLiteral("Delete Flow"),
        QStringLiteral("Are you sure you want to delete the flow \"%1\"?\n\nThis action cannot be undone.").arg(q(name)),
        QStringLiteral("Delete"), true, [this, flow, name] {
            controller_.runProjectOperation(
                {[id = flow.id, name](DuckDbManager& db) {
                     // The operation has to return a string for the success text, so the captured
                     // name is passed on.
                     FlowItemStore::deleteFlow(db, id);
                     return name;
                 },
                 QStringLiteral("Error deleting flow: "),
                 [](const std::string& gone) { return QStringLiteral("Flow \"%1\" deleted").arg(q(gone)); },
                 [this, flow](const std::string&) {
                     // This comes before the test for the open flow, because schedules may exist
                     // for a flow that is not on the canvas. It uses the raw name, not the
                     // placeholder.
                     offerScheduledItemRemoval(window_, QxjScheduleItemType::flow, flow.name);
                     auto& state = window_.pageState();
                     // From here on the page is reset, which is wanted only when the deleted flow
                     // is the open one.
                     if (state.currentFlowId() != flow.id) return;
                     // The hook is optional, but the state below is reset either way, so the page
                     // ends up blank with no current flow, table, log or script.
                     if (hooks_.clearOpenFlow) hooks_.clearOpenFlow();
                     state.setCurrentFlow(std::nullopt, std::nullopt);
                     state.setViewedTableName(std::nullopt);
                     state.setViewedLogName(std::nullopt);
                     state.setCurrentSqlScript(std::nullopt);
                     state.setViewMode(UiViewMode::Blank);
                 }});
        });
}

void SidebarFlowActions::showFlowProperties(const SidebarItem& flow) {
    // Goes through the controller's shared properties path; just kFlowItems and the texts are
    // particular to flows.
    controller_.showItemProperties(kFlowItems, flow, QStringLiteral("Flow Properties"), QStringLiteral("Flow not found"),
                                   QStringLiteral("Error loading flow properties: "));
}

}  // namespace fernhollow::ui
