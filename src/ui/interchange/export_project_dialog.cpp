/*
 * Lets the user pick assets of a project and copies them into a new project file on the database
 * worker. ExportQxjProjectDialog::show first loads the asset list behind a waiting dialog and then
 * opens ExportProjectDialog with it. There, selection_ is the shared state: the section list edits
 * it, the size estimate reads it on each change, and the export takes a copy of it. While
 * exporting_ is set, the dialog refuses to close and its controls are disabled. Success closes it,
 * while failure gives the controls back with the choices intact.
 */
#include "ui/interchange/export_project_dialog.h"
#include "ui/shell/qt_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/interchange_texts.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/interchange/selection_sections.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QString sizeText(int64_t bytes) { return q(formatExportBytes(bytes)); }

// Builds the list model for the four asset kinds, with the count in each title, such as "Tables
// (3)". The kind strings and the first field of each item must equal what the constructor adds to
// selection_, because ticks are looked up by that pair.
std::vector<SelectionSection> sectionsOf(const QxjExportableAssets& assets) {
    std::vector<SelectionSection> sections;
    const auto count = [](const char* title, size_t n) {
        return QString::fromLatin1(title) + QStringLiteral(" (%1)").arg(n);
    };
    SelectionSection tables{"table", QStringLiteral("table_chart"), count("Tables", assets.tables.size()), {}};
    for (const auto& t : assets.tables) tables.items.push_back({t.name, q(t.name), sizeText(t.sizeBytes)});
    SelectionSection scripts{"script", QStringLiteral("code"), count("SQL Scripts", assets.scripts.size()), {}};
    for (const auto& s : assets.scripts) scripts.items.push_back({s.name, q(s.name), sizeText(s.sizeBytes)});
    SelectionSection flows{"flow", QStringLiteral("account_tree"), count("Flows", assets.flows.size()), {}};
    for (const auto& f : assets.flows) flows.items.push_back({f.name, q(f.name), sizeText(f.sizeBytes)});
    SelectionSection charts{
        "visualization", QStringLiteral("pie_chart"), count("Visualizations", assets.visualizations.size()), {}};
    // Charts are keyed by visualizationId, not by name as the other kinds are; the name is only
    // what the user reads.
    for (const auto& v : assets.visualizations) {
        charts.items.push_back(
            {v.visualizationId, q(v.name), q(v.chartType) + QStringLiteral(" \u00B7 ") + sizeText(v.sizeBytes)});
    }
    return {tables, scripts, flows, charts};
}

}  // namespace

void ExportQxjProjectDialog::show(QWidget* window, DatabaseWorker& worker, const std::string& projectName,
                                  const std::string& projectPath) {
    auto* waiting = new WaitingDialog(QStringLiteral("Loading project assets..."), window);
    waiting->open();
    // The window may be destroyed while the assets load, so both replies check this guarded
    // pointer before using it.
    QPointer<QWidget> owner(window);
    worker.post<QxjExportableAssets>(
        [projectPath](DuckDbManager& db) { return QxjProjectExporter::loadExportableAssets(db, projectPath); }, waiting,
        [waiting, owner, &worker, projectName, projectPath](QxjExportableAssets assets) {
            // The waiting dialog is closed first on both outcomes, so it doesn't stay in front of
            // the message or dialog that follows.
            waiting->finish();
            if (!owner) return;
            if (assets.isEmpty()) {
                MessageBar::show(
                    owner, QStringLiteral("This project has no tables, scripts, flows, or visualizations to export."),
                    MessageBar::Kind::warning, 4000);
                return;
            }
            // The new file is suggested next to the source. For project "Sales" stored at
            // /data/Sales.qxj this gives the folder /data and the name Sales_Extract.qxj.
            const QString folder = QFileInfo(q(projectPath)).absolutePath();
            auto* dialog = new ExportProjectDialog(worker, projectPath, std::move(assets), folder,
                                                   q(projectName) + QStringLiteral("_Extract.qxj"), owner);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        [waiting, owner](const DatabaseError& error) {
            waiting->finish();
            if (owner) {
                MessageBar::show(owner, QStringLiteral("Could not load project assets: ") + q(error.message),
                                 MessageBar::Kind::error, 8000);
            }
        });
}

// The body reads assets_ and sourcePath_, since the parameters have been moved from by then.
// selection_ must be filled before the section list is built on it, and setOutputFolder and
// refreshEstimate come last because they write to labels created along the way.
ExportProjectDialog::ExportProjectDialog(DatabaseWorker& worker, std::string sourcePath, QxjExportableAssets assets,
                                         const QString& defaultFolder, const QString& defaultFileName, QWidget* window)
    : QDialog(window),
      worker_(worker),
      sourcePath_(std::move(sourcePath)),
      assets_(std::move(assets)),
      defaultFileName_(defaultFileName),
      window_(window) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("exportProjectDialog"), QStringLiteral("Export Project"));
    setFixedSize(640, 680);
    auto* source = new QLabel(QStringLiteral("Source: ") + QFileInfo(q(sourcePath_)).fileName(), this);
    source->setObjectName(QStringLiteral("exportSourceLabel"));
    column->addWidget(source);
    column->addWidget(mutedLabel(QStringLiteral("Choose tables, flows, SQL scripts, and visualizations to include. "
                                                "Variables and the command log are not exported."),
                                 this));
    // The secrets go along whatever is chosen: say so before the file leaves the machine.
    auto* secrets = mutedLabel(QStringLiteral("Every stored secret is copied too, still encrypted with your key on "
                                              "this machine."),
                               this);
    secrets->setObjectName(QStringLiteral("exportSecretsNote"));
    column->addWidget(secrets);
    for (const auto& t : assets_.tables) selection_.add("table", t.name);
    for (const auto& s : assets_.scripts) selection_.add("script", s.name);
    for (const auto& f : assets_.flows) selection_.add("flow", f.name);
    for (const auto& v : assets_.visualizations) selection_.add("visualization", v.visualizationId);
    sections_ = new SelectionSectionList(selection_, sectionsOf(assets_), true, this);
    column->addWidget(sections_, 1);
    connect(sections_, &SelectionSectionList::selectionChanged, this, &ExportProjectDialog::refreshEstimate);

    estimate_ = new QLabel(this);
    estimate_->setObjectName(QStringLiteral("exportEstimateLabel"));
    column->addWidget(estimate_);
    column->addSpacing(4);
    column->addWidget(new QLabel(QStringLiteral("Output folder"), this));
    auto* folderRow = new QHBoxLayout;
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("exportFolderLabel"));
    folder_->setWordWrap(true);
    // Caps the label at two text lines plus 2 pixels, for example 34 with a line spacing of 16.
    // setOutputFolder shortens the path to suit this height.
    folder_->setMaximumHeight(folder_->fontMetrics().lineSpacing() * 2 + 2);
    folderRow->addWidget(folder_, 1);
    browse_ =
        new QPushButton(IconFont::icon(QStringLiteral("folder_open"), Theme::instance().color(ColorRole::icon), 18),
                        QStringLiteral("Browse"), this);
    browse_->setObjectName(QStringLiteral("exportBrowseButton"));
    folderRow->addWidget(browse_, 0, Qt::AlignTop);
    column->addLayout(folderRow);
    connect(browse_, &QPushButton::clicked, this, &ExportProjectDialog::pickOutputFolder);
    column->addWidget(new QLabel(QStringLiteral("File name"), this));
    fileName_ = new QLineEdit(defaultFileName_, this);
    fileName_->setObjectName(QStringLiteral("exportFileNameEdit"));
    column->addWidget(fileName_);

    // Spinner and label sit in one widget, so setExporting can show or hide both with a single
    // call.
    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new BusySpinner(18, progressRow_, 2.0);
    progressLayout->addWidget(spinner_);
    progress_ = new QLabel(progressRow_);
    progress_->setObjectName(QStringLiteral("exportProgressLabel"));
    progressLayout->addWidget(progress_, 1);
    progressRow_->setVisible(false);
    column->addWidget(progressRow_);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("exportNoticeLabel"));
    notice_->setWordWrap(true);
    notice_->setVisible(false);
    column->addWidget(notice_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("exportCancelButton"));
    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("exportButton"));
    // As the default button, Export also answers Enter pressed in the file name field.
    export_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(export_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &ExportProjectDialog::reject);
    connect(export_, &QPushButton::clicked, this, &ExportProjectDialog::exportSelected);
    setOutputFolder(defaultFolder);
    refreshEstimate();
}

// Trims the name, falls back to the default when nothing is left, and compares the ending without
// regard to case. "Audit" becomes Audit.qxj, while "Audit.QXJ" is kept as typed.
QString ExportProjectDialog::resolveOutputPath() const {
    QString name = fileName_->text().trimmed();
    if (name.isEmpty()) name = defaultFileName_;
    if (!name.toLower().endsWith(QStringLiteral(".qxj"))) name += QStringLiteral(".qxj");
    return QDir(outputFolder_).filePath(name);
}

// Escape, the window's close button and Cancel all end up here, so this one test keeps the dialog
// alive until the worker has answered. The success path closes through accept, which this doesn't
// block.
void ExportProjectDialog::reject() {
    if (!exporting_) QDialog::reject();
}

// outputFolder_ changes only in the callback, so leaving the chooser without a pick keeps the
// current folder.
void ExportProjectDialog::pickOutputFolder() {
    openChooser(this, QStringLiteral("exportFolderChooser"), QStringLiteral("Select export folder"), outputFolder_, {},
                true, [this](const QString& folder) { setOutputFolder(folder); });
}

// outputFolder_ keeps the exact path for resolveOutputPath; only the label gets the shortened,
// altered text. The floor of 440 serves the call from the constructor, when the label has no real
// width from the layout yet.
void ExportProjectDialog::setOutputFolder(const QString& folder) {
    outputFolder_ = folder;
    // Two lines at most: long paths lose their middle, and may wrap after any separator.
    const int width = std::max(folder_->width(), 440);
    // The budget is two label widths less 24 pixels: at 440 wide that is 440 * 2 - 24 = 856.
    const QString shown = folder_->fontMetrics().elidedText(folder, Qt::ElideMiddle, width * 2 - 24);
    // The zero-width spaces go in after eliding, so they take no part in the measuring. They must
    // stay out of outputFolder_, where they would become part of the file path. The tooltip shows
    // the path in full.
    folder_->setText(QString(shown).replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
    folder_->setToolTip(folder);
}

// Works from the sizes already loaded in assets_ and needs no database, so it can run on the GUI
// thread at each change of the selection.
void ExportProjectDialog::refreshEstimate() {
    const auto set = [this](const char* kind) {
        const auto names = selection_.selected(kind);
        return std::set<std::string>(names.begin(), names.end());
    };
    // The four sets have the same type, so a swapped pair would still compile. The order here is
    // flows, scripts, tables, visualizations, which differs from the order on screen.
    const int64_t bytes = QxjProjectExporter::estimateExportSizeBytes(assets_, set("flow"), set("script"), set("table"),
                                                                      set("visualization"));
    estimate_->setText(QStringLiteral("Estimated export size: ") + sizeText(bytes));
}

// Switches the whole dialog between editing and busy. The flag and the controls change together,
// so reject and exportSelected agree with what the user can click. Called with false and no text,
// it also clears the last progress message.
void ExportProjectDialog::setExporting(bool exporting, const QString& progress) {
    exporting_ = exporting;
    sections_->setControlsEnabled(!exporting);
    for (QWidget* control : {static_cast<QWidget*>(browse_), static_cast<QWidget*>(fileName_),
                             static_cast<QWidget*>(cancel_), static_cast<QWidget*>(export_)}) {
        // Cancel is disabled too: an export that has started can't be stopped from this dialog.
        control->setEnabled(!exporting);
    }
    progress_->setText(progress);
    progressRow_->setVisible(exporting);
}

// Reuses one label for warnings and errors, so a new notice replaces the one before it.
void ExportProjectDialog::showNotice(const QString& text, bool error) {
    const QColor color = Theme::instance().color(error ? ColorRole::error : ColorRole::warning);
    notice_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    notice_->setText(text);
    notice_->setVisible(true);
    // An error gets no timer and stays readable until the next export attempt hides it or another
    // notice replaces it.
    if (error) return;
    // A warning goes after 4 seconds, unless another notice took its place.
    QTimer::singleShot(4000, notice_, [label = notice_, text] {
        if (label->text() == text) label->setVisible(false);
    });
}

// Checks the input, freezes it into local copies and hands the work to the database worker. Both
// refusals return before setExporting, so the dialog stays editable after them.
void ExportProjectDialog::exportSelected() {
    if (exporting_) return;
    notice_->setVisible(false);
    if (!selection_.anySelected()) {
        showNotice(QStringLiteral("Select at least one table, script, flow, or visualization to export."), false);
        return;
    }
    if (outputFolder_.trimmed().isEmpty()) {
        showNotice(QStringLiteral("Choose a folder for the exported project."), false);
        return;
    }
    // Resolved once, so the file written, the exported signal and the success message all refer to
    // the same path.
    const QString target = resolveOutputPath();
    // Plain positional initialisation again, in the order flows, scripts, tables, visualizations.
    // All four come from the same call, so the compiler wouldn't notice a mix-up.
    QxjExportSelection chosen{selection_.selected("flow"), selection_.selected("script"), selection_.selected("table"),
                              selection_.selected("visualization")};
    setExporting(true, QStringLiteral("Starting export..."));
    // The progress callback can outlive the dialog. This guarded pointer is copied along with it
    // and is tested only on the GUI thread.
    QPointer<ExportProjectDialog> self(this);
    // Progress arrives on the worker thread; the label follows it while the dialog is there.
    auto progress = [self](const std::string& message) {
        // The call is queued on the application object, not on the dialog, so the worker thread
        // doesn't need the dialog to exist when it posts.
        QMetaObject::invokeMethod(
            qApp,
            [self, text = q(message)] {
                // The exporting_ test drops a message that is delivered after the export has
                // ended, so it can't overwrite the cleared label.
                if (self && self->exporting_) self->progress_->setText(text);
            },
            Qt::QueuedConnection);
    };
    // The job captures values only, not `this`, because it runs on the worker thread while the GUI
    // thread owns the dialog's members.
    worker_.post(
        [target = target.toStdString(), progress, chosen, source = sourcePath_](DuckDbManager& db) {
            QxjProjectExporter::exportToNewQxj(db, target, progress, chosen, source);
        },
        this,
        [this, target] {
            // Only the flag is reset, as the dialog is about to close and its controls needn't
            // come back.
            exporting_ = false;
            // Emitted before accept, so receivers run while the dialog is still open. The message
            // goes on window_ because a bar on this dialog would vanish with it.
            emit exported(target);
            if (window_) {
                MessageBar::show(window_, QStringLiteral("Exported project to ") + QFileInfo(target).fileName(),
                                 MessageBar::Kind::success);
            }
            accept();
        },
        [this](const DatabaseError& error) {
            // The controls come back before the notice appears, so the user can change the folder
            // or name and try again. Selection and fields weren't touched by the attempt.
            setExporting(false);
            showNotice(QStringLiteral("Export failed: ") + q(error.message), true);
        });
}

}  // namespace fernhollow::ui
