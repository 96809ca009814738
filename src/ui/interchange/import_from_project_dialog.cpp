#include "ui/interchange/import_from_project_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/interchange_sql.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/interchange/selection_sections.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/database_worker.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

SelectionSection groupOf(const char* kind, const char* icon, const char* title, const std::vector<std::string>& names) {
    SelectionSection section{
        kind, QString::fromLatin1(icon), QString::fromLatin1(title) + QStringLiteral(" (%1)").arg(names.size()), {}};
    for (const auto& name : names) section.items.push_back({name, q(name), {}});
    return section;
}

// The part of the path after its last separator (either kind).
QString fileNameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return q(cut == std::string::npos ? path : path.substr(cut + 1));
}

}  // namespace

ImportFromProjectDialog* ImportFromProjectDialog::showWithSource(QWidget* window, DatabaseWorker& worker,
                                                                 const std::string& sourcePath,
                                                                 const std::string& targetPath,
                                                                 const QxjProjectNames& names, Completed onImported,
                                                                 bool tablesOnly) {
    if (names.empty()) {
        MessageBar::show(window, QStringLiteral("No importable items found in the selected project"),
                         MessageBar::Kind::warning, 4000);
        return nullptr;
    }
    auto* dialog =
        new ImportFromProjectDialog(worker, sourcePath, targetPath, names, std::move(onImported), tablesOnly, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

ImportFromProjectDialog::ImportFromProjectDialog(DatabaseWorker& worker, std::string sourcePath, std::string targetPath,
                                                 const QxjProjectNames& names, Completed onImported, bool tablesOnly,
                                                 QWidget* window)
    : QDialog(window),
      worker_(worker),
      sourcePath_(std::move(sourcePath)),
      targetPath_(std::move(targetPath)),
      onImported_(std::move(onImported)) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("importFromProjectDialog"),
                                      tablesOnly ? QStringLiteral("Import Tables from Another Project")
                                                 : QStringLiteral("Import from Another Project"));
    setFixedSize(600, 600);
    auto* source = new QLabel(QStringLiteral("Source: ") + fileNameOf(sourcePath_), this);
    source->setObjectName(QStringLiteral("importSourceLabel"));
    source->setToolTip(q(sourcePath_));
    column->addWidget(source);
    column->addWidget(dividerLine(this));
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

void ImportFromProjectDialog::reject() {
    if (!busy_) QDialog::reject();
}

void ImportFromProjectDialog::setBusy(bool busy) {
    busy_ = busy;
    cancel_->setEnabled(!busy);
    import_->setEnabled(!busy);
    sections_->setControlsEnabled(!busy);
    import_->setText(busy ? QString() : QStringLiteral("Import selected items"));
    spinner_->setVisible(busy);
}

void ImportFromProjectDialog::importSelected() {
    if (busy_) return;
    QxjImportRequest request;
    request.sourcePath = sourcePath_;
    request.targetPath = targetPath_;
    request.selectedTables = selection_.selected("table");
    request.selectedScripts = selection_.selected("script");
    request.selectedFlows = selection_.selected("flow");
    if (request.selectedTables.empty() && request.selectedScripts.empty() && request.selectedFlows.empty()) {
        MessageBar::show(this, QStringLiteral("Please select at least one item to import"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    setBusy(true);
    worker_.post<QxjImportCounts>(
        [request](DuckDbManager& db) mutable {
            // Every table of the target counts as taken, whatever its name; scripts and flows by name.
            db.ensureOpen(request.targetPath);
            request.existingTableNames = interchange_sql::mainTableNames(db, interchange_sql::currentDatabase(db));
            const QxjProjectNames taken = ImportFromQxjHelper::loadNames(db, request.targetPath);
            request.existingScriptNames = taken.scripts;
            request.existingFlowNames = taken.flows;
            return ImportFromQxjHelper::importFromQxjToQxj(db, request);
        },
        this,
        [this](QxjImportCounts counts) {
            busy_ = false;
            const Completed done = onImported_;
            accept();
            if (done) done(counts);
        },
        [this](const DatabaseError& error) {
            setBusy(false);
            MessageBar::show(this, QStringLiteral("Import error: ") + q(error.message), MessageBar::Kind::error, 10000);
        });
}

}  // namespace fernhollow::ui
