// The Import Data editor: the kind of source and its settings, with a one-line summary. The
// wizards of the Excel, JSON, REST API, Google Sheets and print-report kinds belong to the
// importers; until one is registered, the CSV and Parquet kinds are set here in a small file
// settings dialog (file, delimiter, lines to ignore, table name).
#include <variant>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/task_editors/csv_field_detection.h"
#include "core/task_editors/import_data_editor_state.h"
#include "core/task_editors/open_table_fields.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/shell/database_worker.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString fieldLine(const AclField& field) {
    QString text = q(field.name) + " (" + q(field.type);
    if (field.decimals) text += ", " + QString::number(*field.decimals) + " decimals";
    return text + ")";
}

// The file kinds' settings until their import wizards are registered.
class FileImportSettingsDialog : public QDialog {
public:
    FileImportSettingsDialog(bool csv, const ImportDataEditorState& state, QWidget* parent) : QDialog(parent) {
        setObjectName("fileImportSettings");
        setWindowTitle(csv ? "CSV import settings" : "Parquet import settings");
        setAttribute(Qt::WA_DeleteOnClose);
        auto* form = new QFormLayout(this);
        auto* pathRow = new QHBoxLayout;
        path = new QLineEdit(q(state.path()));
        path->setObjectName("importFilePath");
        path->setMinimumWidth(360);
        auto* browse = new QPushButton(IconFont::icon("folder_open", palette().color(QPalette::ButtonText), 18), "Browse");
        browse->setObjectName("browseImportFile");
        pathRow->addWidget(path, 1);
        pathRow->addWidget(browse);
        form->addRow("File", pathRow);
        connect(browse, &QPushButton::clicked, this, [this, csv] {
            auto* chooser = new QFileDialog(this, "Select file", QString(), csv ? "CSV files (*.csv *.txt);;All files (*)"
                                                                                : "Parquet files (*.parquet);;All files (*)");
            chooser->setOption(QFileDialog::DontUseNativeDialog, true);
            chooser->setAttribute(Qt::WA_DeleteOnClose);
            connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& file) { path->setText(file); });
            chooser->open();
        });
        if (csv) {
            delimiter = new QLineEdit(state.delimiter() == "\t" ? QString("\\t") : q(state.delimiter()));
            delimiter->setObjectName("importDelimiter");
            delimiter->setToolTip("A tab is written \\t");
            form->addRow("Delimiter", delimiter);
            ignore = new QSpinBox;
            ignore->setObjectName("importLinesToIgnore");
            ignore->setRange(0, 1000000);
            ignore->setValue(state.linesToIgnore());
            form->addRow("Lines to ignore", ignore);
        }
        table = new QLineEdit(q(csv ? state.csvTableName() : state.parquetTableName()));
        table->setObjectName("importTableName");
        table->setPlaceholderText("From the file name when empty");
        form->addRow("Table name", table);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
        buttons->addButton("Save", QDialogButtonBox::AcceptRole)->setObjectName("importSettingsSave");
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }

    std::string delimiterValue() const {
        const std::string text = delimiter ? delimiter->text().toStdString() : ",";
        if (text == "\\t") return "\t";
        return text.empty() ? "," : text;
    }

    QLineEdit* path = nullptr;
    QLineEdit* delimiter = nullptr;
    QSpinBox* ignore = nullptr;
    QLineEdit* table = nullptr;
};

class ImportDataView : public QWidget {
public:
    ImportDataView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), state_(inputsOf(opening.taskRef(), opening.request().mode)) {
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

        connect(kinds_, &QComboBox::currentTextChanged, this, [this](const QString& kind) {
            state_.setKind(kind.toStdString());
            error_->clear();
            refresh();
        });
        connect(settings, &QPushButton::clicked, this, [this] { openSettings(); });
        if (state_.needsCsvFieldDetection()) detectCsvFields();
        refresh();
    }

    const ImportDataEditorState& state() const { return state_; }

private:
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
        inputs.outputTableName = task.outputTableName;
        return inputs;
    }

    void refresh() {
        summary_->setText(q(state_.summary()));
        summary_->setToolTip(q(state_.path()));
        tableLine_->setText(q(state_.tableNameLine()));
        tableLine_->setVisible(!state_.tableNameLine().empty());
        error_->setVisible(!error_->text().isEmpty());
        const bool csv = state_.kind() == import_kind::csv;
        const FieldList& fields = state_.fileFields();
        detected_->setVisible(csv && !fields.empty());
        count_->setVisible(csv && !fields.empty());
        count_->setText(QString::number(fields.size()) + " fields");
        fields_->setVisible(csv && !fields.empty());
        fields_->clear();
        for (const AclField& field : fields) {
            auto* item = new QListWidgetItem(fieldLine(field));
            if (field.type == "Ignore") {
                QFont struck = item->font();
                struck.setStrikeOut(true);
                item->setFont(struck);
                item->setForeground(QColor(0, 0, 0, 115));
            }
            fields_->addItem(item);
        }
        noFields_->setVisible(csv && fields.empty() && !state_.path().empty() && error_->text().isEmpty());
        frame_->saveButton()->setEnabled(state_.canSave());
    }

    void detectCsvFields() {
        auto result = fernhollow::detectCsvFields(state_.path(), state_.delimiter(), state_.linesToIgnore());
        if (auto* message = std::get_if<std::string>(&result)) {
            error_->setText(q(*message));
            state_.setDetectedCsvFields({});
        } else {
            state_.setDetectedCsvFields(std::get<std::vector<AclField>>(result));
        }
    }

    void openSettings() {
        const std::string kind = state_.kind();
        if (kind != import_kind::csv && kind != import_kind::parquet) {
            frame_->showMessage(q("The " + kind + " import wizard is not part of this version yet; a task of this "
                                  "kind keeps its saved configuration."),
                                EditorMessageKind::warning);
            return;
        }
        const bool csv = kind == import_kind::csv;
        auto* dialog = new FileImportSettingsDialog(csv, state_, frame_);
        connect(dialog, &QDialog::accepted, this, [this, dialog, csv] {
            const std::string path = dialog->path->text().trimmed().toStdString();
            const std::string table = dialog->table->text().trimmed().toStdString();
            error_->clear();
            if (csv) {
                state_.applyCsvResult(path, dialog->delimiterValue(), table, {}, dialog->ignore->value());
                detectCsvFields();
                refresh();
            } else {
                state_.applyParquetResult(path, table, {});
                refresh();
                loadParquetFields(path, table);
            }
        });
        dialog->open();
    }

    void loadParquetFields(const std::string& path, const std::string& table) {
        DatabaseWorker* worker = opening_.database();
        if (!worker || path.empty()) return;
        worker->post<FieldList>(
            [path](DuckDbManager&) {
                return open_table_fields::fieldsFromDescribeRows(DuckDbManager::queryEphemeral(
                    "DESCRIBE SELECT * FROM read_parquet(" + duckDbSqlStringLiteral(path) + ")"));
            },
            this,
            [this, path, table](FieldList fields) {
                if (state_.path() == path) state_.applyParquetResult(path, table, std::move(fields));
                refresh();
            },
            [this](const DatabaseError& error) {
                error_->setText(q("Error loading Parquet fields: " + error.message));
                refresh();
            });
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    ImportDataEditorState state_;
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

QDialog* openImportDataEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::importData, q(task.name), 500});
    auto* view = new ImportDataView(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirmGuarded, false));
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, view, &opening] {
        if (!view->state().canSave()) return;
        const auto saved = view->state().saveArguments();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) {
            saver.saveImportData(current, saved.name, saved.config, saved.fields, saved.results);
        });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
