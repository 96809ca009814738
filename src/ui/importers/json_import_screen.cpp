#include "ui/importers/json_import_screen.h"
#include "ui/shell/qt_text.h"

#include <filesystem>
#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/shell/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

using ColumnType = JsonImportColumnSettings::ColumnType;


const std::vector<ColumnType>& jsonColumnTypes() {
    static const std::vector<ColumnType> types = {ColumnType::stringType, ColumnType::numeric, ColumnType::date,
                                                  ColumnType::dateTime, ColumnType::ignore};
    return types;
}

struct FileText {
    std::string text;
    std::string failure;
    bool missing = false;
};

}  // namespace

JsonImportScreen::JsonImportScreen(JsonImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"json", "Import JSON", "Select JSON file", inputs.mode == JsonImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    setPanes(buildLeftPane(), buildRightPane());
    if (!config_text::isBlank(inputs_.savedConfigJson)) {
        try {
            pendingConfig_ = JsonImportConfig::fromJsonString(inputs_.savedConfigJson);
            tableName_->setText(q(pendingConfig_->tableName));
        } catch (const std::exception&) {
            pendingConfig_.reset();  // a configuration that does not read is dropped
        }
    }
    if (pendingConfig_) loadPath(pendingConfig_->filePath);
    refresh();
}

QWidget* JsonImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / file"));
    fileBox_ = new ImportFileBox("json", "Select JSON file", "Choose a .json file to begin.");
    layout->addWidget(fileBox_);

    QVBoxLayout* pathLayout = nullptr;
    auto* pathCard = importWizardCard(&pathLayout);
    pathCard_ = pathCard;
    pathLayout->addWidget(importWizardFieldLabel("Records path"));
    paths_ = new QComboBox;
    paths_->setObjectName("jsonRecordsPath");
    pathLayout->addWidget(paths_);
    layout->addWidget(pathCard);

    QVBoxLayout* rawLayout = nullptr;
    auto* rawCard = importWizardCard(&rawLayout);
    auto* rawTitle = new QLabel("Raw JSON");
    QFont bold = rawTitle->font();
    bold.setBold(true);
    rawTitle->setFont(bold);
    rawLayout->addWidget(rawTitle);
    error_ = new QLabel;
    error_->setObjectName("jsonError");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::error)) + ";");
    rawLayout->addWidget(error_);
    raw_ = new QPlainTextEdit;
    raw_->setObjectName("jsonRawText");
    raw_->setReadOnly(true);
    raw_->setLineWrapMode(QPlainTextEdit::NoWrap);
    raw_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    raw_->setPlaceholderText("Load a JSON file to preview its contents.");
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    raw_->setFont(mono);
    rawLayout->addWidget(raw_, 1);
    layout->addWidget(rawCard, 1);

    connect(fileBox_->folder(), &QToolButton::clicked, this, &JsonImportScreen::pickFile);
    connect(paths_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(pathOptions_.size())) return;
        recordsPath_ = pathOptions_[static_cast<std::size_t>(index)].path;
        applyParse(recordsPath_);
    });
    return pane;
}

QWidget* JsonImportScreen::buildRightPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 8);
    layout->addWidget(importWizardPaneTitle("Fernhollow Project"));
    tableName_ = addImportTableNameCard(layout, "jsonTableName", "my_import_table");
    QVBoxLayout* previewLayout = nullptr;
    auto* previewCard = importWizardCard(&previewLayout);
    previewCounts_ = addImportPreviewHeading(previewLayout, "Column preview", "jsonPreviewCounts");
    preview_ = new ImportPreviewTable;
    preview_->setHeaderRowHeight(148);
    previewArea_ = new ImportPreviewArea("No tabular data to preview", preview_);
    previewLayout->addWidget(previewArea_, 1);
    layout->addWidget(previewCard, 1);

    connect(tableName_, &QLineEdit::textEdited, this, [this] { refresh(); });
    bindImportPreview(preview_, this, settings_, jsonColumnTypes(), [this] { refresh(); });
    return pane;
}

// ---- loading

void JsonImportScreen::pickFile() {
    if (loading_) return;
    openImportFileChooser(this, "Select JSON file", "JSON files (*.json)", "jsonFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

void JsonImportScreen::loadPath(const std::string& path) {
    loading_ = true;
    path_ = path;
    errorText_.clear();
    fileMissing_ = false;
    const int generation = ++loadGeneration_;
    refresh();
    runInBackground<FileText>(
        this,
        [path] {
            FileText file;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) {
                file.missing = true;
                file.failure = "File not found.";
                return file;
            }
            try {
                file.text = readJsonFileText(path);
            } catch (const std::exception& e) {
                file.failure = e.what();
                file.missing = !std::filesystem::exists(path, ec);
            }
            return file;
        },
        [this, generation](FileText file) {
            if (generation != loadGeneration_) return;
            loading_ = false;
            if (!file.failure.empty()) {
                fileMissing_ = file.missing;
                errorText_ = q(file.failure);
                pathOptions_.clear();
                settings_.setPreview({}, {});
                return refresh();
            }
            rawText_ = std::move(file.text);
            prettyText_ = JsonTabularParser::prettyPrintForPreview(rawText_);
            applyParse(pendingConfig_ && !pendingConfig_->recordsPath.empty() ? pendingConfig_->recordsPath
                                                                              : recordsPath_);
            if (pendingConfig_) {
                const JsonImportConfig config = *pendingConfig_;
                pendingConfig_.reset();
                settings_.applyColumnTypesFromConfig(config);
                refresh();
            }
        });
}

void JsonImportScreen::applyParse(const std::vector<std::string>& preferredPath) {
    const JsonTabularParseResult result = JsonTabularParser::parseDocument(rawText_, preferredPath, 100);
    pathOptions_ = result.dataPaths;
    if (result.hasError()) {
        errorText_ = q(*result.error);
        settings_.setPreview({}, {});
        return refresh();
    }
    errorText_.clear();
    const JsonDataPathOption* selected = pathOptions_.empty() ? nullptr : &pathOptions_.front();
    for (const auto& option : pathOptions_)
        if (option.label == result.selectedLabel) selected = &option;
    recordsPath_ = selected ? selected->path : std::vector<std::string>{};
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : result.rows) {
        std::vector<std::string> line;
        for (const auto& column : result.columns) {
            const auto found = std::find_if(record.begin(), record.end(), [&](const auto& cell) { return cell.first == column; });
            line.push_back(found == record.end() ? std::string() : found->second);
        }
        rows.push_back(std::move(line));
    }
    settings_.setPreview(result.columns, std::move(rows));
    // The name follows the file and the records path, unless a task's configuration named it.
    if (config_text::isBlank(inputs_.savedConfigJson) && !config_text::isBlank(path_)) {
        const std::string suggestion = JsonImportColumnSettings::suggestTableName(path_, pathOptions_.size(), recordsPath_);
        if (!suggestion.empty()) tableName_->setText(q(suggestion));
    }
    refresh();
}

// ---- drawing

void JsonImportScreen::refresh() {
    if (fileMissing_) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.title = errorText_.isEmpty() ? "Could not open JSON file" : errorText_.toStdString();
        contents.expectedPath = !config_text::isBlank(path_) ? path_ : pendingConfig_ ? pendingConfig_->filePath : "";
        contents.chooseButtonLabel = "Choose another file";
        contents.details.emplace_back("Output table", config_text::trim(pendingConfig_ ? pendingConfig_->tableName
                                                                                        : tableName_->text().toStdString()));
        contents.details.emplace_back("Records path",
                                      pendingConfig_ ? config_text::join(pendingConfig_->recordsPath, " / ") : "");
        if (pendingConfig_) {
            for (std::size_t i = 0; i < pendingConfig_->columnNames.size(); ++i) {
                const auto& types = pendingConfig_->columnTypes;
                contents.expectedFields.push_back({pendingConfig_->columnNames[i], i < types.size() ? types[i] : "string"});
            }
            if (!pendingConfig_->columnNames.empty())
                contents.hint = "Choose a replacement JSON file. Saved record path and field types will be reapplied when possible.";
        }
        showMissingFile(contents);
    } else {
        showPanes();
    }
    setShownPath(path_);
    fileBox_->setPath(path_);
    setFileButtonsEnabled(!loading_);
    fileBox_->folder()->setEnabled(!loading_);

    pathCard_->setVisible(!pathOptions_.empty());
    {
        const QSignalBlocker block(paths_);
        paths_->clear();
        const std::string selected = formatJsonPathLabel(recordsPath_);
        for (const auto& option : pathOptions_) paths_->addItem(q(option.label));
        const int index = paths_->findText(q(selected));
        paths_->setCurrentIndex(index >= 0 ? index : 0);
    }
    error_->setText(errorText_);
    error_->setVisible(!errorText_.isEmpty());
    if (raw_->toPlainText().toStdString() != prettyText_) raw_->setPlainText(q(prettyText_));
    refreshPreview();
    setPrimaryState(canSubmit(), importing_);
}

void JsonImportScreen::refreshPreview() {
    const auto& keys = settings_.columnKeys();
    const auto& rows = settings_.previewDataRows();
    previewCounts_->setText(importPreviewCounts(rows.size(), keys.size()));
    previewArea_->showState(false, !keys.empty());
    QStringList labels;
    for (auto type : jsonColumnTypes()) labels << q(importColumnKindLabel(type));
    showImportPreview(
        preview_, settings_, keys.size(), rows, [this](std::size_t i) { return std::optional(settings_.columnType(i)); },
        [&](std::size_t i, ImportPreviewColumn& column) {
            const auto& types = jsonColumnTypes();
            column.name = q(keys[i]);
            column.typeLabels = labels;
            column.typeIndex = static_cast<int>(std::find(types.begin(), types.end(), settings_.columnType(i)) - types.begin());
        });
}

// ---- the primary action

bool JsonImportScreen::canSubmit() const {
    if (importing_ || !settings_.tryBuildConfig(path_, recordsPath_, tableName_->text().toStdString())) return false;
    if (inputs_.mode == JsonImportScreenMode::visualFlowTaskOnly) return true;
    return errorText_.isEmpty() && !settings_.previewDataRows().empty();
}

void JsonImportScreen::runPrimary() {
    if (importing_) return;
    const auto config = settings_.tryBuildConfig(path_, recordsPath_, tableName_->text().toStdString());
    if (!config) {
        showImportWizardNotice(this, "Choose a JSON file with tabular data and set a table name.");
        return;
    }
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    if (inputs_.mode == JsonImportScreenMode::visualFlowTaskOnly) {
        emit saved({config->toJsonString(), config->tableName, JsonImportColumnSettings::aclFieldsForConfig(*config)});
        accept();
        return;
    }
    const JsonImportConfig importConfig = *config;
    auto check = std::make_shared<ConversionCheck>();
    startDirectImport(
        worker_, inputs_.projectPath, importConfig.tableName,
        [importConfig, check](DuckDbManager& db) -> std::optional<int64_t> {
            return JsonDuckDbImporter::importJsonConfigToDuckDb(db, importConfig, "json_import", true, std::nullopt,
                                                                check.get());
        },
        [this, table = importConfig.tableName](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

}  // namespace fernhollow::ui
