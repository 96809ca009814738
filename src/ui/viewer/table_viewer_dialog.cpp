/*
 * Opens a table in a modal viewer dialog, given its name or the task that produced it. The entry
 * points build on each other: openTaskDataViewerWhenThere() first asks the worker whether the
 * table exists, openTaskDataViewer() turns the task into a table name, and openTableViewer()
 * creates the dialog. Where one of them cannot go on, it shows a message and opens nothing. The
 * dialog deletes itself when closed, so a caller that keeps the returned pointer needs a QPointer.
 */
#include "ui/viewer/table_viewer_dialog.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "core/shell/main_page_state.h"
#include "core/table_viewer/task_data_table.h"
#include "core/visualization/visualization_repository.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/viewer/table_version_watch.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

TableViewerDialog::TableViewerDialog(MainWindow& window, const std::string& tableName, std::vector<AclField> fields,
                                     std::vector<TaskScalarVariable> variables)
    : QDialog(&window, Qt::FramelessWindowHint | Qt::Dialog), window_(window) {
    setObjectName(QStringLiteral("tableViewerDialog"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("panel", QStringLiteral("surface"));
    setStyleSheet(QStringLiteral("#tableViewerDialog { border-radius: 12px; }"));
    TableViewerOptions options;
    options.table = tableName;
    // openTableViewer() refuses to open without a project, so the empty fallback applies only when
    // the dialog is constructed directly.
    options.dbPath = window.pageState().projectDbPath().value_or("");
    options.fields = std::move(fields);
    options.variables = std::move(variables);
    options.onClose = [this] { close(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    viewer_ = new UnifiedTableViewer(window.databaseWorker(), std::move(options), this);
    layout->addWidget(viewer_);
    // A run or an import that replaces the table while the dialog is open shows in it; a table
    // dropped closes the dialog and says so.
    auto* watch = new TableVersionWatch(window.databaseWorker(),
                                        {[this] { viewer_->reload(); },
                                         [this, tableName] {
                                             // close() defers the deletion to the event loop, so
                                             // window_ can still be used for the message that
                                             // follows.
                                             close();
                                             MessageBar::show(&window_, TableVersionWatch::droppedMessage(tableName),
                                                              MessageBar::Kind::warning, 6000);
                                         }},
                                        this);
    watch->watch(window.pageState().projectDbPath(), tableName);
}

QRect TableViewerDialog::boxFor(const QSize& window) {
    // The subtracted sums are the margins of both sides: 196 is 188 + 8 and 144 is 92 + 52. A
    // window of 1200 by 800 gives a box of 1004 by 656 at (188, 92). The lower bound of 0 keeps a
    // window narrower than 196 or lower than 144 from giving a negative size.
    return QRect(188, 92, std::max(0, window.width() - 196), std::max(0, window.height() - 144));
}

void TableViewerDialog::showEvent(QShowEvent* event) {
    const auto box = boxFor(window_.size());
    // The box is in the window's coordinates, but a dialog is a top-level widget placed in screen
    // coordinates, so its corner is mapped. Doing this on show takes the window's size and
    // position at that moment.
    setGeometry(QRect(window_.mapToGlobal(box.topLeft()), box.size()));
    QDialog::showEvent(event);
}

void TableViewerDialog::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    QDialog::mousePressEvent(event);
}

TableViewerDialog* openTableViewer(MainWindow& window, const std::string& tableName, std::vector<AclField> fields,
                                   std::vector<TaskScalarVariable> variables) {
    if (!window.pageState().projectDbPath()) {
        MessageBar::show(&window, QString::fromUtf8(TaskDataViewerHandler::kNoProjectMessage), MessageBar::Kind::warning);
        return nullptr;
    }
    auto* dialog = new TableViewerDialog(window, tableName, std::move(fields), std::move(variables));
    dialog->open();
    return dialog;
}

TableViewerDialog* openTaskDataViewer(MainWindow& window, const AnalyticsTask& task) {
    // Checked here as well as in openTableViewer(), so that a closed project is reported as such
    // before a failed table lookup can produce a different message.
    if (!window.pageState().projectDbPath()) {
        MessageBar::show(&window, QString::fromUtf8(TaskDataViewerHandler::kNoProjectMessage), MessageBar::Kind::warning);
        return nullptr;
    }
    const auto table =
        TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, task, window.pageState().currentFlowId());
    if (!table) {
        MessageBar::show(&window, QString::fromStdString(TaskDataViewerHandler::noTableMessage(task)),
                         MessageBar::Kind::warning);
        return nullptr;
    }
    // The task's output fields and scalar variables go along, so the viewer gets the same details
    // as the embedded one does from a producing task.
    return openTableViewer(window, *table, task.getOutputFields(), task.scalarVariables);
}

void openTaskDataViewerWhenThere(MainWindow& window, const AnalyticsTask& task, std::function<void()> opened) {
    const auto table =
        TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, task, window.pageState().currentFlowId());
    if (!table || !window.pageState().projectDbPath()) {
        // With no table name or no project there is nothing to look up. openTaskDataViewer() makes
        // the same tests, shows the fitting message and returns nullptr, so opened is not called.
        if (openTaskDataViewer(window, task) && opened) opened();
        return;
    }
    // A table that is not there is told in words of what to do, not in the viewer's DuckDB error.
    QPointer<MainWindow> guard(&window);
    const std::string name = *table;
    // The answer arrives after this function has returned, so the callback holds its own copy of
    // the task instead of the caller's reference, and a guarded pointer to the window.
    window.databaseWorker().postRead<bool>(
        [name](DuckDbManager& manager) { return VisualizationRepository::tableExists(manager, name); }, &window,
        [guard, task, name, opened = std::move(opened)](bool there) {
            if (!guard) return;
            if (!there) {
                MessageBar::show(guard.data(),
                                 QString::fromStdString(TaskDataViewerHandler::missingTableMessage(task, name)),
                                 MessageBar::Kind::warning, 6000);
                return;
            }
            // The project and table name are worked out again, since the page may have moved on
            // during the read. This can still fail, so opened depends on a dialog having been
            // created.
            if (openTaskDataViewer(*guard, task) && opened) opened();
        });
}

}  // namespace fernhollow::ui
