/*
 * Shows a generated SQL script read-only and lets the user keep it, either in a file or in the
 * project database. generateAndShow() is the usual way in: it has the worker build the script and
 * opens the dialog when the result comes back. saveAsScript() closes the dialog first and carries
 * on from copies, with the parent widget owning the follow-up dialogs and message bars. The worker
 * is held by reference and must outlive the dialog and its pending saves.
 */
#include "ui/runs/sql_code_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/runs/run_message.h"
#include "ui/runs/save_script_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Returns an empty string when the user cancels, which saveAsScript() takes as "do not save". The
// signature matches SqlCodeSaveContext::chooseFile so that either can be called in the same way.
QString defaultChooseFile(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, "Save SQL Script", suggested, "SQL files (*.sql)");
}

void showBar(QWidget* where, const std::pair<UserMessageKind, std::string>& message) {
    showRunMessage(where, message.first, QString::fromStdString(message.second));
}

}  // namespace

SqlCodeDialog::SqlCodeDialog(DatabaseWorker& worker, QString script, SqlCodeSaveContext context, QWidget* parent)
    : QDialog(parent), worker_(worker), script_(std::move(script)), context_(std::move(context)) {
    setObjectName("sqlCodeDialog");
    setWindowTitle(SqlCodeGeneratorHandler::kDialogTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto* title = new QLabel(SqlCodeGeneratorHandler::kDialogTitle, this);
    QFont titleFont = Theme::font(TextStyle::titleLarge);
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(16);
    view_ = new QPlainTextEdit(script_, this);
    view_->setObjectName("sqlCodeView");
    view_->setReadOnly(true);
    // Keyboard selection is named explicitly, so the text can be selected and copied without a
    // mouse although it cannot be edited.
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(14);
    view_->setFont(mono);
    view_->document()->setDocumentMargin(10);
    view_->setStyleSheet("QPlainTextEdit#sqlCodeView { border: 1px solid #D0D0D0; border-radius: 4px; }");
    layout->addWidget(view_, 1);
    layout->addSpacing(16);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("sqlCodeClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    row->addSpacing(8);
    save_ = new QPushButton("Save as SQL Script", this);
    save_->setObjectName("sqlCodeSave");
    save_->setIcon(IconFont::icon("save_as", Theme::instance().color(ColorRole::primary), 18));
    connect(save_, &QPushButton::clicked, this, &SqlCodeDialog::saveAsScript);
    row->addWidget(save_);
    layout->addLayout(row);
    // Takes 80 percent of the parent's top-level window, so a 1200 by 800 window gives a 960 by
    // 640 dialog. Without a parent the layout decides the size.
    if (parent) {
        const QSize area = parent->window()->size();
        resize(area.width() * 8 / 10, area.height() * 8 / 10);
    }
}

void SqlCodeDialog::saveAsScript() {
    // Everything needed later is copied out before close(): the dialog deletes itself on closing,
    // while the name form and the worker's callbacks run after that. They must not capture this or
    // use its members.
    QWidget* owner = parentWidget();
    const std::string script = script_.toStdString();
    auto context = context_;
    auto& worker = worker_;
    close();
    if (!SqlCodeGeneratorHandler::savesIntoProject(context.ownProjectMode, context.projectDatabasePath)) {
        // A chooser given in the context wins over the standard file dialog.
        auto choose = context.chooseFile ? context.chooseFile : defaultChooseFile;
        const QString path = choose(owner, QString::fromStdString(SqlCodeGeneratorHandler::suggestedFileName(context.projectName)));
        if (path.isEmpty()) return;
        showBar(owner, SqlCodeGeneratorHandler::saveToFile(path.toStdString(), script));
        return;
    }
    auto* ask = new SaveScriptDialog({"Save SQL Script", "Enter a name for the SQL script:", "Description (optional):", {}},
                                     owner);
    // The guard turns null if the owner is destroyed while the save is still with the worker.
    QPointer<QWidget> guard(owner);
    // The form still exists while accepted is being emitted, so its fields are read here and
    // passed on as plain strings. The worker's job must not touch widgets.
    connect(ask, &QDialog::accepted, owner, [ask, &worker, guard, context, script] {
        const std::string name = ask->name().toStdString();
        const std::string description = ask->description().toStdString();
        // Needs a path to be set; this point is reached only after savesIntoProject() has returned
        // true for the same context.
        const std::string path = *context.projectDatabasePath;
        worker.post<std::pair<UserMessageKind, std::string>>(
            [path, name, description, script](DuckDbManager& manager) {
                return SqlCodeGeneratorHandler::saveToProject(manager, path, name, description, script);
            },
            guard, [guard, context](std::pair<UserMessageKind, std::string> message) {
                // Metadata is reloaded only after a successful save, and before the bar appears. A
                // failed save just shows its message.
                if (message.first == UserMessageKind::success && context.metadataReload) context.metadataReload();
                if (guard) showBar(guard, message);
            });
    });
    ask->open();
}

void SqlCodeDialog::generateAndShow(DatabaseWorker& worker, QWidget* parent, SqlCodeGenerationInput input,
                                    SqlCodeSaveContext context) {
    QPointer<QWidget> guard(parent);
    auto* workerPtr = &worker;
    // The input moves into the job, so the caller need not keep it alive. The second lambda is
    // mutable because it fills in the project name on its own copy of the context.
    worker.post<SqlCodeGenerationResult>(
        [input = std::move(input)](DuckDbManager&) { return SqlCodeGeneratorHandler::generateSqlCode(input); }, parent,
        [guard, workerPtr, context](SqlCodeGenerationResult result) mutable {
            // With the window gone there is nothing to own the dialog, and the result is dropped.
            if (!guard) return;
            if (!result.script) {
                showRunMessage(guard, UserMessageKind::error, QString::fromStdString(result.errorMessage), 5000);
                return;
            }
            // The generator's project name replaces the caller's, and later feeds the suggested
            // file name in saveAsScript().
            context.projectName = result.projectName;
            auto* dialog = new SqlCodeDialog(*workerPtr, QString::fromStdString(*result.script), context, guard);
            dialog->open();
        });
}

}  // namespace fernhollow::ui
