#include "ui/importers/excel_import_screen.h"
#include "ui/shell/qt_text.h"

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/excel/excel_duckdb_importer.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/shell/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

using ColumnType = ExcelImportColumnModel::ColumnType;


const std::vector<ColumnType>& excelColumnTypes() {
    static const std::vector<ColumnType> types = {ColumnType::stringType, ColumnType::numeric, ColumnType::date,
                                                  ColumnType::dateTime, ColumnType::ignore};
    return types;
}

}  // namespace

ExcelImportScreen::ExcelImportScreen(ExcelImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"excel", "Import Excel", "Select Excel file",
                        inputs.mode == ExcelImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    model_.aclProjectTable = forAclProject();
    setPanes(buildLeftPane(), buildRightPane());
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

    QVBoxLayout* optionsLayout = nullptr;
    auto* optionsCard = importWizardCard(&optionsLayout);
    auto* optionsRow = new QHBoxLayout;
    header_ = new QCheckBox("Use first line as header");
    header_->setObjectName("excelHeader");
    optionsRow->addWidget(header_, 1);
    auto* ignoreColumn = new QVBoxLayout;
    auto* ignoreLabel = new QHBoxLayout;
    ignoreLabel->addWidget(importWizardFieldLabel("Ignore lines"));
    if (forAclProject()) {
        auto* note = importWizardFieldLabel("(Leading blank rows are auto-ignored)");
        note->setObjectName("excelBlankRowsNote");
        ignoreLabel->addWidget(note);
    }
    ignoreLabel->addStretch(1);
    ignoreColumn->addLayout(ignoreLabel);
    ignoreRows_ = new ImportIgnoreLinesRow("excel");
    ignoreColumn->addWidget(ignoreRows_);
    optionsRow->addLayout(ignoreColumn, 1);
    optionsLayout->addLayout(optionsRow);
    layout->addWidget(optionsCard);

    QVBoxLayout* rawLayout = nullptr;
    auto* rawCard = importWizardCard(&rawLayout);
    rawLayout->addWidget(importWizardFieldLabel("Raw data (skipped rows shaded)"));
    rawModel_ = new ImportRawRowsModel;
    rawArea_ = new ImportPreviewArea("No rows in this sheet.", newImportRawRowsView(rawModel_, "excelRawData"));
    rawLayout->addWidget(rawArea_, 1);
    layout->addWidget(rawCard, 1);

    connect(fileBox_->folder(), &QToolButton::clicked, this, &ExcelImportScreen::pickFile);
    connect(sheets_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) chooseSheet(sheets_->itemText(index).toStdString());
    });
    connect(header_, &QCheckBox::clicked, this, [this](bool on) {
        model_.useFirstRowAsHeader = on;
        syncColumns();
        refresh();
    });
    connect(ignoreRows_, &ImportIgnoreLinesRow::edited, this, [this](const QString& text) {
        model_.ignoreRowsText = text.toStdString();
        syncColumns();
        refresh();
    });
    connect(ignoreRows_, &ImportIgnoreLinesRow::adjusted, this, [this](int delta) {
        const int current = model_.ignoreFirstRows();
        const int next = std::clamp(current + delta, 0, 999999);
        if (next == current && delta < 0) return;
        model_.ignoreRowsText = std::to_string(next);
        syncColumns();
        refresh();
    });
    return pane;
}

QWidget* ExcelImportScreen::buildRightPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 8);
    layout->addWidget(importWizardPaneTitle(forAclProject() ? "ACL Analytics Project" : "Fernhollow Project"));
    tableName_ = addImportTableNameCard(layout, "excelTableName", "my_import_table");
    QVBoxLayout* previewLayout = nullptr;
    auto* previewCard = importWizardCard(&previewLayout);
    previewCounts_ = addImportPreviewHeading(previewLayout, "Column preview", "excelPreviewCounts");
    preview_ = new ImportPreviewTable;
    previewArea_ = new ImportPreviewArea("No data to preview", preview_);
    previewLayout->addWidget(previewArea_, 1);
    layout->addWidget(previewCard, 1);

    bindImportPreview(preview_, this, model_, excelColumnTypes(), [this] { refresh(); });
    return pane;
}

// ---- loading

void ExcelImportScreen::pickFile() {
    if (loading_) return;
    openImportFileChooser(this, "Select Excel file", "Excel files (*.xls *.xlsx)", "excelFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

void ExcelImportScreen::loadPath(const std::string& path) {
    loading_ = true;
    workbook_.reset();
    selectedSheet_.reset();
    const int generation = ++loadGeneration_;
    refresh();
    runInBackground<ExcelWorkbookData>(
        this,
        [path] {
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
        initial = configured ? pendingConfig_->sheetName : names.front();
    }
    selectedSheet_ = initial;
    if (!initial) {
        loading_ = false;
        syncColumns();
        refresh();
        return;
    }
    chooseSheet(*initial);
}

void ExcelImportScreen::chooseSheet(const std::string& sheet) {
    selectedSheet_ = sheet;
    if (!hasWorkbook()) return refresh();
    const auto held = workbook_->sheets.find(sheet);
    if (held != workbook_->sheets.end() && !held->second.empty()) return sheetRowsLoaded(sheet, held->second);
    loading_ = true;
    refresh();
    const std::string path = workbook_->filePath;
    const int generation = loadGeneration_;
    runInBackground<RawSheetRows>(
        this, [path, sheet] { return ExcelWorkbookLoader::loadSheetPreview(path, sheet).value_or(RawSheetRows{}); },
        [this, sheet, generation](RawSheetRows rows) {
            if (generation == loadGeneration_) sheetRowsLoaded(sheet, std::move(rows));
        });
}

void ExcelImportScreen::sheetRowsLoaded(const std::string& sheet, RawSheetRows rows) {
    workbook_->sheets[sheet] = std::move(rows);
    loading_ = false;
    if (pendingConfig_) {
        const ExcelImportConfig config = *pendingConfig_;
        pendingConfig_.reset();
        model_.rows = workbook_->sheets[sheet];
        model_.applyColumnTypesFromConfig(config);
    } else {
        // A task's stored name stays; otherwise the name follows the file and the sheet.
        if (config_text::isBlank(inputs_.initialConfigJson) && !workbook_->filePath.empty())
            tableName_->setText(q(ExcelImportColumnModel::suggestTableNameFromFileAndSheet(workbook_->filePath, sheet)));
        syncColumns();
    }
    refresh();
}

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
        contents.details.emplace_back("Output table", configuredTable.empty()
                                                          ? config_text::trim(tableName_->text().toStdString())
                                                          : configuredTable);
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

    {
        const QSignalBlocker block(sheets_);
        sheets_->clear();
        if (hasWorkbook())
            for (const auto& sheet : workbook_->sheetNames) sheets_->addItem(q(sheet));
        if (selectedSheet_) sheets_->setCurrentText(q(*selectedSheet_));
        sheets_->setEnabled(sheets_->count() > 0);
    }
    {
        const QSignalBlocker block(header_);
        header_->setChecked(model_.useFirstRowAsHeader);
    }
    ignoreRows_->setText(model_.ignoreRowsText);
    rawModel_->reset(model_.rows, model_.ignoreFirstRows());
    rawArea_->showState(false, !model_.rows.empty());
    refreshPreview();
    setPrimaryState(hasWorkbook() && selectedSheet_.has_value() && !loading_, importing_);
}

void ExcelImportScreen::refreshPreview() {
    const auto headers = model_.previewColumnHeaders();
    const auto rows = model_.previewDataRows();
    previewCounts_->setText(importPreviewCounts(rows.size(), headers.size()));
    previewArea_->showState(false, !headers.empty());
    QStringList labels;
    for (auto type : excelColumnTypes()) labels << q(importColumnKindLabel(type));
    showImportPreview(
        preview_, model_, headers.size(), rows, [this](std::size_t i) { return std::optional(model_.columnType(i)); },
        [&](std::size_t i, ImportPreviewColumn& column) {
            const auto& types = excelColumnTypes();
            column.name = q(headers[i]);
            column.typeLabels = labels;
            column.typeIndex = static_cast<int>(std::find(types.begin(), types.end(), model_.columnType(i)) - types.begin());
            column.width = 160;
        });
}

// ---- the primary action

void ExcelImportScreen::runPrimary() {
    if (importing_ || loading_) return;
    const auto config = model_.tryBuildConfig(hasWorkbook() ? workbook_->filePath : std::string(), selectedSheet_,
                                              tableName_->text().toStdString());
    if (!hasWorkbook() || !config) {
        showImportWizardNotice(this, "Choose a valid sheet, set a table name, and ensure there are columns.");
        return;
    }
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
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
