/*
 * Builds the dialog frame the import wizards share and carries a direct import from the table-name
 * check to the closing of the page. A derived page supplies pickFile(), runPrimary() and
 * refresh(); the frame calls them from its buttons and whenever its state changes.
 * startDirectImport() asks the worker whether the table exists, lets the user decide about
 * replacing it, and runDirectImportJob() then does the work and reports the outcome. `importing_`
 * is the state shared by these steps: it is set before work is posted, cleared when an answer
 * arrives, and each change is followed by refresh(). The questions are message boxes opened
 * without blocking, so whatever follows an answer lives in a callback.
 */
#include "ui/importers/import_wizard_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/direct_import.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json/json_import_column_settings.h"
#include "ui/dialogs/scrolling_message_text.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/background_task.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// pickFile(), runPrimary() and refresh() are pure virtual, so nothing here may call them during
// construction; they are reached only from click handlers that run later.
ImportWizardPage::ImportWizardPage(const Frame& frame, QWidget* parent) : QDialog(parent), frame_(frame) {
    setObjectName(frame.prefix + "ImportScreen");
    setWindowTitle(frame.emptyTitle);
    // Never larger than the application's window it opens over (through a task editor or not),
    // which may be smaller than the wizard's own size.
    QWidget* outer = parent ? parent->window() : nullptr;
    while (outer && outer->parentWidget()) outer = outer->parentWidget()->window();
    // Width and height are capped separately: over an outer window of 1000 x 900 the wizard opens
    // at 1000 x 760. Without a parent it takes the full 1180 x 760.
    resize(outer ? QSize(1180, 760).boundedTo(outer->size()) : QSize(1180, 760));
    QPalette page = palette();
    page.setColor(QPalette::Window, importWizardCanvasColor());
    setPalette(page);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* titleRow = new QHBoxLayout;
    title_ = new ImportElidedLabel;
    title_->setObjectName(frame.prefix + "Title");
    QFont titleFont = Theme::font(TextStyle::titleLarge);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    // The title takes all spare width but may shrink to 80 pixels, which leaves room for the
    // folder button beside a long file name.
    title_->setMinimumWidth(80);
    titleRow->addWidget(title_, 1);
    folder_ = importWizardFolderButton(frame.folderTooltip, frame.prefix + "TitleFolder");
    titleRow->addWidget(folder_);
    layout->addLayout(titleRow);

    // The body stacks three pages: the panes, the missing-file page and the busy page. The panes
    // are added first, so they are the ones shown until another page is chosen.
    body_ = new QStackedWidget;
    main_ = new QWidget;
    auto* mainLayout = new QVBoxLayout(main_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton("Close");
    close->setObjectName(frame.prefix + "Close");
    bottom->addWidget(close);
    primary_ = new QPushButton(frame.taskMode ? "Save" : "Import");
    primary_->setObjectName(frame.prefix + "Primary");
    // Enter presses this button unless another push button has the focus.
    primary_->setDefault(true);
    bottom->addWidget(primary_);
    mainLayout->addLayout(bottom);
    body_->addWidget(main_);
    // The page that says why the file cannot be read has its own way out, as the panes have.
    missingHolder_ = new QWidget;
    auto* missingLayout = new QVBoxLayout(missingHolder_);
    auto* missingBottom = new QHBoxLayout;
    missingBottom->addStretch(1);
    auto* missingClose = new QPushButton("Close");
    missingClose->setObjectName(frame.prefix + "MissingClose");
    missingBottom->addWidget(missingClose);
    missingLayout->addLayout(missingBottom);
    body_->addWidget(missingHolder_);
    connect(missingClose, &QPushButton::clicked, this, &QDialog::reject);
    busy_ = new QWidget;
    auto* busyLayout = new QVBoxLayout(busy_);
    auto* progress = new QProgressBar;
    progress->setObjectName(frame.prefix + "Busy");
    // An empty range makes the bar show activity without a percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(360);
    busyLayout->addStretch(1);
    busyLayout->addWidget(progress, 0, Qt::AlignHCenter);
    busyLayout->addStretch(1);
    body_->addWidget(busy_);
    layout->addWidget(body_, 1);

    connect(folder_, &QToolButton::clicked, this, [this] { pickFile(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(primary_, &QPushButton::clicked, this, [this] { runPrimary(); });
    // This comes last because it uses the title and the folder button; the empty path gives the
    // wizard's empty title and marks the folder as missing.
    setShownPath({});
}

// Meant to be called once, from the derived page. Index 0 puts the panes above the button bar, and
// the stretch of 1 gives them the spare height. A second call would add another pair and leave the
// first in the layout. Until the first call panes() returns null.
void ImportWizardPage::setPanes(QWidget* left, QWidget* right) {
    panes_ = new ImportSplitPanes(left, right);
    static_cast<QVBoxLayout*>(main_->layout())->insertWidget(0, panes_, 1);
}

// Both separators count on every platform: "C:\data\sales.csv" and "data/sales.csv" both give
// "sales.csv". A path without a separator comes back whole, and one that ends in a separator gives
// an empty name.
std::string ImportWizardPage::fileNameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The path must be UTF-8, as QString::fromStdString() reads it so. The tooltip holds the full
// path, since the title shows only its last part.
void ImportWizardPage::setShownPath(const std::string& path) {
    title_->setText(path.empty() ? frame_.emptyTitle : QString::fromStdString(fileNameOf(path)));
    title_->setToolTip(QString::fromStdString(path));
    setImportWizardFolderMissing(folder_, path.empty());
}

void ImportWizardPage::setFileButtonsEnabled(bool enabled) { folder_->setEnabled(enabled); }

void ImportWizardPage::showMissingFile(const ImportLocalFileMissingPanel::Contents& contents) {
    // Deletion is deferred because the panel holds the callback into pickFile(), so this call can
    // arrive while the old panel's own code is still running.
    if (auto* old = missingHolder_->findChild<ImportLocalFileMissingPanel*>()) old->deleteLater();
    static_cast<QVBoxLayout*>(missingHolder_->layout())
        ->insertWidget(0, new ImportLocalFileMissingPanel(contents, [this] { pickFile(); }), 1);
    body_->setCurrentWidget(missingHolder_);
}

void ImportWizardPage::showPanes() { body_->setCurrentWidget(main_); }

void ImportWizardPage::showBusy() { body_->setCurrentWidget(busy_); }

void ImportWizardPage::startDirectImport(DatabaseWorker* worker, const std::string& projectPath, const std::string& table,
                                         std::function<std::optional<int64_t>(DuckDbManager&)> import,
                                         std::function<void(int64_t rows)> imported, bool prefixProjectFailures,
                                         std::function<QString()> losses, std::function<bool()> heldBack) {
    const QString projectPrefix = prefixProjectFailures ? QStringLiteral("Import failed: ") : QString();
    // Checked before `importing_` is set, so this early return leaves the page idle and not stuck
    // as importing.
    if (!worker) {
        showImportWizardFailure(this, projectPrefix + "No DuckDB project is currently open.");
        return;
    }
    // The values must stand in the order of DirectImport's fields. The path and the table name are
    // copied, not moved, because the existence check below still captures them.
    DirectImport job{worker, projectPath, table, std::move(import), std::move(imported), prefixProjectFailures,
                     std::move(losses), std::move(heldBack)};
    importing_ = true;
    refresh();
    // A table of that name is replaced only when the user says so.
    worker->post<bool>(
        [projectPath, table](DuckDbManager& db) { return directImportTableExists(db, projectPath, table); }, this,
        [this, job = std::move(job)](bool exists) mutable {
            if (!exists) {
                runDirectImportJob(std::move(job));
                return;
            }
            // The page counts as idle while the question is open, so a Cancel there needs no
            // clean-up.
            importing_ = false;
            refresh();
            askToReplaceTable(std::move(job));
        },
        [this, job](const DatabaseError&) mutable { runDirectImportJob(std::move(job)); });
}

// QDialog closes on Escape, so withholding the key from it is what keeps the wizard open. Other
// keys, Escape with a modifier, and Escape on a page without choices all take QDialog's usual
// path.
void ImportWizardPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !holdsChoices()) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // The box is found by its object name, so a repeated Escape does not stack a second question.
    if (findChild<QMessageBox*>(frame_.prefix + "DiscardChoices")) return;
    auto* box = new QMessageBox(QMessageBox::Question, "Discard the import?",
                                "Close the wizard and lose the file and column choices made here?", QMessageBox::NoButton,
                                this);
    box->setObjectName(frame_.prefix + "DiscardChoices");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* discard = box->addButton("Discard", QMessageBox::DestructiveRole);
    discard->setObjectName(frame_.prefix + "DiscardChoicesYes");
    // As the only button with the reject role, this one also answers Escape inside the box, so
    // pressing Escape twice keeps the wizard open.
    QPushButton* keep = box->addButton("Keep editing", QMessageBox::RejectRole);
    keep->setObjectName(frame_.prefix + "DiscardChoicesNo");
    box->setDefaultButton(keep);
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* button) {
        if (button == discard) reject();
    });
    box->open();
}

void ImportWizardPage::askToReplaceTable(DirectImport job) {
    auto* box = new QMessageBox(QMessageBox::Question, "Replace table?",
                                "A table named \"" + QString::fromStdString(job.table) +
                                    "\" already exists in the project. Replace it with the imported data?",
                                QMessageBox::NoButton, this);
    box->setObjectName(frame_.prefix + "ReplaceTable");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* replace = box->addButton("Replace", QMessageBox::AcceptRole);
    replace->setObjectName(frame_.prefix + "ReplaceTableYes");
    QPushButton* keep = box->addButton("Cancel", QMessageBox::RejectRole);
    keep->setObjectName(frame_.prefix + "ReplaceTableNo");
    // Enter means Cancel here, so an existing table is not replaced by a reflex key press.
    box->setDefaultButton(keep);
    // The job waits inside the handler and is moved out on Replace. That happens at most once, as
    // a click closes the box and the box is deleted with it. Cancel drops the job and leaves the
    // page open with its choices.
    connect(box, &QMessageBox::buttonClicked, this, [this, replace, job = std::move(job)](QAbstractButton* button) mutable {
        if (button != replace) return;
        importing_ = true;
        refresh();
        runDirectImportJob(std::move(job));
    });
    box->open();
}

// Takes the job apart: the path, table and `import` go to the worker, while `imported`, `losses`
// and `heldBack` stay with the handler that updates the page. There are two ways to fail. A
// failure inside the outcome gets the prefix only if the job asks for it, but a DatabaseError
// always gets it: with the prefix off, "no file" shows as "no file" from the first and "Import
// failed: no file" from the second.
void ImportWizardPage::runDirectImportJob(DirectImport job) {
    const QString projectPrefix = job.prefixProjectFailures ? QStringLiteral("Import failed: ") : QString();
    job.worker->post<DirectImportOutcome>(
        [projectPath = job.projectPath, table = job.table, import = std::move(job.import)](DuckDbManager& db) {
            db.forgetEarlierStopRequest();
            return runDirectImport(db, projectPath, table, import);
        },
        this,
        [this, projectPrefix, imported = std::move(job.imported), losses = std::move(job.losses),
         heldBack = std::move(job.heldBack)](DirectImportOutcome outcome) {
            // Cleared before any branch, so each exit below leaves the page idle.
            importing_ = false;
            refresh();
            if (outcome.failure) {
                showImportWizardFailure(this, projectPrefix + QString::fromStdString(*outcome.failure));
                return;
            }
            // Comes before `imported`, because a held-back import made nothing to report. The page
            // stays open for the wizard's own question.
            if (heldBack && heldBack()) return;
            // Unlike `losses` and `heldBack`, `imported` is called without a test, so it must not
            // be empty.
            imported(outcome.rowCount);
            // Asked only after `imported` has run, so the caller knows of the table even if the
            // user then stays to change types. An empty text means nothing to tell, and the page
            // closes.
            const QString lost = losses ? losses() : QString();
            if (lost.isEmpty()) {
                accept();
                return;
            }
            askAboutConversionLosses(lost);
        },
        [this](const DatabaseError& error) {
            importing_ = false;
            refresh();
            showImportWizardFailure(this, "Import failed: " + QString::fromStdString(error.message));
        });
}

// The table is there already; staying open lets the user change a type and import again over it.
void ImportWizardPage::askAboutConversionLosses(const QString& summary) {
    // A report that counts no loss only says how values are held (date-times kept as UTC,
    // records without a member).
    const bool lost = summary.contains(" did not convert:");
    // The icon and the wording hang on the phrase tested above, so the text that writes the
    // summary and this test must change together. Keeping the table closes the page; the other
    // button only closes the box. Another direct import to the same name then finds the table and
    // goes through the replace question, and `imported` runs again after it succeeds.
    askConversionQuestion(summary,
                          lost ? "The table was imported, but some of the file's values are not in it."
                               : "The table was imported with every value; some are held as said here.",
                          "Keep the table", [this] { accept(); }, lost);
}

// Nothing has been imported yet, so going back needs no undoing: the box closes and `proceed` is
// dropped. The default for `lost` gives the warning form of the box.
void ImportWizardPage::askBeforeConversionLosses(const QString& summary, std::function<void()> proceed) {
    askConversionQuestion(summary, "Some of the file's values will not be in the table.", "Import anyway",
                          std::move(proceed));
}

// The callbacks are called without a test, so neither may be empty. "Go back" runs neither and
// leaves the page as it was. The task mode changes only the wording: "Save anyway" in place of
// "Import anyway", for example.
void ImportWizardPage::askAboutColumnContradictions(const std::vector<CsvColumnContradiction>& contradictions,
                                                    const QString& source, std::function<void()> apply,
                                                    std::function<void()> anyway) {
    QStringList sentences;
    for (const auto& contradiction : contradictions) sentences << QString::fromStdString(csvContradictionSentence(contradiction));
    const bool task = frame_.taskMode;
    auto* box = new QMessageBox(QMessageBox::Warning, "The " + source + " contradicts some column types",
                                "The whole " + source + " was read against the column types before " +
                                    (task ? "saving the task, and these columns would lose values. Nothing was saved."
                                          : "making the table, and these columns would lose values. Nothing was imported."),
                                QMessageBox::NoButton, this);
    box->setObjectName(frame_.prefix + "Contradictions");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(sentences.join("\n"));
    QPushButton* take =
        box->addButton(task ? "Use these choices and save" : "Use these choices and import", QMessageBox::AcceptRole);
    take->setObjectName(frame_.prefix + "ContradictionsApply");
    QPushButton* goOn = box->addButton(task ? "Save anyway" : "Import anyway", QMessageBox::DestructiveRole);
    goOn->setObjectName(frame_.prefix + "ContradictionsAnyway");
    box->addButton("Go back", QMessageBox::RejectRole)->setObjectName(frame_.prefix + "ContradictionsBack");
    box->setDefaultButton(take);
    // One sentence is listed for each contradiction, so the text can grow long; it is made
    // scrollable before the box opens.
    scrollInformativeText(box);
    connect(box, &QMessageBox::buttonClicked, this,
            [take, goOn, apply = std::move(apply), anyway = std::move(anyway)](QAbstractButton* button) {
                if (button == take) apply();
                if (button == goOn) anyway();
            });
    box->open();
}

// `settings` is held by reference through both the check and the question, so it must live as long
// as the page can answer; the text and `columns` are copied. The same `carryOut` serves two cases:
// no contradictions, and the user going on anyway.
void ImportWizardPage::checkJsonRecordsThen(const std::string& text, const JsonImportConfig& columns,
                                            JsonImportColumnSettings& settings, const QString& source,
                                            std::function<void()> carryOut) {
    importing_ = true;
    refresh();
    // Shared ownership lets the task be copied without copying a possibly large text again.
    auto held = std::make_shared<const std::string>(text);
    runInBackground<std::vector<CsvColumnContradiction>>(
        this,
        [columns, held] {
            try {
                // Runs off the UI thread, so it works on its captured copies and touches neither
                // the page nor `settings`.
                return JsonDuckDbImporter::checkTextAgainstColumns(columns, *held);
            } catch (const std::exception&) {
                return std::vector<CsvColumnContradiction>{};  // the import says what is wrong
            }
        },
        [this, &settings, source, carryOut = std::move(carryOut)](std::vector<CsvColumnContradiction> contradictions) {
            importing_ = false;
            refresh();
            // A check that threw also arrives here as an empty list, so `carryOut` runs then too.
            if (contradictions.empty()) return carryOut();
            askAboutColumnContradictions(
                contradictions, source,
                [this, &settings, contradictions] {
                    // All fixes go in before runPrimary(), which starts the primary action over
                    // with the changed settings instead of resuming this one.
                    for (const auto& contradiction : contradictions) settings.applyColumnFix(contradiction);
                    refresh();
                    runPrimary();
                },
                carryOut);
        });
}

// Shared by the questions before and after an import. `keep` runs only for the accepting button;
// "Change column types" or Escape just closes the box, which leaves the page open for editing.
// `lost` selects the icon and title, not what the buttons do.
void ImportWizardPage::askConversionQuestion(const QString& summary, const QString& lead, const QString& keepLabel,
                                             std::function<void()> keep, bool lost) {
    auto* box = new QMessageBox(lost ? QMessageBox::Warning : QMessageBox::Information,
                                lost ? "Some values did not convert" : "How the values are held", lead,
                                QMessageBox::NoButton, this);
    box->setObjectName(frame_.prefix + "ConversionCheck");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(summary);
    box->addButton("Change column types", QMessageBox::RejectRole)->setObjectName(frame_.prefix + "ConversionChange");
    QPushButton* keepButton = box->addButton(keepLabel, QMessageBox::AcceptRole);
    keepButton->setObjectName(frame_.prefix + "ConversionKeep");
    box->setDefaultButton(keepButton);
    // A file of many columns lists many lines: the list scrolls, the buttons stay on the screen.
    scrollInformativeText(box);
    connect(box, &QMessageBox::buttonClicked, this, [keepButton, keep = std::move(keep)](QAbstractButton* button) {
        if (button == keepButton) keep();
    });
    box->open();
}

// `busy` wins over `enabled`: with both true the button is disabled and reads "Importing...", or
// "Saving..." in task mode. That keeps a second click from starting the work twice.
void ImportWizardPage::setPrimaryState(bool enabled, bool busy) {
    primary_->setEnabled(enabled && !busy);
    if (busy) {
        primary_->setText(frame_.taskMode ? "Saving..." : "Importing...");
    } else {
        primary_->setText(frame_.taskMode ? "Save" : "Import");
    }
}

}  // namespace fernhollow::ui
