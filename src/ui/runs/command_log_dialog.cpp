/*
 * Loads the command log and shows it in a dialog where commands can be copied, opened for editing
 * or saved as a script. The static show is the way in: it posts the load to the worker, and its
 * result handler either reports a problem or builds and opens the dialog. The dialog passes the
 * entries on to a CommandLogPanel and answers its edit and save requests. The callbacks tell the
 * caller about view changes and saved scripts. With no entries there is no panel, so the methods
 * that use it check panel_ first.
 */
#include "ui/runs/command_log_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/runs/run_message.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
CommandLogDialog::CommandLogDialog(DatabaseWorker& worker, CommandLogDialogData data,
                                   std::optional<std::string> projectPath, CommandLogCallbacks callbacks,
                                   QWidget* parent)
    : QDialog(parent), worker_(worker), projectPath_(std::move(projectPath)), callbacks_(std::move(callbacks)) {
    setObjectName("commandLogDialog");
    setWindowTitle(CommandLogDialogData::kTitle);
    // The dialog deletes itself once closed, so a pointer to it must not be kept beyond that
    // without a guard.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* header = new QHBoxLayout();
    addCommandLogTitle(header, this);
    // Reads the size before the entries are moved into the panel's model further down; after the
    // move the count could be wrong.
    auto* count = new QLabel(QString::fromStdString(CommandLogDialogData::entriesLabel(data.entries.size())), this);
    count->setObjectName("commandLogCount");
    header->addWidget(count);
    auto* close = new QToolButton(this);
    close->setObjectName("commandLogClose");
    close->setIcon(IconFont::icon("close", Theme::instance().color(ColorRole::onSurface), 20));
    close->setToolTip("Close");
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    if (data.entries.empty()) {
        layout->addWidget(commandLogEmptyState(true, this), 1);
    } else {
        panel_ = new CommandLogPanel({40, 52, 150, 220, 100, 900, 200}, this);
        panel_->model()->setEntries(std::move(data.entries));
        connect(panel_, &CommandLogPanel::editRequested, this, &CommandLogDialog::editRow);
        connect(panel_, &CommandLogPanel::saveRequested, this, &CommandLogDialog::saveSelection);
        layout->addWidget(panel_, 1);
        panel_->table()->scrollToBottom();  // the newest entry is the last row
    }
    // finished comes for both accept and reject, so the flow view returns whichever way the dialog
    // ends.
    connect(this, &QDialog::finished, this, [this](int) {
        if (callbacks_.setViewMode) callbacks_.setViewMode(UiViewMode::ViewFlow);
    });
    placeOverWorkspace();
}

void CommandLogDialog::placeOverWorkspace() {
    // Measures the top-level window and not the parent itself, which may be only a part of it.
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host) {
        resize(1200, 700);
        return;
    }
    // Beside the sidebar, below the menu bar, above the status bar.
    const QRect frame = host->geometry();
    // A window of 1400 x 900 at 100, 50 gives a dialog at 280, 158 of 1220 x 748. The lower limits
    // win in a small window: 700 wide would leave 520, so the dialog takes 600 and reaches past
    // the window's right edge.
    setGeometry(frame.x() + 180, frame.y() + 108, std::max(600, frame.width() - 180), std::max(400, frame.height() - 152));
}

void CommandLogDialog::keyPressEvent(QKeyEvent* event) {
    // Without a panel there is nothing to copy, and the key goes on to QDialog like any other.
    if (panel_ && event->matches(QKeySequence::Copy)) {
        panel_->copyCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CommandLogDialog::commandText(int row) const { return panel_ ? panel_->commandText(row) : QString(); }

void CommandLogDialog::editRow(int row) {
    const QString sql = commandText(row).trimmed();
    // Covers a blank command and also a missing panel, for which commandText gives an empty
    // string.
    if (sql.isEmpty()) return;
    ManualSqlRunner::showDialog(worker_, this, ManualSqlContext{projectPath_, std::nullopt, callbacks_.afterExecution}, sql);
}

void CommandLogDialog::saveSelection() {
    // Saving needs a panel, at least one ticked row and a project path; if one is missing the
    // request ends silently.
    if (!panel_ || panel_->model()->ticked().empty() || !projectPath_) return;
    const std::string body = CommandLogDialogData::scriptBody(panel_->model()->entries(), panel_->model()->ticked());
    // Ticked rows can still give a body of nothing but white space, and then no script is saved.
    if (QString::fromStdString(body).trimmed().isEmpty()) return;
    // The dialog may be closed and deleted before the save reports back, so the handler holds a
    // guarded pointer and not this.
    QPointer<CommandLogDialog> self(this);
    saveCommandLogScript(worker_, this, body, *projectPath_, [self](bool saved) {
        // If nothing was saved the dialog stays open with its ticks, ready for another try.
        if (!self || !saved) return;
        // The reload comes before accept, because accept ends the dialog and switches the view
        // back to the flow.
        if (self->callbacks_.metadataReload) self->callbacks_.metadataReload();
        self->accept();
    });
}

void CommandLogDialog::show(DatabaseWorker& worker, QWidget* parent, std::optional<std::string> projectPath,
                            CommandLogCallbacks callbacks, std::function<void(CommandLogDialog*)> opened) {
    // The view mode changes at once, before the load has given any result.
    if (callbacks.setViewMode) callbacks.setViewMode(UiViewMode::ViewLog);
    QPointer<QWidget> guard(parent);
    // The handler runs after show has returned, so it keeps the worker's address; the worker has
    // to live until then.
    auto* workerPtr = &worker;
    // The first function only reads the log through the manager. Widgets are made in the result
    // handler, which gets the loaded data by value.
    worker.post<CommandLogDialogData>(
        [projectPath](DuckDbManager& manager) { return CommandLogDialogData::load(manager, projectPath); }, parent,
        [guard, workerPtr, projectPath, callbacks, opened](CommandLogDialogData data) {
            // The parent may have gone during the load; then there is nothing to show a message or
            // dialog on.
            if (!guard) return;
            using State = CommandLogDialogData::State;
            switch (data.state) {
                case State::noProject:
                    showRunMessage(guard, UserMessageKind::warning, QString::fromUtf8(CommandLogDialogData::kNoProject),
                                     4000);
                    // Takes back the switch to the log view made above, since no dialog will open
                    // whose end could do it.
                    if (callbacks.setViewMode) callbacks.setViewMode(UiViewMode::ViewFlow);
                    return;
                case State::noTable: {
                    auto* box = new QMessageBox(QMessageBox::Information, CommandLogDialogData::kNoTableTitle,
                                                CommandLogDialogData::kNoTableText, QMessageBox::Ok, guard);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    // open returns at once, so the box is on the heap and deletes itself when
                    // closed.
                    box->open();
                    return;
                }
                case State::openFailed:
                case State::queryFailed:
                    showRunMessage(guard, UserMessageKind::error, QString::fromStdString(data.message), 5000);
                    return;
                case State::loaded:
                    break;
            }
            // This is the only path on which a dialog is built, after the switch has let a loaded
            // state through.
            auto* dialog = new CommandLogDialog(*workerPtr, std::move(data), projectPath, callbacks, guard);
            dialog->open();
            // The caller gets the dialog after it has been opened. The pointer is good only until
            // the dialog closes.
            if (opened) opened(dialog);
        },
        [guard](const DatabaseError& error) {
            if (guard)
                showRunMessage(guard, UserMessageKind::error,
                                 QString::fromStdString("Error loading command log: " + error.message), 5000);
        });
}

}  // namespace fernhollow::ui
