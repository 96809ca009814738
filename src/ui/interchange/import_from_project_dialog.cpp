/*
 * Lets the user tick tables, scripts and flows of another project and runs the import of the
 * ticked ones. showWithSource() and show() open the dialog only when there is something to pick;
 * the constructor puts the names into selection_, and importSelected() reads them back and takes
 * one of three routes by kind_. Each route calls setBusy(true) before it hands work to another
 * thread, and its callback ends either in finished(), which closes the dialog and reports the
 * counts, or in setBusy(false) and a message. Background jobs work on copies of the paths and
 * names, while the callbacks touch the widgets.
 */
#include "ui/interchange/import_from_project_dialog.h"
#include "ui/shell/qt_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/acl_project_table_copy.h"
#include "core/interchange/interchange_sql.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/interchange/acl_import_progress_view.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/interchange/selection_sections.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {
namespace {


// Builds one section with the number of names in its heading: three table names under "Tables"
// give "Tables (3)", and an empty list still gives a section headed "(0)". Each item keeps the raw
// name as its key and a converted copy as its text. The char pointers are read as Latin-1, so new
// titles have to stay within that set.
SelectionSection groupOf(const char* kind, const char* icon, const char* title, const std::vector<std::string>& names) {
    SelectionSection section{
        kind, QString::fromLatin1(icon), QString::fromLatin1(title) + QStringLiteral(" (%1)").arg(names.size()), {}};
    for (const auto& name : names) section.items.push_back({name, q(name), {}});
    return section;
}

// Every table of the target counts as taken, whatever its name; scripts and flows by name.
template <class Request>
void takenNamesOf(DuckDbManager& db, Request& request) {
    // The hold stays in scope until the function returns, so the reads below run while it exists.
    // The table names come from the connection's current database, whereas the script and flow
    // names are looked up by the target's path.
    const auto held = db.holdProject(request.targetPath);
    request.existingTableNames = interchange_sql::mainTableNames(db, interchange_sql::currentDatabase(db));
    const QxjProjectNames taken = ImportFromQxjHelper::loadNames(db, request.targetPath);
    request.existingScriptNames = taken.scripts;
    request.existingFlowNames = taken.flows;
}

// Tells a cancel from a real failure by the type of the stored exception, not by its message text,
// so rewording a message cannot break it. An error without an exception is a failure; it has to be
// sorted out first because rethrowing a null exception_ptr is undefined.
bool isCanceled(const DatabaseError& error) {
    if (!error.exception) return false;
    try {
        std::rethrow_exception(error.exception);
    } catch (const AclImportCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The part of the path after its last separator (either kind).
QString fileNameOf(const std::string& path) {
    // Both separators count on every platform: "C:\data\a.ACL" and "/data/a.ACL" both give
    // "a.ACL". A path without a separator is returned whole, and one that ends in a separator
    // gives an empty name.
    const auto cut = path.find_last_of("/\\");
    return q(cut == std::string::npos ? path : path.substr(cut + 1));
}

// Shows the dialog without blocking. It deletes itself once closed, so the returned pointer is
// good only until then.
ImportFromProjectDialog* openDialog(ImportFromProjectDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace

// Turns isQxjSource into the kind_ that importSelected() branches on; the third kind, aclFromAcl,
// comes from show(). tablesOnly changes nothing but the window title, so a caller who wants tables
// alone must clear the script and flow lists before the call.
ImportFromProjectDialog* ImportFromProjectDialog::showWithSource(QWidget* window, DatabaseWorker& worker,
                                                                 const std::string& sourcePath,
                                                                 const std::string& targetPath, bool isQxjSource,
                                                                 const QxjProjectNames& names, Completed onImported,
                                                                 bool tablesOnly) {
    if (names.empty()) {
        MessageBar::show(window, QStringLiteral("No importable items found in the selected project"),
                         MessageBar::Kind::warning, 4000);
        return nullptr;
    }
    return openDialog(new ImportFromProjectDialog(worker, isQxjSource ? Kind::projectFromProject : Kind::projectFromAcl,
                                                  sourcePath, targetPath, names, std::move(onImported), tablesOnly,
                                                  window));
}

// Runs in three steps that each start from the callback of the one before: the file chooser, the
// reading of the names in the background, then the dialog. The function itself returns as soon as
// the chooser is open, so targetPath and onImported are captured by value, while the worker is
// captured by reference and must outlive the steps.
void ImportFromProjectDialog::show(QWidget* window, DatabaseWorker& worker, const std::string& targetPath,
                                   Completed onImported) {
    openChooser(window, QStringLiteral("importAclProjectChooser"), QStringLiteral("Select ACL Project to Import From"),
                {}, QStringLiteral("ACL projects (*.ACL *.acl)"), false,
                [window, &worker, targetPath, onImported](const QString& file) {
                    const std::string source = file.toStdString();
                    // Scripts and flows are dropped here, which is why the check for nothing to
                    // import looks at the tables alone and importSelected() can pass just the
                    // tables on for this kind.
                    runInBackground<QxjProjectNames>(
                        window, [source] { return QxjProjectNames{aclImportableNames(source).tables, {}, {}}; },
                        [window, &worker, source, targetPath, onImported](QxjProjectNames names) {
                            if (names.tables.empty()) {
                                MessageBar::show(window,
                                                 QStringLiteral("No importable tables found in the selected project"),
                                                 MessageBar::Kind::warning, 4000);
                                return;
                            }
                            openDialog(new ImportFromProjectDialog(worker, Kind::aclFromAcl, source, targetPath, names,
                                                                   onImported, true, window));
                        });
                });
}

ImportFromProjectDialog::ImportFromProjectDialog(DatabaseWorker& worker, Kind kind, std::string sourcePath,
                                                 std::string targetPath, const QxjProjectNames& names,
                                                 Completed onImported, bool tablesOnly, QWidget* window)
    : QDialog(window),
      worker_(worker),
      kind_(kind),
      sourcePath_(std::move(sourcePath)),
      targetPath_(std::move(targetPath)),
      onImported_(std::move(onImported)) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("importFromProjectDialog"),
                                      tablesOnly ? QStringLiteral("Import Tables from Another Project")
                                                 : QStringLiteral("Import from Another Project"));
    setFixedSize(600, 600);
    // The member is read, not the parameter, because sourcePath was moved from in the initializer
    // list. The label shows the bare file name and the tooltip the full path.
    auto* source = new QLabel(QStringLiteral("Source: ") + fileNameOf(sourcePath_), this);
    source->setObjectName(QStringLiteral("importSourceLabel"));
    source->setToolTip(q(sourcePath_));
    column->addWidget(source);
    column->addWidget(dividerLine(this));
    // The strings "table", "script" and "flow" tie three places together: the entries added here,
    // the sections built below and the lookups in importSelected(). Change one and the others must
    // follow. The names go in before the section list is built on the selection.
    for (const auto& name : names.tables) selection_.add("table", name);
    for (const auto& name : names.scripts) selection_.add("script", name);
    for (const auto& name : names.flows) selection_.add("flow", name);
    sections_ = new SelectionSectionList(
        selection_,
        {groupOf("table", "table_chart", "Tables", names.tables), groupOf("script", "code", "Scripts", names.scripts),
         groupOf("flow", "account_tree", "Flows", names.flows)},
        false, this);
    column->addWidget(sections_, 1);
    column->addWidget(dividerLine(this));

    const DialogActionRow actions =
        addDialogActionRow(this, column, QStringLiteral("Import selected items"), QStringLiteral("importCancelButton"),
                           QStringLiteral("importSelectedButton"));
    cancel_ = actions.cancel;
    import_ = actions.action;
    spinner_ = actions.spinner;
    connect(cancel_, &QPushButton::clicked, this, &ImportFromProjectDialog::reject);
    connect(import_, &QPushButton::clicked, this, &ImportFromProjectDialog::importSelected);
}

// Escape, the window's close button and Cancel all arrive here and are ignored while an import
// runs, so the dialog stays open for the callbacks that will update it. An import from an ACL
// project is canceled through its progress box instead.
void ImportFromProjectDialog::reject() {
    if (!busy_) QDialog::reject();
}

// Every route pairs setBusy(true) with either setBusy(false) or finished(). The action's label is
// blanked while the spinner shows inside the button; the minimum width set in addDialogActionRow()
// keeps the button from shrinking meanwhile.
void ImportFromProjectDialog::setBusy(bool busy) {
    busy_ = busy;
    cancel_->setEnabled(!busy);
    import_->setEnabled(!busy);
    sections_->setControlsEnabled(!busy);
    import_->setText(busy ? QString() : QStringLiteral("Import selected items"));
    spinner_->setVisible(busy);
}

// The callback is copied to a local before accept(), because closing gives the dialog up for
// deletion. After accept() nothing here reads a member, and code added below that call should keep
// to this.
void ImportFromProjectDialog::finished(const QxjImportCounts& counts) {
    busy_ = false;
    const Completed done = onImported_;
    accept();
    if (done) done(counts);
}

// An empty selection is refused before setBusy(), so the dialog simply stays usable. The two ACL
// routes return early and go busy in their own methods; what follows them is the import from
// another project.
void ImportFromProjectDialog::importSelected() {
    if (busy_) return;
    const std::vector<std::string> tables = selection_.selected("table");
    const std::vector<std::string> scripts = selection_.selected("script");
    const std::vector<std::string> flows = selection_.selected("flow");
    if (tables.empty() && scripts.empty() && flows.empty()) {
        MessageBar::show(this, QStringLiteral("Please select at least one item to import"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    if (kind_ == Kind::aclFromAcl) return copyAclTables(tables);
    if (kind_ == Kind::projectFromAcl) {
        AclImportRequest request;
        request.aclProjectPath = sourcePath_;
        request.targetPath = targetPath_;
        request.selectedTables = tables;
        request.selectedScripts = scripts;
        request.selectedFlows = flows;
        return importFromAcl(std::move(request));
    }
    QxjImportRequest request;
    request.sourcePath = sourcePath_;
    request.targetPath = targetPath_;
    request.selectedTables = tables;
    request.selectedScripts = scripts;
    request.selectedFlows = flows;
    setBusy(true);
    // The job works on its own copy of the request and is mutable so that takenNamesOf() can fill
    // in the taken names on the worker, just before the import that needs them. On failure the
    // ticks are left as they were, so the user can try again.
    worker_.post<QxjImportCounts>(
        [request](DuckDbManager& db) mutable {
            takenNamesOf(db, request);
            return ImportFromQxjHelper::importFromQxjToQxj(db, request);
        },
        this, [this](QxjImportCounts counts) { finished(counts); },
        [this](const DatabaseError& error) {
            setBusy(false);
            MessageBar::show(this, QStringLiteral("Import error: ") + q(error.message), MessageBar::Kind::error, 10000);
        });
}

// The cancel token is shared between the progress box, which is given it on creation, and the job.
// The request holds just a raw pointer to it, so the job's capture of the shared pointer must
// stay.
void ImportFromProjectDialog::importFromAcl(AclImportRequest request) {
    setBusy(true);
    auto token = std::make_shared<AclImportCancelToken>();
    QPointer<AclImportProgressDialog> progress = new AclImportProgressDialog(token, this);
    progress->open();
    request.cancelToken = token.get();
    // Reports come from the worker thread; the box shows the latest one on the UI thread.
    request.onProgress = [progress](const AclToQxjTableImportProgress& report) {
        // invokeMethod needs a receiver, so the application object stands in when the box is gone.
        // The queued lambda checks the pointer again because the box may go between the posting of
        // a report and its delivery.
        QMetaObject::invokeMethod(
            progress.data() ? static_cast<QObject*>(progress.data()) : QCoreApplication::instance(),
            [progress, report] {
                if (progress) progress->setProgress(report);
            },
            Qt::QueuedConnection);
    };
    // Both outcomes call this first, so the progress box is finished before the dialog beneath it
    // closes or is enabled again. The QPointer makes it a no-op if the box no longer exists.
    const auto close = [progress] {
        if (progress) progress->finish();
    };
    worker_.post<AclImportCounts>(
        // The token lives as long as the import that polls it.
        [request, token](DuckDbManager& db) mutable {
            takenNamesOf(db, request);
            return ImportFromQxjHelper::importFromAclToQxj(db, request);
        },
        this,
        [this, close](AclImportCounts counts) {
            close();
            // Repacked into the type finished() takes. Fields other than these three keep their
            // defaults, so the callback sees no failures listed for this route.
            QxjImportCounts done;
            done.tables = counts.tables;
            done.scripts = counts.scripts;
            done.flows = counts.flows;
            finished(done);
        },
        [this, close](const DatabaseError& error) {
            close();
            setBusy(false);
            // A cancel reaches this failure callback as an exception too; it gets a short warning
            // in place of the error text.
            if (isCanceled(error)) {
                MessageBar::show(this, QStringLiteral("Import canceled"), MessageBar::Kind::warning, 4000);
            } else {
                MessageBar::show(this, QStringLiteral("Import error: ") + q(error.message), MessageBar::Kind::error,
                                 10000);
            }
        });
}

// Copies tables between two ACL projects without the database worker. The background step returns
// a Result that holds either an outcome or an error text: a standard exception is caught there and
// turned into text, and an unset outcome is what marks the failure.
void ImportFromProjectDialog::copyAclTables(std::vector<std::string> tables) {
    setBusy(true);
    struct Result {
        std::optional<AclTableCopyOutcome> outcome;
        std::string error;
    };
    // The paths and names are captured as values, so the background step does not touch the
    // dialog's members.
    runInBackground<Result>(
        this,
        [source = sourcePath_, target = targetPath_, tables = std::move(tables)] {
            try {
                return Result{AclProjectTableCopy::copyTables(source, target, tables), {}};
            } catch (const std::exception& error) {
                return Result{std::nullopt, error.what()};
            }
        },
        [this](Result result) {
            if (!result.outcome) {
                setBusy(false);
                MessageBar::show(this, QStringLiteral("Error during import: ") + q(result.error),
                                 MessageBar::Kind::error, 10000);
                return;
            }
            // The outcome is told in the window: this dialog is gone by then.
            QWidget* window = parentWidget();
            // An outcome may still carry a message about tables that did not copy. The dialog then
            // closes and reports the imported count all the same, and the message follows as a
            // warning if partly was set, otherwise as an error.
            bool partly = false;
            const auto message = result.outcome->errorMessage(&partly);
            QxjImportCounts counts;
            counts.tables = result.outcome->imported;
            finished(counts);
            if (message) {
                MessageBar::show(window, q(*message), partly ? MessageBar::Kind::warning : MessageBar::Kind::error,
                                 5000);
            }
        });
}

}  // namespace fernhollow::ui
