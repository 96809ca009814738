/*
 * Drives the wizard page that turns one sheet of an Excel workbook into a table import. A chosen
 * path is read in the background, a sheet is picked, its first rows fill the column model, and a
 * second background pass then profiles the whole sheet. The steps share the workbook, the selected
 * sheet and the model, and `refresh` redraws the page from that state. A load counter lets late
 * results of an earlier file be dropped. The primary action builds a configuration from the model
 * and then saves it, hands it to the opener or imports it on the database worker.
 */
#include "ui/importers/excel_import_screen.h"
#include "ui/shell/qt_text.h"

#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ExcelImportScreen::ExcelImportScreen(ExcelImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"excel", "Import Excel", "Select Excel file",
                        inputs.mode == ExcelImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    // Set before the panes are built, because the options card and the columns pane are handed
    // this model while they are constructed.
    model_.aclProjectTable = forAclProject();
    model_.numbersInShortestForm = true;
    setPanes(buildLeftPane(), buildRightPane());
    // Has to follow `setPanes`: `tableName_` is null or unset until `buildRightPane` takes it from
    // the columns pane. A stored configuration replaces this default below.
    tableName_->setText("imported_excel");
    if (!config_text::isBlank(inputs_.initialConfigJson)) {
        try {
            pendingConfig_ = ExcelImportConfig::fromJsonString(inputs_.initialConfigJson);
            tableName_->setText(q(pendingConfig_->tableName));
            model_.ignoreRowsText = std::to_string(pendingConfig_->ignoreFirstRows);
            model_.useFirstRowAsHeader = pendingConfig_->useFirstRowAsHeader;
        } catch (const std::exception&) {
            pendingConfig_.reset();  // a configuration that does not read is none
        }
    }
    // The stored configuration stays pending through the load and is used up in `sheetRowsLoaded`,
    // when there are rows to apply its column types to. The `refresh` after it draws the page also
    // when there is nothing to load.
    if (pendingConfig_) loadPath(pendingConfig_->filePath);
    refresh();
}

QWidget* ExcelImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / file"));

    fileBox_ = new ImportFileBox("excel", "Select Excel file", "Choose an Excel file (.xls / .xlsx) to begin.");
    auto* sheetColumn = new QVBoxLayout;
    sheetColumn->addWidget(importWizardFieldLabel("Tab"));
    sheets_ = new QComboBox;
    sheets_->setObjectName("excelSheet");
    sheets_->setMinimumWidth(120);
    sheetColumn->addWidget(sheets_);
    sheetColumn->addStretch(1);
    fileBox_->addBeside(sheetColumn);
    layout->addWidget(fileBox_);

    QLabel* note = nullptr;
    if (forAclProject()) {
        note = importWizardFieldLabel("(Leading blank rows are auto-ignored)");
        note->setObjectName("excelBlankRowsNote");
    }
    // A change in the options can alter which columns the sheet has, so the model's column types
    // are synced before the page is redrawn.
    options_ = new ImportSheetOptionsCard("excel", model_, [this] {
        syncColumns();
        refresh();
    }, note);
    layout->addWidget(options_);
    wholeSheet_ = importWholeSheetLabel("excelWholeSheet");
    layout->addWidget(wholeSheet_);
    rawRows_ = new ImportRawRowsCard("No rows in this sheet.", "excelRawData");
    layout->addWidget(rawRows_, 1);

    connect(fileBox_->folder(), &QToolButton::clicked, this, &ExcelImportScreen::pickFile);
    // `activated` fires for the user's choice and not when code changes the list, so `refresh` can
    // refill the tabs without starting another sheet load. The sheet name comes from the item's
    // data rather than from its label.
    connect(sheets_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) chooseSheet(sheets_->itemData(index).toString().toStdString());
    });
    return pane;
}

QWidget* ExcelImportScreen::buildRightPane() {
    columns_ = new ImportColumnsPane("excel", forAclProject() ? "ACL Analytics Project" : "Fernhollow Project",
                                     "No data to preview");
    // An ACL project's import takes every field under the sheet's names.
    columns_->bindSheetColumns(model_, !forAclProject(), [this] { refresh(); });
    // Points at the field inside the columns pane; the text typed there is what `runPrimary` reads
    // as the table name.
    tableName_ = columns_->tableName();
    return columns_;
}

// ---- loading

void ExcelImportScreen::pickFile() {
    if (loading_) return;
    openImportFileChooser(this, "Select Excel file", "Excel files (*.xls *.xlsx *.xlsm)", "excelFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

// Drops what was derived from the previous workbook before the read starts: selection, profiles
// and running checks are keyed by sheet name alone, and two workbooks may both have a "Sheet1".
void ExcelImportScreen::loadPath(const std::string& path) {
    loading_ = true;
    workbook_.reset();
    selectedSheet_.reset();
    profiles_.clear();
    checkingSheets_.clear();
    checking_ = false;
    model_.profile.reset();
    // Each load takes the next number. If file A starts as 1 and file B as 2, A's result arriving
    // late still carries 1, no longer matches and is ignored.
    const int generation = ++loadGeneration_;
    refresh();
    runInBackground<ExcelWorkbookData>(
        this,
        [path] {
            // The sheet index is tried first. When it reports an error the workbook is loaded the
            // second way, and that result is used whether or not it has an error too.
            ExcelWorkbookData index = ExcelWorkbookLoader::loadSheetIndex(path);
            if (!index.hasError()) return index;
            return ExcelWorkbookLoader::load(path, ExcelOoxmlPreviewLoader::kPreviewRows);
        },
        [this, generation](ExcelWorkbookData workbook) {
            if (generation == loadGeneration_) workbookLoaded(std::move(workbook));
        });
}

void ExcelImportScreen::workbookLoaded(ExcelWorkbookData workbook) {
    workbook_ = std::move(workbook);
    std::optional<std::string> initial;
    if (!workbook_->hasError() && !workbook_->sheetNames.empty()) {
        const auto& names = workbook_->sheetNames;
        const bool configured =
            pendingConfig_ && std::find(names.begin(), names.end(), pendingConfig_->sheetName) != names.end();
        // A hidden sheet is offered, marked, but not opened first.
        const auto& hidden = workbook_->hiddenSheets;
        const auto visible = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(hidden.begin(), hidden.end(), name) == hidden.end();
        });
        // The order is the configured sheet, even a hidden one, then the first visible sheet, then
        // the first of all when every sheet is hidden. With "Setup" hidden and "Data" visible,
        // "Data" opens.
        initial = configured ? pendingConfig_->sheetName : visible != names.end() ? *visible : names.front();
    }
    selectedSheet_ = initial;
    // A workbook with an error or without sheets ends the load here, since no sheet read follows
    // that would clear `loading_`.
    if (!initial) {
        loading_ = false;
        syncColumns();
        refresh();
        return;
    }
    chooseSheet(*initial);
}

// Records the selection before reading, because the background result is compared with it on
// arrival. The load number is taken as it stands, not raised: choosing a sheet belongs to the
// current workbook, and only another file makes its rows stale.
void ExcelImportScreen::chooseSheet(const std::string& sheet) {
    selectedSheet_ = sheet;
    if (!hasWorkbook()) return refresh();
    const auto held = workbook_->sheets.find(sheet);
    // Rows already held are shown without another read. An empty entry does not count as held, so
    // such a sheet is read again.
    if (held != workbook_->sheets.end() && !held->second.empty()) return sheetRowsLoaded(sheet, held->second);
    loading_ = true;
    refresh();
    const std::string path = workbook_->filePath;
    const int generation = loadGeneration_;
    // A preview that yields nothing becomes an empty sheet, so the page still leaves its busy
    // state.
    runInBackground<RawSheetRows>(
        this, [path, sheet] { return ExcelWorkbookLoader::loadSheetPreview(path, sheet).value_or(RawSheetRows{}); },
        [this, sheet, generation](RawSheetRows rows) {
            if (generation != loadGeneration_) return;
            // A sheet passed over on the way to another (arrow keys on the tab list) is kept for
            // later, but its rows, name and proposals are not the shown sheet's.
            if (selectedSheet_ != sheet) {
                workbook_->sheets[sheet] = std::move(rows);
                return;
            }
            sheetRowsLoaded(sheet, std::move(rows));
        });
}

// Makes the sheet's rows the shown ones, then either applies the stored configuration, once, or
// proposes settings from the rows. It ends by making sure that a whole-sheet profile is there or
// on its way.
void ExcelImportScreen::sheetRowsLoaded(const std::string& sheet, RawSheetRows rows) {
    workbook_->sheets[sheet] = std::move(rows);
    loading_ = false;
    const auto checked = profiles_.find(sheet);
    model_.profile = checked != profiles_.end() ? std::optional(checked->second) : std::nullopt;
    // The preview rows may be narrower than the sheet, so a profile from an earlier pass widens
    // them again after each fresh store.
    if (model_.profile) widenSheetRows(workbook_->sheets[sheet], model_.profile->width);
    if (pendingConfig_) {
        // Copied before the reset, which destroys the original. With nothing pending, the next
        // sheet chosen goes through the proposals below instead.
        const ExcelImportConfig config = *pendingConfig_;
        pendingConfig_.reset();
        model_.rows = workbook_->sheets[sheet];
        const std::vector<std::string> changes = model_.applyColumnTypesFromConfig(config);
        if (!changes.empty()) {
            askAboutChangedImportColumns(this, "sheet \"" + sheet + "\"", changes, [this] {
                model_.clearColumnChoices();
                refresh();
            });
        }
    } else {
        // A task's stored name stays; otherwise the name follows the file and the sheet.
        if (config_text::isBlank(inputs_.initialConfigJson) && !workbook_->filePath.empty())
            tableName_->setText(q(ExcelImportColumnModel::suggestTableNameFromFileAndSheet(workbook_->filePath, sheet)));
        // The order matters: the new sheet's rows must be in the model before rows to skip and a
        // header are proposed, and the types are synced once more because those proposals can
        // change the columns.
        syncColumns();
        model_.proposeRowsToSkip();
        model_.proposeHeaderRow();
        model_.syncColumnTypes();
    }
    if (!model_.profile) checkWholeSheet(sheet);
    // `checking_` speaks for the shown sheet alone. If A is still being checked and the user moves
    // to B, whose profile is held, it turns false while A's pass runs on.
    checking_ = checkingSheets_.count(sheet) > 0;
    if (!checking_) checkError_.clear();
    refresh();
}

// The preview reads the first rows only: the sheet's width and what its other rows hold come
// from one more pass, off the UI thread, before Import may run.
void ExcelImportScreen::checkWholeSheet(const std::string& sheet) {
    checkError_.clear();
    // The set holds the sheets with a pass under way, so going from A to B and back to A does not
    // start a second pass for A.
    if (!checkingSheets_.insert(sheet).second) return;  // its pass is under way already
    const std::string path = workbook_->filePath;
    const int generation = loadGeneration_;
    using Outcome = std::pair<std::optional<XlsxSheetProfile>, std::string>;
    runInBackground<Outcome>(
        this,
        [path, sheet]() -> Outcome {
            // A failure is carried back as text, so the pass still ends in `wholeSheetChecked` and
            // the sheet does not stay marked as being checked.
            try {
                return {XlsxSheetProfile::read(path, sheet, ExcelOoxmlPreviewLoader::kPreviewRows), ""};
            } catch (const std::exception& error) {
                return {std::nullopt, error.what()};
            }
        },
        [this, sheet, generation](Outcome outcome) {
            if (generation == loadGeneration_) wholeSheetChecked(sheet, std::move(outcome.first), std::move(outcome.second));
        });
}

void ExcelImportScreen::wholeSheetChecked(const std::string& sheet, std::optional<XlsxSheetProfile> profile,
                                          std::string error) {
    // Comes before the early returns: a name left in the set would keep `checkWholeSheet` from
    // ever starting another pass for that sheet.
    checkingSheets_.erase(sheet);
    if (!hasWorkbook()) return;
    // Kept even when another sheet is shown, so `sheetRowsLoaded` finds it on return. A failed
    // pass stores nothing, and choosing the sheet again starts a new one.
    if (profile) profiles_[sheet] = *profile;
    if (selectedSheet_ != sheet) return;  // another sheet's pass: the shown sheet's is its own
    // A failed pass ends the wait as well: the primary button is no longer held back, and the note
    // shows the error text.
    checking_ = false;
    checkError_ = std::move(error);
    if (profile) {
        model_.profile = std::move(profile);
        widenSheetRows(workbook_->sheets[sheet], model_.profile->width);
        // The model holds its own copy of the rows, so the widened ones have to be copied in
        // again.
        syncColumns();
    }
    refresh();
}

// One note at a time: a running check comes before its error, and an error before the model's own
// notes. The label is hidden when there is no text.
void ExcelImportScreen::showWholeSheetNotes() {
    QString text;
    if (checking_) {
        text = "Checking the whole sheet…";
    } else if (!checkError_.empty()) {
        text = q("The whole sheet could not be read: " + checkError_);
    } else if (selectedSheet_) {
        text = wholeSheetNotesText(model_);
    }
    wholeSheet_->setText(text);
    wholeSheet_->setVisible(!text.isEmpty());
}

// Copies the selected sheet's rows into the model, or leaves it without rows when there is no
// workbook, selection or entry, and then brings the column types into line.
void ExcelImportScreen::syncColumns() {
    model_.rows.clear();
    if (hasWorkbook() && selectedSheet_) {
        const auto found = workbook_->sheets.find(*selectedSheet_);
        if (found != workbook_->sheets.end()) model_.rows = found->second;
    }
    model_.syncColumnTypes();
}

// ---- drawing

void ExcelImportScreen::refresh() {
    const std::string path = workbook_ ? workbook_->filePath : std::string();
    setShownPath(path);
    setFileButtonsEnabled(!loading_);
    fileBox_->folder()->setEnabled(!loading_);
    fileBox_->setPath(path);
    if (loading_) {
        showBusy();
    } else if (workbook_ && workbook_->hasError()) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.title = *workbook_->error;
        contents.expectedPath = !config_text::isBlank(workbook_->filePath) ? workbook_->filePath
                                : pendingConfig_                           ? pendingConfig_->filePath
                                                                           : std::string();
        contents.chooseButtonLabel = "Choose another file";
        const std::string configuredTable = pendingConfig_ ? config_text::trim(pendingConfig_->tableName) : std::string();
        contents.details.emplace_back("Expected sheet", pendingConfig_ ? config_text::trim(pendingConfig_->sheetName) : "");
        // Not the previous workbook's table: the one this file would make.
        const std::string suggested =
            workbook_->filePath.empty() ? config_text::trim(tableName_->text().toStdString())
                                        : ExcelImportColumnModel::suggestTableNameFromFileAndSheet(workbook_->filePath, "");
        contents.details.emplace_back("Output table", configuredTable.empty() ? suggested : configuredTable);
        // A failed load leaves the configuration pending, so its fields can be listed here and are
        // still there for a replacement file. A name without a stored type is listed as "string":
        // with three names and two types, the third gets it.
        if (pendingConfig_) {
            for (std::size_t i = 0; i < pendingConfig_->columnNames.size(); ++i) {
                const auto& types = pendingConfig_->columnTypes;
                contents.expectedFields.push_back({pendingConfig_->columnNames[i], i < types.size() ? types[i] : "string"});
            }
        }
        if (!contents.expectedFields.empty())
            contents.hint =
                "Choose a replacement workbook. If it has the same sheet name, that sheet and these field types will be applied.";
        showMissingFile(contents);
    } else {
        showPanes();
    }

    showImportSheetChoice(sheets_, hasWorkbook() ? workbook_->sheetNames : std::vector<std::string>{}, selectedSheet_,
                          hasWorkbook() ? workbook_->hiddenSheets : std::vector<std::string>{});
    options_->showModel();
    rawRows_->showRows(model_.rows, model_.ignoreFirstRows());
    columns_->showSheetColumns(model_, 160);
    showWholeSheetNotes();
    // Import waits for the whole-sheet check as well as for the rows, since the preview alone does
    // not show what the later rows hold.
    setPrimaryState(hasWorkbook() && selectedSheet_.has_value() && !loading_ && !checking_, importing_);
}

// ---- the primary action

void ExcelImportScreen::runPrimary() {
    // Repeats the button's conditions, so a call that arrives by another way while work is under
    // way does nothing.
    if (importing_ || loading_ || checking_) return;
    const auto config = model_.tryBuildConfig(hasWorkbook() ? workbook_->filePath : std::string(), selectedSheet_,
                                              tableName_->text().toStdString());
    if (!hasWorkbook() || !config) {
        showImportWizardNotice(this, "Choose a valid sheet, set a table name, and ensure there are columns.");
        return;
    }
    // Without this, a configuration with every column ignored would go on to be saved or imported
    // with no column chosen.
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    // Tested before the ACL case, so in task mode the configuration is saved as JSON with its
    // fields and no import starts, whatever the project.
    if (inputs_.mode == ExcelImportScreenMode::visualFlowTaskOnly) {
        emit saved({config->toJsonString(), config->tableName, ExcelImportColumnModel::aclFieldsForConfig(*config)});
        accept();
        return;
    }
    if (forAclProject()) {
        emit configured(*config);  // the page that opened the wizard turns it into ACL commands
        accept();
        return;
    }
    const ExcelImportConfig importConfig = *config;
    // Shared between the import job, which fills it, and the summary callback, which reads it
    // afterwards. Both lambdas hold a reference, so it outlives this method and the raw pointer
    // given to the importer stays valid during the job.
    auto check = std::make_shared<ConversionCheck>();
    startDirectImport(
        worker_, inputs_.projectPath, importConfig.tableName,
        [importConfig, check](DuckDbManager& db) -> std::optional<int64_t> {
            return ExcelDuckDbImporter::importExcelConfigToDuckDb(db, importConfig, "excel_import", std::nullopt,
                                                                  std::nullopt, true, check.get());
        },
        [this, table = importConfig.tableName](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

}  // namespace fernhollow::ui
