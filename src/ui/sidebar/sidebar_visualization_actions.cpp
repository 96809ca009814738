/*
 * Builds the context menu of a stored visualization and carries out its entries. Rename, duplicate
 * and delete each hand the controller's runProjectOperation() a bundle: the database work, an
 * error prefix, the success text and, where needed, a follow-up step or handling for one specific
 * exception. Rename and delete put a dialog in front, so their work starts from the dialog's
 * callback. Open goes to a callback registered from outside, and delete tells a second one which
 * item went.
 */
#include "ui/sidebar/sidebar_visualization_actions.h"
#include "ui/shell/qt_text.h"

#include <QMenu>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_item_operations.h"
#include "core/visualization/visualization_repository.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_menu_entry.h"

namespace fernhollow::ui {
namespace {


// The exception's own text when it is of type E, else the prefix and the message.
template <class E>
QString ownTextOr(const DatabaseError& error, const QString& prefix) {
    // The typed exception comes back out of the stored pointer by rethrowing and catching it. The
    // null test comes first because rethrowing a null pointer is undefined; an error without one,
    // or of another type, falls through to prefix and message.
    try {
        if (error.exception) std::rethrow_exception(error.exception);
    } catch (const E& known) {
        return q(known.what());
    } catch (...) {
    }
    return prefix + q(error.message);
}

// The same rethrow test as in ownTextOr(), asked as yes or no: a class derived from E counts too,
// and an error that carries no exception gives false.
template <class E>
bool isA(const DatabaseError& error) {
    try {
        if (error.exception) std::rethrow_exception(error.exception);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

SidebarVisualizationActions::SidebarVisualizationActions(SidebarController& controller, MainWindow& window)
    : QObject(&controller), controller_(controller), window_(window) {}

// Each entry captures its own copy of the item, because it is triggered later, when the caller's
// reference may be gone.
void SidebarVisualizationActions::fillMenu(QMenu& menu, const SidebarItem& visualization) {
    addSidebarMenuEntry(menu, this, QStringLiteral("Open"), QStringLiteral("open_in_new"), QStringLiteral("menuOpen"),
                        [this, visualization] { openVisualization(visualization); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Rename"), QStringLiteral("drive_file_rename_outline"),
                        QStringLiteral("menuRename"), [this, visualization] { renameVisualization(visualization); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Duplicate"), QStringLiteral("content_copy"),
                        QStringLiteral("menuDuplicate"), [this, visualization] { duplicateVisualization(visualization); });
    addSidebarMenuEntry(menu, this, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                        [this, visualization] { deleteVisualization(visualization); }, true);
}

void SidebarVisualizationActions::openVisualization(const SidebarItem& visualization) {
    if (opener_) {
        opener_(visualization);
        return;
    }
    controller_.message(QStringLiteral("Opening a visualization is not available in this build yet"), 3);
}

void SidebarVisualizationActions::renameVisualization(const SidebarItem& visualization) {
    // An item without an id cannot be addressed in the database, so it is dropped silently before
    // the project is asked for.
    if (visualization.id.empty() || !controller_.requireProject()) return;
    auto* dialog = NameDialog::ask(
        window_.window(), QStringLiteral("Rename Visualization"), QString(), QStringLiteral("New visualization name"),
        q(visualization.name), QStringLiteral("Rename"),
        [this, visualization](const QString& newName) {
            // The success text takes the name that rename() returns, not the typed one, so the
            // message follows whatever name the operation settled on.
            controller_.runProjectOperation(
                {[id = visualization.id, newName = newName.toStdString()](DuckDbManager& db) {
                     return VisualizationItemOperations::rename(db, newName, id);
                 },
                 QStringLiteral("Error renaming visualization: "),
                 [](const std::string& used) { return QStringLiteral("Visualization renamed to \"%1\"").arg(q(used)); },
                 {},
                 [](const DatabaseError& e) {
                     return ownTextOr<VisualizationNameTaken>(e, QStringLiteral("Error renaming visualization: "));
                 },
                 [](const DatabaseError& e) { return isA<VisualizationNameTaken>(e) ? 2 : 0; }});
        });
    dialog->setNote(QStringLiteral("Also updates the chart title."));
    dialog->setSubmitOnEnter(false);
}

void SidebarVisualizationActions::duplicateVisualization(const SidebarItem& visualization) {
    // An id of blanks only counts as no id, and the call ends without a message.
    if (config_text::isBlank(visualization.id)) return;
    if (!window_.pageState().projectDbPath()) {
        controller_.message(QStringLiteral("No Fernhollow project is open"), 2);
        return;
    }
    controller_.runProjectOperation(
        {[id = visualization.id](DuckDbManager& db) { return VisualizationItemOperations::duplicate(db, id); },
         QStringLiteral("Error duplicating visualization: "),
         [](const std::string& copy) { return QStringLiteral("Duplicate created: \"%1\"").arg(q(copy)); }, {},
         [](const DatabaseError& e) {
             return ownTextOr<VisualizationNotReadable>(e, QStringLiteral("Error duplicating visualization: "));
         }});
}

void SidebarVisualizationActions::deleteVisualization(const SidebarItem& visualization) {
    if (visualization.id.empty() || !controller_.requireProject()) return;
    const std::string name = visualization.name;
    ConfirmDialog::ask(
        window_.window(), QStringLiteral("Delete Visualization"),
        QStringLiteral("Delete \"%1\"?\n\nOnly the visualization item is removed. The source table is not changed.")
            .arg(q(name)),
        QStringLiteral("Delete"), true, [this, visualization, name] {
            controller_.runProjectOperation(
                {[id = visualization.id, name](DuckDbManager& db) {
                     VisualizationRepository::remove(db, id);
                     // The name copied before the dialog opened is returned here so that it
                     // reaches the success text below as `gone`.
                     return name;
                 },
                 QStringLiteral("Error deleting visualization: "),
                 [](const std::string& gone) { return QStringLiteral("Deleted visualization \"%1\"").arg(q(gone)); },
                 [this, visualization](const std::string&) {
                     // The handler is looked up when this step runs, not when the dialog opens, so
                     // one set in between is still called.
                     if (deleted_) deleted_(visualization);
                 }});
        });
}

}  // namespace fernhollow::ui
