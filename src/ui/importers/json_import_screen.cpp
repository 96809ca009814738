/*
 * Reads a chosen JSON file in the background, parses it into a preview, and then either imports
 * the records into the project or hands the configuration back for a task. Loading, choosing
 * another records path and editing columns change the member state and end in refresh(), which
 * redraws the widgets from it. A saved configuration waits in pendingConfig_ until a file has been
 * read, then supplies the records path and column types once. The panes must be built first,
 * because the later steps write to their widgets.
 */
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
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

// Carries the outcome of the background read to the callback. An empty failure means text can be
// used; missing tells an absent file from one that is there but could not be read.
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
    // C++ does not fix which argument is evaluated first, so neither builder may use widgets made
    // by the other. Both must have run before tableName_ is used below.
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

    // The chosen array is stored and the text already in rawText_ is parsed again, so the file is
    // not read a second time.
    recordsPaths_ = new ImportRecordsPathCard("jsonRecordsPath", [this](const std::vector<std::string>& path) {
        recordsPath_ = path;
        applyParse(recordsPath_);
    });
    layout->addWidget(recordsPaths_);

    auto* error = new QLabel;
    error->setObjectName("jsonError");
    error->setWordWrap(true);
    error->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::error)) + ";");
    rawJson_ = new ImportRawJsonCard("Raw JSON", error, "jsonRawText", "Load a JSON file to preview its contents.");
    rawJson_->text()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(rawJson_, 1);

    connect(fileBox_->folder(), &QToolButton::clicked, this, &JsonImportScreen::pickFile);
    return pane;
}

QWidget* JsonImportScreen::buildRightPane() {
    columns_ = new ImportColumnsPane("json", "Fernhollow Project", "No tabular data to preview");
    columns_->preview()->setHeaderRowHeight(148);
    tableName_ = columns_->tableName();
    // textEdited fires for typing but not for setText(), so a suggested name does not start a
    // refresh of its own.
    connect(tableName_, &QLineEdit::textEdited, this, [this] { refresh(); });
    columns_->bindModel(settings_, [this] { refresh(); });
    return columns_;
}

// ---- loading

void JsonImportScreen::pickFile() {
    // The chooser is not opened during a load. loadPath() itself has no such check and relies on
    // its generation number when calls overlap.
    if (loading_) return;
    openImportFileChooser(this, "Select JSON file", "JSON files (*.json *.ndjson *.jsonl)", "jsonFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

// Resets the error state, shows the loading state, then reads in the background. The callback
// stores the text, parses it and applies a waiting configuration, in that order, because column
// types can only be applied to columns that exist.
void JsonImportScreen::loadPath(const std::string& path) {
    loading_ = true;
    path_ = path;
    errorText_.clear();
    fileMissing_ = false;
    // Two quick loads get numbers 1 and 2. When the reply of load 1 arrives it finds
    // loadGeneration_ at 2 and is dropped, and loading_ stays set until load 2 replies.
    const int generation = ++loadGeneration_;
    refresh();
    runInBackground<FileText>(
        this,
        [path] {
            FileText file;
            std::error_code ec;
            // The error_code overload reports instead of throwing. A folder, or a path that cannot
            // be queried, also ends up as missing.
            if (!std::filesystem::is_regular_file(path, ec)) {
                file.missing = true;
                file.failure = "File not found.";
                return file;
            }
            try {
                file.text = readJsonFileText(path);
            } catch (const std::exception& e) {
                file.failure = e.what();
                // The file can disappear between the check above and the read, so its existence is
                // asked again before choosing between the missing-file panel and a plain error.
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
                // The old paths and preview belong to another file and are cleared. pendingConfig_
                // is kept, so a replacement file still receives the saved records path and types.
                pathOptions_.clear();
                settings_.setPreview({}, {});
                return refresh();
            }
            rawText_ = std::move(file.text);
            prettyText_ = JsonTabularParser::prettyPrintForPreview(rawText_);
            // A saved records path comes first; without one, the path used for the previous file
            // is tried again.
            applyParse(pendingConfig_ && !pendingConfig_->recordsPath.empty() ? pendingConfig_->recordsPath
                                                                              : recordsPath_);
            if (pendingConfig_) {
                // Copied before the reset, since the types are still to be applied from it. The
                // reset makes this happen for one file only.
                const JsonImportConfig config = *pendingConfig_;
                pendingConfig_.reset();
                const std::vector<std::string> changes = settings_.applyColumnTypesFromConfig(config);
                if (!changes.empty()) {
                    askAboutChangedImportColumns(this, path_, changes, [this] {
                        settings_.clearColumnChoices();
                        refresh();
                    });
                }
                refresh();
            }
        });
}

void JsonImportScreen::applyParse(const std::vector<std::string>& preferredPath) {
    const JsonTabularParseResult result = JsonTabularParser::parseDocument(rawText_, preferredPath, 100);
    // Stored before the error check, so the selector can still offer the paths the parser found
    // when the preferred one gave an error.
    pathOptions_ = result.dataPaths;
    if (result.hasError()) {
        errorText_ = q(*result.error);
        settings_.setPreview({}, {});
        return refresh();
    }
    errorText_.clear();
    recordsPath_ = takeJsonRecordsPreview(result, settings_);
    // The name follows the file and the records path, unless a task's configuration named it.
    if (config_text::isBlank(inputs_.savedConfigJson) && !config_text::isBlank(path_)) {
        // Each parse puts its suggestion over a name typed earlier; an empty suggestion leaves the
        // field as it is.
        const std::string suggestion = JsonImportColumnSettings::suggestTableName(path_, pathOptions_.size(), recordsPath_);
        if (!suggestion.empty()) tableName_->setText(q(suggestion));
    }
    refresh();
}

// ---- drawing

void JsonImportScreen::refresh() {
    // The panel stands in for both panes while the file is missing. Until the saved configuration
    // has been used up, its table name, records path and fields are listed as what the replacement
    // should match.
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
                // The type list may be shorter than the name list: with three names and two types,
                // the third field (i = 2) is shown as "string".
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

    recordsPaths_->showOptions(pathOptions_, recordsPath_);
    rawJson_->showText(errorText_, prettyText_);
    columns_->showColumns(settings_, settings_.columnKeys(), settings_.previewDataRows());
    setPrimaryState(canSubmit(), importing_);
}

// ---- the primary action

bool JsonImportScreen::canSubmit() const {
    // A configuration that cannot be built blocks both modes. A task needs nothing more, so it can
    // be saved while its file is missing; a direct import also needs an error-free preview with at
    // least one row.
    if (importing_ || !settings_.tryBuildConfig(path_, recordsPath_, tableName_->text().toStdString())) return false;
    if (inputs_.mode == JsonImportScreenMode::visualFlowTaskOnly) return true;
    return errorText_.isEmpty() && !settings_.previewDataRows().empty();
}

void JsonImportScreen::runPrimary() {
    // During a load rawText_ still holds the previous file's text while path_ names the new one,
    // so nothing may be submitted.
    if (importing_ || loading_) return;
    const auto config = settings_.tryBuildConfig(path_, recordsPath_, tableName_->text().toStdString());
    if (!config) {
        showImportWizardNotice(this, "Choose a JSON file with tabular data and set a table name.");
        return;
    }
    // all_of is true for an empty list as well, so a configuration without columns stops here too.
    if (std::all_of(config->columnTypes.begin(), config->columnTypes.end(), [](const auto& t) { return t == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    checkRecordsThenCarryOut(*config);
}

// The types were proposed from the first records; every record is read against them before the
// table is made or the task saved, and what they would lose or round is asked about then.
void JsonImportScreen::checkRecordsThenCarryOut(const JsonImportConfig& config) {
    // A file that did not load leaves the last one's text: there is nothing of this one to read.
    if (fileMissing_ || !errorText_.isEmpty()) return carryOut(config);
    // config refers to a local of runPrimary(), so the callback takes its own copy in case it runs
    // after that function has returned.
    checkJsonRecordsThen(rawText_, config, settings_, "file", [this, config] { carryOut(config); });
}

void JsonImportScreen::carryOut(const JsonImportConfig& config) {
    if (inputs_.mode == JsonImportScreenMode::visualFlowTaskOnly) {
        emit saved({config.toJsonString(), config.tableName, JsonImportColumnSettings::aclFieldsForConfig(config)});
        accept();
        return;
    }
    const JsonImportConfig importConfig = config;
    // Shared by two callbacks: the import on the worker fills it and the summary reads it
    // afterwards, so it has to outlive this function.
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
