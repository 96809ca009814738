// The Import Data editor: the kind of source and its settings, with a one-line summary. The CSV,
// Parquet, Excel and JSON kinds are set in their import wizards; the other kinds keep what they
// saved until their wizards exist.
#include <variant>
#include "ui/shell/qt_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/task_editors/csv_field_detection.h"
#include "core/task_editors/import_data_editor_state.h"
#include "core/sql_generators/csv_import_sql.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/rest_api_import_screen.h"
#include "ui/importers/json_import_screen.h"
#include "ui/importers/odbc/odbc_import_screen.h"
#include "ui/importers/parquet_import_screen.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {


// Formats one row of the field list: a field "Amount" of type "Numeric" with 2 decimals becomes
// "Amount (Numeric, 2 decimals)", and without a decimals value "Amount (Numeric)". The test is for
// presence, so a stored 0 still prints "0 decimals".
QString fieldLine(const AclField& field) {
    QString text = q(field.name) + " (" + q(field.type);
    if (field.decimals) text += ", " + QString::number(*field.decimals) + " decimals";
    return text + ")";
}

// The editor's body. `state_` holds the settings being edited and the widgets only mirror it: a
// change of kind or a wizard's result goes into `state_` first, then `refresh` redraws from it.
// Apart from the report reader, which also saves at once, results stay here until the frame asks
// for a save and the opener reads `state()`.
class ImportDataView : public QWidget {
public:
    // The frame must already exist with its save button, since the closing `refresh` enables or
    // disables that button.
    ImportDataView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening),
          frame_(frame),
          state_(inputsOf(opening.taskRef(), opening.request().mode)),
          wizardFields_(opening.taskRef().outputFieldList) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel("Import from: ");
        QFont medium = caption->font();
        medium.setWeight(QFont::Medium);
        caption->setFont(medium);
        row->addWidget(caption);
        kinds_ = new QComboBox;
        kinds_->setObjectName("importKind");
        for (const std::string& kind : state_.offeredKinds()) kinds_->addItem(q(kind));
        kinds_->setCurrentText(q(state_.kind()));
        row->addWidget(kinds_, 1);
        auto* settings = new QPushButton(IconFont::icon("settings", palette().color(QPalette::ButtonText), 18), "Settings");
        settings->setObjectName("importSettings");
        row->addWidget(settings);
        layout->addLayout(row);
        summary_ = new QLabel;
        summary_->setObjectName("importSummary");
        summary_->setWordWrap(true);
        summary_->setStyleSheet("color: gray; font-size: 12px;");
        // Caps the wrapped summary at two lines plus 4 pixels; with a line spacing of 15 that is
        // 34 pixels.
        summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2 + 4);
        layout->addWidget(summary_);
        tableLine_ = new QLabel;
        tableLine_->setObjectName("importTableLine");
        tableLine_->setStyleSheet("color: gray; font-size: 12px;");
        layout->addWidget(tableLine_);
        error_ = errorLabel("importError");
        layout->addWidget(error_);
        detected_ = boldLabel("Detected Fields:");
        layout->addWidget(detected_);
        count_ = new QLabel;
        count_->setStyleSheet("color: gray; font-size: 12px;");
        layout->addWidget(count_);
        fields_ = new QListWidget;
        fields_->setObjectName("importFields");
        fields_->setFixedHeight(150);
        layout->addWidget(fields_);
        noFields_ = new QLabel("No fields detected. Please check the CSV file format.");
        noFields_->setStyleSheet("font-style: italic;");
        layout->addWidget(noFields_);
        layout->addStretch(1);
        setMinimumWidth(440);

        // Connected only after the list is filled and the saved kind selected, because both steps
        // change the current text and would otherwise call `setKind` while the view is being
        // built. The error is cleared since it concerned the previous choice.
        connect(kinds_, &QComboBox::currentTextChanged, this, [this](const QString& kind) {
            state_.setKind(kind.toStdString());
            error_->clear();
            refresh();
        });
        connect(settings, &QPushButton::clicked, this, [this] { openSettings(); });
        // Reads the file while the editor is being built, and before `refresh`, so the fields
        // found or the error are part of the first drawing. Detection runs nowhere else in this
        // view; later field lists come from the wizards.
        if (state_.needsCsvFieldDetection()) detectCsvFields();
        refresh();
    }

    const ImportDataEditorState& state() const { return state_; }

private:
    // Static because it runs in the constructor's initializer list, before the members exist. It
    // hands over the saved JSON of the wizard kinds together, not just the current kind's, so the
    // state has them at hand when the user picks another kind.
    static ImportDataEditorState::Inputs inputsOf(const AnalyticsTask& task, AppMode mode) {
        ImportDataEditorState::Inputs inputs;
        inputs.taskName = task.name;
        inputs.inputData = task.inputData;
        inputs.outputFields = task.getOutputFields();
        inputs.mode = mode;
        inputs.printReportJson = task.printReportJson;
        inputs.excelImportJson = task.excelImportJson;
        inputs.restApiImportJson = task.restApiImportJson;
        inputs.jsonImportJson = task.jsonImportJson;
        inputs.googleSheetsImportJson = task.googleSheetsImportJson;
        inputs.odbcImportJson = task.odbcImportJson;
        inputs.outputTableName = task.outputTableName;
        return inputs;
    }

    // Redraws the widgets from `state_` and can be called repeatedly. It reads the error text as
    // well, so callers set or clear `error_` before calling it.
    void refresh() {
        summary_->setText(q(state_.summary()));
        summary_->setToolTip(q(state_.path()));
        tableLine_->setText(q(state_.tableNameLine()));
        tableLine_->setVisible(!state_.tableNameLine().empty());
        error_->setVisible(!error_->text().isEmpty());
        const bool csv = state_.kind() == import_kind::csv;
        const FieldList& fields = state_.fileFields();
        // The field list, its heading and its count belong to CSV alone; for another kind they
        // stay hidden even when `state_` has fields.
        detected_->setVisible(csv && !fields.empty());
        count_->setVisible(csv && !fields.empty());
        // Ignored columns are counted too: ten columns with two ignored read "10 fields".
        count_->setText(QString::number(fields.size()) + " fields");
        fields_->setVisible(csv && !fields.empty());
        // Emptied first because the rows are rebuilt on each refresh and would otherwise pile up.
        fields_->clear();
        for (const AclField& field : fields) {
            auto* item = new QListWidgetItem(fieldLine(field));
            // A column of type "Ignore" stays listed but struck out and faded, so the user sees
            // that the file has it and that it is left out.
            if (field.type == "Ignore") {
                QFont struck = item->font();
                struck.setStrikeOut(true);
                item->setFont(struck);
                item->setForeground(QColor(0, 0, 0, 115));
            }
            fields_->addItem(item);
        }
        // The hint needs a chosen file and no error: without a path there is nothing to check yet,
        // and a detection error already gives the reason.
        noFields_->setVisible(csv && fields.empty() && !state_.path().empty() && error_->text().isEmpty());
        frame_->saveButton()->setEnabled(state_.canSave());
    }

    // Fills `state_` from the CSV file, or puts the reason in `error_`. It does not redraw; the
    // caller has to call `refresh` afterwards.
    void detectCsvFields() {
        // The namespace is spelled out because the plain name would find this member function,
        // which takes no arguments.
        auto result = fernhollow::detectCsvFields(state_.path(), state_.delimiter(), state_.linesToIgnore());
        // The result holds either an error message or the fields. On an error the fields are
        // emptied, so none from before remain beside the message.
        if (auto* message = std::get_if<std::string>(&result)) {
            error_->setText(q(*message));
            state_.setDetectedCsvFields({});
        } else {
            state_.setDetectedCsvFields(std::get<std::vector<AclField>>(result));
        }
    }

    // Sends each kind to its wizard. REST API and ODBC also require a database, because their
    // wizards are given `*opening_.database()`; with a null pointer they go on to the warning
    // below. The other wizards are opened without that test.
    void openSettings() {
        const std::string kind = state_.kind();
        if (kind == import_kind::excel) return openExcelWizard();
        if (kind == import_kind::json) return openJsonWizard();
        if (kind == import_kind::googleSheets) return openGoogleSheetsWizard();
        if (kind == import_kind::restApi && opening_.database()) return openRestApiWizard();
        if (kind == import_kind::odbc && opening_.database()) return openOdbcWizard();
        if (kind == import_kind::printReport) return openReportReaderForTask();
        if (kind != import_kind::csv && kind != import_kind::parquet) {
            frame_->showMessage(q("The " + kind + " import wizard is not part of this version yet; a task of this "
                                  "kind keeps its saved configuration."),
                                EditorMessageKind::warning);
            return;
        }
        // Only CSV and Parquet get this far, so whatever is not CSV here is Parquet.
        if (kind == import_kind::csv) return openCsvWizard();
        openParquetWizard();
    }

    // The wizards start from the task's settings and saved fields (ignored columns included).
    void openCsvWizard() {
        CsvImportScreenInputs inputs;
        inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
        inputs.initialPath = state_.path();
        // The wizard takes the delimiter in its storage form, so the state's value is encoded
        // before it is passed.
        inputs.initialDelimiter = encodeCsvDelimiterForStorage(state_.delimiter());
        inputs.initialIgnoreRows = state_.linesToIgnore();
        inputs.initialHeader = state_.firstLineIsHeader();
        inputs.initialShape = state_.csvShape();
        inputs.initialTableName = state_.csvTableName();
        inputs.initialOutputFields = wizardFields_;
        auto* wizard = new CsvImportScreen(std::move(inputs), nullptr, frame_);
        connect(wizard, &CsvImportScreen::saved, this, [this](const CsvImportWizardSaveResult& result) {
            error_->clear();
            // Kept so that opening the wizard again before the editor is saved starts from this
            // result, not from the fields the task had when the editor opened.
            wizardFields_ = result.outputFields;
            state_.applyCsvResult(result.path, result.delimiter, result.tableName, result.outputFields, result.ignoreRows,
                                  result.header, result.shape);
            refresh();
        });
        showWizard(wizard);
    }

    // Works like the CSV wizard, with path, table name and fields passed one by one and no
    // configuration JSON. The result replaces `wizardFields_` here too.
    void openParquetWizard() {
        ParquetImportScreenInputs inputs;
        inputs.mode = ParquetImportScreenMode::visualFlowTaskOnly;
        inputs.initialPath = state_.path();
        inputs.initialTableName = state_.parquetTableName();
        inputs.initialOutputFields = wizardFields_;
        auto* wizard = new ParquetImportScreen(std::move(inputs), opening_.database(), frame_);
        connect(wizard, &ParquetImportScreen::saved, this, [this](const ParquetImportWizardSaveResult& result) {
            error_->clear();
            wizardFields_ = result.outputFields;
            state_.applyParquetResult(result.path, result.tableName, result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    // Excel settings travel as one JSON text in both directions, so `wizardFields_` plays no part.
    // An empty text stands for no saved configuration, and `applyWizardResult` files the result
    // under the kind given to it.
    void openExcelWizard() {
        ExcelImportScreenInputs inputs;
        inputs.mode = ExcelImportScreenMode::visualFlowTaskOnly;
        inputs.initialConfigJson = state_.wizardConfigJson(import_kind::excel).value_or("");
        auto* wizard = new ExcelImportScreen(std::move(inputs), opening_.database(), frame_);
        connect(wizard, &ExcelImportScreen::saved, this, [this](const ExcelImportWizardSaveResult& result) {
            error_->clear();
            state_.applyWizardResult(import_kind::excel, result.configJson, result.tableName, result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    // Same round trip as for Excel. The kind constant used for reading must match the one used for
    // applying, or a reopened wizard would not start from what it saved.
    void openJsonWizard() {
        JsonImportScreenInputs inputs;
        inputs.mode = JsonImportScreenMode::visualFlowTaskOnly;
        inputs.savedConfigJson = state_.wizardConfigJson(import_kind::json).value_or("");
        auto* wizard = new JsonImportScreen(std::move(inputs), opening_.database(), frame_);
        connect(wizard, &JsonImportScreen::saved, this, [this](const JsonImportWizardSaveResult& result) {
            error_->clear();
            state_.applyWizardResult(import_kind::json, result.configJson, result.tableName, result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    void openGoogleSheetsWizard() {
        GoogleSheetsImportScreenInputs inputs;
        inputs.mode = GoogleSheetsImportScreenMode::visualFlowTaskOnly;
        inputs.initialConfigJson = state_.wizardConfigJson(import_kind::googleSheets).value_or("");
        auto* wizard = new GoogleSheetsImportScreen(std::move(inputs), opening_.database(), frame_);
        // The connection is tied to this view: Qt drops it when the view is destroyed, so a late
        // signal cannot reach a dead `state_`.
        connect(wizard, &GoogleSheetsImportScreen::saved, this, [this](const GoogleSheetsImportWizardSaveResult& result) {
            error_->clear();
            state_.applyWizardResult(import_kind::googleSheets, result.configJson, result.tableName,
                                     result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    // Its secret pickers read the project through the shell's worker.
    void openRestApiWizard() {
        // Reached only through `openSettings`, which has checked the database pointer dereferenced
        // below. A missing project path is passed as an empty string.
        RestApiImportScreenInputs inputs;
        inputs.mode = RestApiImportScreenMode::visualFlowTaskOnly;
        inputs.initialConfigJson = state_.wizardConfigJson(import_kind::restApi).value_or("");
        inputs.projectPath = opening_.ownModeDatabasePath().value_or("");
        auto* wizard = new RestApiImportScreen(std::move(inputs), *opening_.database(), frame_);
        connect(wizard, &RestApiImportScreen::saved, this, [this](const RestApiImportWizardSaveResult& result) {
            error_->clear();
            state_.applyWizardResult(import_kind::restApi, result.configJson, result.tableName, result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    // The wizard keeps one table's settings; the flow imports it on each run.
    void openOdbcWizard() {
        // Needs the same database check in `openSettings`. The arguments are positional and two of
        // them are strings: the project path comes before the frame, the saved configuration last.
        auto* wizard = new OdbcImportScreen(*opening_.database(), opening_.ownModeDatabasePath().value_or(""), frame_,
                                            OdbcImportScreenMode::visualFlowTaskOnly,
                                            state_.wizardConfigJson(import_kind::odbc).value_or(""));
        connect(wizard, &OdbcImportScreen::saved, this, [this](const OdbcTaskSaveResult& result) {
            error_->clear();
            state_.applyWizardResult(import_kind::odbc, result.configJson, result.tableName, result.outputFields);
            refresh();
        });
        showWizard(wizard);
    }

    // Opens the report reader on the saved definition. Unlike the other wizards, its result is
    // written to the task as well as to `state_`.
    void openReportReaderForTask() {
        ReportReaderScreenInputs inputs;
        inputs.taskMode = true;
        inputs.aclMode = opening_.request().mode == AppMode::ACL_Analytics;
        inputs.savedDefinition = state_.wizardConfigJson(import_kind::printReport).value_or("");
        auto* reader = new ReportReaderScreen(std::move(inputs), nullptr, frame_);
        connect(reader, &ReportReaderScreen::saved, this, [this](const ReportReaderSaveResult& result) {
            error_->clear();
            // The reader's save reaches the task at once: a later Cancel of this editor keeps it.
            opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) {
                saver.savePrintReport(current, result.tableName, result.outputFields, result.definitionJson);
            });
            // The state has to follow the task here, otherwise the summary and the save button
            // would still reflect the earlier report.
            state_.applyWizardResult(import_kind::printReport, result.definitionJson, result.tableName,
                                     result.outputFields);
            refresh();
        });
        showWizard(reader);
    }

    // `open()` returns at once, so results arrive only through the wizard's `saved` signal, which
    // callers connect beforehand. The wizard deletes itself on closing; a fresh one is built each
    // time.
    static void showWizard(QDialog* wizard) {
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->setWindowModality(Qt::WindowModal);
        wizard->open();
    }

    // Held by reference and used whenever a wizard opens, so the opening must outlive this view.
    TaskOpening& opening_;
    EditorFrame* frame_;
    ImportDataEditorState state_;
    // Starting fields for the CSV and Parquet wizards: the task's `outputFieldList` at first, then
    // the result of whichever of the two saved last.
    FieldList wizardFields_;
    QComboBox* kinds_;
    QLabel* summary_;
    QLabel* tableLine_;
    QLabel* error_;
    QLabel* detected_;
    QLabel* count_;
    QListWidget* fields_;
    QLabel* noFields_;
};

}  // namespace

// Assembles frame, view and actions. The order matters: the view uses the frame in its
// constructor, and the frame then takes the view as its body.
QDialog* openImportDataEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::importData, q(task.name), 500});
    auto* view = new ImportDataView(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirmGuarded, false));
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, view, &opening] {
        // Checked again here, so a save request that does not come through the enabled button
        // cannot store incomplete settings.
        if (!view->state().canSave()) return;
        // The arguments are collected before the task is touched, and the frame is accepted only
        // after `save` has returned.
        const auto saved = view->state().saveArguments();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) {
            saver.saveImportData(current, saved.name, saved.config, saved.fields, saved.results);
        });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
