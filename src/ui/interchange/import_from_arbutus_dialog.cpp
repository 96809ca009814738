/*
 * Takes the user from picking one .FIL file to importing the chosen tables of its folder into a
 * target project. The folder is scanned in the background, and the selection dialog opens only if
 * that finds tables. In the dialog, selected_ and importing_ are the state from which refresh
 * derives the buttons, so refresh has to follow a change to either. The import runs on the
 * database worker, reports to a separate progress dialog, and shares a cancel token with it.
 * Success closes the selection dialog and then calls the caller's callback; failure or
 * cancellation leaves it open for another try.
 */
#include "ui/interchange/import_from_arbutus_dialog.h"
#include "ui/shell/qt_text.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/acl/acl_import_cancel.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/import_from_arbutus_helper.h"
#include "core/interchange/interchange_sql.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/interchange/acl_import_progress_view.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/elided_lines.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


// All keys in the selection use this one kind, so toggleAll(kKind) covers the whole list.
constexpr const char* kKind = "table";

QLabel* smallLabel(const QString& text, QWidget* parent, bool muted) {
    QLabel* label = muted ? mutedLabel(text, parent) : new QLabel(text, parent);
    label->setFont(Theme::font(TextStyle::bodySmall));
    return label;
}

// What the folder offers, or why it could not be read.
struct Discovery {
    std::vector<ArbutusTableDescriptor> tables;
    // Empty means that the scan went through, even if it found no tables.
    std::string error;
};

}  // namespace

// The picked file only tells which folder to read: /data/ap/Vendors.FIL leads to all the tables
// discovered in /data/ap. The worker is captured by reference through both asynchronous steps, so
// it must outlive them, while the target path and the callback are copied.
void ImportFromArbutusDialog::show(QWidget* window, DatabaseWorker& worker, const std::string& targetPath,
                                   Imported onImported) {
    openChooser(
        window, QStringLiteral("arbutusTableChooser"), QStringLiteral("Select Arbutus table (pick any .FIL in the folder)"),
        {}, QStringLiteral("Arbutus tables (*.fil *.FIL)"), false,
        [window, &worker, targetPath, onImported = std::move(onImported)](const QString& file) {
            const std::string folder = QFileInfo(file).absolutePath().toStdString();
            runInBackground<Discovery>(
                window,
                [folder] {
                    // The failure is turned into text here, on the background side, because the
                    // reply receives nothing but a Discovery.
                    try {
                        return Discovery{ArbutusProjectParser::discoverTables(folder), {}};
                    } catch (const std::exception& error) {
                        return Discovery{{}, error.what()};
                    }
                },
                [window, &worker, folder, targetPath, onImported](Discovery found) {
                    // Tested before the table list, since a failed scan has an empty list too and
                    // would otherwise be reported as a folder without tables.
                    if (!found.error.empty()) {
                        MessageBar::show(window, QStringLiteral("Could not read the Arbutus folder: ") + q(found.error),
                                         MessageBar::Kind::error, 10000);
                        return;
                    }
                    if (found.tables.empty()) {
                        MessageBar::show(window,
                                         QStringLiteral("No importable tables found. Each table needs matching "
                                                        "TableName.FIL and TableName.FMT in the folder, with FILE_NAME "
                                                        "in the .FMT matching the .FIL."),
                                         MessageBar::Kind::warning, 4000);
                        return;
                    }
                    auto* dialog = new ArbutusImportSelectionDialog(worker, folder, targetPath, std::move(found.tables),
                                                                    onImported, window);
                    dialog->setAttribute(Qt::WA_DeleteOnClose);
                    dialog->open();
                });
        });
}

// Builds one checkbox row per table and registers each table in selected_ under the same name. The
// loop reads tables_, because the `tables` parameter has been moved from. refresh may run only
// after the action row exists, since it sets cancel_, import_ and spinner_.
ArbutusImportSelectionDialog::ArbutusImportSelectionDialog(DatabaseWorker& worker, std::string folderPath,
                                                           std::string targetPath,
                                                           std::vector<ArbutusTableDescriptor> tables,
                                                           ImportFromArbutusDialog::Imported onImported,
                                                           QWidget* window)
    : QDialog(window),
      worker_(worker),
      folderPath_(std::move(folderPath)),
      targetPath_(std::move(targetPath)),
      tables_(std::move(tables)),
      onImported_(std::move(onImported)) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("arbutusImportDialog"), QStringLiteral("Import Arbutus tables"));
    setMinimumSize(520, 460);

    auto* folder = smallLabel(QStringLiteral("Folder: ") + QFileInfo(q(folderPath_)).fileName(), this, false);
    folder->setObjectName(QStringLiteral("arbutusFolderLabel"));
    column->addWidget(folder);
    pathLabel_ = smallLabel(q(folderPath_), this, true);
    pathLabel_->setObjectName(QStringLiteral("arbutusFolderPathLabel"));
    pathLabel_->setWordWrap(false);
    // Cut to the width the dialog gives it, never widening the dialog.
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathLabel_->setToolTip(q(folderPath_));
    column->addWidget(pathLabel_);

    auto* header = new QHBoxLayout;
    auto* count = new QLabel(QStringLiteral("Tables (%1)").arg(tables_.size()), this);
    count->setObjectName(QStringLiteral("arbutusTablesLabel"));
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    header->addWidget(count);
    header->addStretch(1);
    toggleAll_ = new QPushButton(this);
    toggleAll_->setObjectName(QStringLiteral("arbutusToggleAllButton"));
    toggleAll_->setProperty("flat", true);
    // Push buttons in a QDialog are auto-default, so Enter could trigger this one; switching that
    // off keeps Enter from flipping the whole selection.
    toggleAll_->setAutoDefault(false);
    header->addWidget(toggleAll_);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("arbutusTableList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Checkbox width plus its label gap, for example 16 + 6 = 22 pixels, so the file names line up
    // under the table name rather than under the box.
    const int textIndent = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (const auto& table : tables_) {
        selected_.add(kKind, table.name);
        auto* box = new QCheckBox(q(table.name), list);
        box->setObjectName(q("arbutusTable_" + table.name));
        // Set before the toggled signal is connected. Otherwise building the rows would already
        // call refresh, while the buttons it updates aren't assigned yet.
        box->setChecked(true);
        boxes_[table.name] = box;
        const std::string key = InterchangeSelection::key(kKind, table.name);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            // toggleItem flips the state, so it may run only when box and selection differ. After
            // a click they do. After "Select all" the selection already holds the new state when
            // setChecked fires this signal, and a second flip would undo it.
            if (selected_.isSelected(key) != on) selected_.toggleItem(key);
            refresh();
        });
        auto* files = smallLabel(QFileInfo(q(table.filPath)).fileName() + QStringLiteral(" + ") +
                                     QFileInfo(q(table.fmtPath)).fileName(),
                                 list, true);
        files->setContentsMargins(textIndent, 0, 0, 0);
        auto* row = new QVBoxLayout;
        row->setSpacing(0);
        row->addWidget(box);
        row->addWidget(files);
        rows->addLayout(row);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(dividerLine(this));

    const DialogActionRow actions =
        addDialogActionRow(this, column, QStringLiteral("Import selected"), QStringLiteral("arbutusCancelButton"),
                           QStringLiteral("arbutusImportButton"));
    cancel_ = actions.cancel;
    import_ = actions.action;
    spinner_ = actions.spinner;

    // The selection changes first and the boxes are then made to match it. The handlers of the
    // boxes find nothing left to flip.
    connect(toggleAll_, &QPushButton::clicked, this, [this] {
        selected_.toggleAll(kKind);
        for (auto& [name, box] : boxes_) box->setChecked(selected_.isSelected(InterchangeSelection::key(kKind, name)));
        refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, &ArbutusImportSelectionDialog::reject);
    connect(import_, &QPushButton::clicked, this, &ArbutusImportSelectionDialog::importSelected);
    refresh();
}

ArbutusImportSelectionDialog::~ArbutusImportSelectionDialog() = default;

// Gives null for a name that isn't in the list, so callers must test the result.
QCheckBox* ArbutusImportSelectionDialog::tableBox(const std::string& name) const {
    const auto found = boxes_.find(name);
    return found == boxes_.end() ? nullptr : found->second;
}

// Ignored during an import, so neither Escape nor the close button can remove the dialog under the
// running job. Stopping the import goes through the progress dialog and its token.
void ArbutusImportSelectionDialog::reject() {
    if (!importing_) QDialog::reject();
}

void ArbutusImportSelectionDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Cuts from folderPath_ each time, not from the text on the label, so widening the dialog
    // brings back what an earlier resize had cut.
    pathLabel_->setText(elidedLines(q(folderPath_), pathLabel_->font(), pathLabel_->width(), 2));
}

// Sets each control from importing_ and selected_ alone, so it can be called repeatedly and in any
// state. A partly ticked list offers "Select all"; only a full one offers "Deselect all".
void ArbutusImportSelectionDialog::refresh() {
    const bool all = selected_.check(kKind) == InterchangeSelection::Check::all;
    toggleAll_->setText(all ? QStringLiteral("Deselect all") : QStringLiteral("Select all"));
    toggleAll_->setEnabled(!importing_);
    for (auto& [name, box] : boxes_) box->setEnabled(!importing_);
    cancel_->setEnabled(!importing_);
    import_->setEnabled(!importing_ && selected_.anySelected());
    // The caption is emptied while the spinner is shown, and comes back when importing_ is
    // cleared.
    import_->setText(importing_ ? QString() : QStringLiteral("Import selected"));
    spinner_->setVisible(importing_);
}

// Copies the ticked descriptors in list order, then starts the job. With nothing ticked it returns
// before importing_ is set, so no state has to be undone.
void ArbutusImportSelectionDialog::importSelected() {
    if (importing_) return;
    std::vector<ArbutusTableDescriptor> chosen;
    for (const auto& table : tables_) {
        if (selected_.isSelected(InterchangeSelection::key(kKind, table.name))) chosen.push_back(table);
    }
    if (chosen.empty()) return;
    importing_ = true;
    refresh();
    // Shared by the progress dialog, which gets it for cancelling, and by the job, which reads it.
    // Shared ownership keeps it alive for whichever of the two lasts longer.
    auto token = std::make_shared<AclImportCancelToken>();
    progress_ = new AclImportProgressDialog(token, this, QStringLiteral("Importing from Arbutus"));
    progress_->open();
    // The job gets this guarded pointer instead of progress_, because reports may still be queued
    // after finishImport has dropped the dialog.
    QPointer<AclImportProgressDialog> view(progress_);
    worker_.post<ArbutusImportCounts>(
        [folder = folderPath_, target = targetPath_, chosen, token, view](DuckDbManager& db) {
            // The named variable keeps the hold in place until the import returns; an unnamed
            // result would be destroyed at the end of this line.
            const auto held = db.holdProject(target);
            // Every table of the target counts as taken, whatever its name.
            std::vector<std::string> taken =
                interchange_sql::mainTableNames(db, interchange_sql::currentDatabase(db));
            const auto report = [view](const AclToQxjTableImportProgress& progress) {
                // Reports come from the worker thread, so the update is queued to the GUI thread
                // and the pointer is tested there.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [view, progress] {
                        if (view) view->setProgress(progress);
                    },
                    Qt::QueuedConnection);
            };
            // The token is passed by reference, which holds because the job's lambda owns a share
            // of it for the whole call. `taken` gives the conflict resolver the names already in
            // use in the target.
            return ImportFromArbutusHelper::importFromArbutusToQxj(
                db, folder, target, chosen, taken, &ImportFromArbutusHelper::resolveNameConflict, report, *token);
        },
        this,
        [this](ArbutusImportCounts counts) {
            // An empty message means success: the progress dialog goes and no bar is shown.
            finishImport({}, false);
            // The callback is copied out because accept closes a dialog that show marked for
            // deletion on close. Calling it after accept lets it open a dialog of its own without
            // this one in the way.
            const auto done = onImported_;
            accept();
            if (done) done(counts.tables);
        },
        [this](const DatabaseError& error) {
            bool canceled = false;
            try {
                // Rethrowing is how the stored exception's type is recovered, which tells a
                // cancellation from a failure. With no stored exception, or with another type,
                // canceled stays false and error.message is reported.
                if (error.exception) std::rethrow_exception(error.exception);
            } catch (const AclImportCanceledException&) {
                canceled = true;
            } catch (...) {
            }
            finishImport(canceled ? QStringLiteral("Import canceled") : QStringLiteral("Import failed: ") + q(error.message),
                         canceled);
        });
}

// The common end of success, failure and cancellation. The progress dialog is dismissed and its
// pointer cleared before refresh re-enables the controls, so a new import starts with a fresh one.
void ArbutusImportSelectionDialog::finishImport(const QString& message, bool canceled) {
    if (progress_ != nullptr) {
        progress_->finish();
        progress_ = nullptr;
    }
    importing_ = false;
    refresh();
    if (message.isEmpty()) return;
    // A cancellation is a warning for 4 seconds; a failure is an error that stays for 10, leaving
    // time to read the reason.
    MessageBar::show(this, message, canceled ? MessageBar::Kind::warning : MessageBar::Kind::error,
                     canceled ? 4000 : 10000);
}

}  // namespace fernhollow::ui
