/*
 * Drives choosing a Parquet file, previewing it and importing it. The constructor builds both
 * panes before anything writes to their widgets. loadPath() posts a read to the database worker,
 * and the reply fills model_ or goes to loadFailed(). refresh() then redraws both tables, the
 * error panel and the buttons from model_, path_, loading_ and errorMessage_. loadGeneration_ ties
 * a reply to the load that asked for it, so a late one cannot replace newer data. runPrimary()
 * either hands the settings to the caller or creates the table on the worker, depending on the
 * mode.
 */
#include "ui/importers/parquet_import_screen.h"

#include <memory>
#include "ui/shell/qt_text.h"

#include <filesystem>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/direct_import.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/importers/import_column_choices.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

namespace {

// Doubles as a marker that no name has been chosen yet: loadPath() replaces this text with a name
// taken from the file, but keeps any other non-blank name.
constexpr const char* kDefaultTable = "imported_parquet";


// What a load brings back from the worker: the file's preview, or the text of its failure.
struct ParquetLoad {
    // Used only while failure is empty; otherwise the reply handler drops it and shows the failure
    // instead.
    ParquetFilePreview preview;
    std::string failure;
};

// The model stays with the caller, because setModel() does not take ownership. The header height
// leaves room for the two lines refreshTables() writes there, the column name above its type.
QTableView* newSourceTable(QStandardItemModel* cells) {
    auto* view = new QTableView;
    view->setObjectName("parquetSourceTable");
    view->setModel(cells);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->horizontalHeader()->setMinimumHeight(56);
    view->horizontalHeader()->setDefaultSectionSize(124);
    return view;
}

}  // namespace

// The base class is initialised before the members, so inputs.mode is read before inputs is moved
// into inputs_. After that move the body must use inputs_.
ParquetImportScreen::ParquetImportScreen(ParquetImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"parquet", "Import Parquet", "Select Parquet file",
                        inputs.mode == ParquetImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    // Has to come first: the lines below, and loadPath() and refresh(), write to widgets that the
    // two build methods create.
    setPanes(buildLeftPane(), buildRightPane());
    const std::string table = config_text::trim(inputs_.initialTableName);
    tableName_->setText(table.empty() ? QString(kDefaultTable) : q(table));
    // Runs after the table name is set, since loadPath() reads that field to decide whether the
    // file may name the table.
    if (!config_text::trim(inputs_.initialPath).empty()) loadPath(config_text::trim(inputs_.initialPath));
    refresh();
}

QWidget* ParquetImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / file"));
    fileBox_ = new ImportFileBox("parquet", "Select Parquet file");
    layout->addWidget(fileBox_);
    // Parented to the screen because the view that shows it does not own its model.
    sourceCells_ = new QStandardItemModel(this);
    source_ = newSourceTable(sourceCells_);
    sourceArea_ = new ImportPreviewArea("Select a Parquet file to preview.", source_);
    sourceArea_->setObjectName("parquetSourceArea");
    layout->addWidget(sourceArea_, 1);
    connect(fileBox_->folder(), &QToolButton::clicked, this, &ParquetImportScreen::pickFile);
    return pane;
}

QWidget* ParquetImportScreen::buildRightPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 8);
    layout->addWidget(importWizardPaneTitle("Data to import"));
    layout->addWidget(importWizardFieldLabel("Import / table name"));
    tableName_ = new QLineEdit;
    tableName_->setObjectName("parquetTableName");
    layout->addWidget(tableName_);
    typed_ = new ImportPreviewTable;
    typed_->setHeaderRowHeight(168);
    typedArea_ = new ImportPreviewArea("Preview of columns to import appears here.", typed_);
    typedArea_->setObjectName("parquetTypedArea");
    layout->addWidget(typedArea_, 1);

    // typed_ must already exist here. The callback runs the whole refresh(), so the tables and the
    // primary button are redrawn together from model_.
    bindImportPreview(typed_, this, model_, parquetColumnUiTypes(), [this] { refresh(); });
    return pane;
}

// ---- loading

void ParquetImportScreen::pickFile() {
    // Refuses a second choice while a file is being read. loadPath() has no such guard and relies
    // on loadGeneration_ instead.
    if (loading_) return;
    openImportFileChooser(this, "Select Parquet file", "Parquet files (*.parquet)", "parquetFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

// Starts a load and returns before the preview is there. The old error is cleared first, so that
// refresh() shows the panes again. path_ is kept even when the load fails, because the error panel
// names it.
void ParquetImportScreen::loadPath(const std::string& path) {
    loading_ = true;
    errorMessage_.clear();
    path_ = path;
    const std::string table = config_text::trim(tableName_->text().toStdString());
    // A typed or preset name survives: "sales" stays, while a blank field or "imported_parquet"
    // takes the name derived from the path.
    if (table.empty() || table == kDefaultTable) tableName_->setText(q(ParquetImportColumnModel::tableNameFromPath(path)));
    // Raised before the early returns, so a load that fails at once also outdates the replies
    // still on their way. If load 1 is pending when load 2 starts, reply 1 finds 1 != 2 and is
    // dropped.
    const int generation = ++loadGeneration_;
    std::error_code ec;
    // The error_code overload reports trouble without throwing, so an unreadable path, a missing
    // file and a directory all end in the same message.
    if (!std::filesystem::is_regular_file(path, ec)) return loadFailed("File not found.");
    if (!worker_) return loadFailed("Bad state: No DuckDB project is currently open.");
    refresh();
    // Copied so that the job captures its own strings and reads no member of the screen while it
    // runs on the worker.
    const std::string projectPath = inputs_.projectPath;
    worker_->post<ParquetLoad>(
        [path, projectPath](DuckDbManager& db) {
            ParquetLoad load;
            // The preview leaves through the captured load, not through the return value; the 0
            // merely satisfies the signature, and of the outcome only failure is looked at.
            const auto outcome = runDirectImport(db, projectPath, {}, [&](DuckDbManager& open) -> std::optional<int64_t> {
                load.preview = readParquetFilePreview(open, path);
                return 0;
            });
            if (outcome.failure) load.failure = "Bad state: " + *outcome.failure;
            return load;
        },
        this,
        [this, generation](ParquetLoad load) {
            if (generation != loadGeneration_) return;
            if (!load.failure.empty()) return loadFailed(q(load.failure));
            loading_ = false;
            // The saved fields are passed on every successful load, so a replacement file gets
            // them as well as the first one.
            model_.load(std::move(load.preview), inputs_.initialOutputFields);
            refresh();
        },
        [this, generation](const DatabaseError& error) {
            if (generation == loadGeneration_) loadFailed(q(error.message));
        });
}

// Clearing the model empties the column names, which makes refresh() disable the primary action
// until another file loads.
void ParquetImportScreen::loadFailed(const QString& message) {
    loading_ = false;
    errorMessage_ = message;
    model_.clear();
    refresh();
}

// ---- drawing

void ParquetImportScreen::refresh() {
    // errorMessage_ alone chooses between the missing-file panel and the panes. The steps after
    // the branch run in both cases, so hidden tables do not keep old rows.
    if (!errorMessage_.isEmpty()) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.title = errorMessage_.toStdString();
        contents.expectedPath = !path_.empty() ? path_ : inputs_.initialPath;
        contents.chooseButtonLabel = "Choose another file";
        contents.details.emplace_back("Output table", config_text::trim(tableName_->text().toStdString()));
        for (const auto& field : inputs_.initialOutputFields) contents.expectedFields.push_back({field.name, field.type});
        if (!inputs_.initialOutputFields.empty())
            contents.hint = "Choose a replacement Parquet file. Matching column names will reuse the saved field types.";
        showMissingFile(contents);
    } else {
        showPanes();
    }
    setShownPath(path_);
    fileBox_->setPath(path_);
    setFileButtonsEnabled(!loading_);
    fileBox_->folder()->setEnabled(!loading_);
    refreshTables();
    // Columns are required, not rows: a file with a schema and zero rows can still be imported.
    setPrimaryState(!loading_ && !path_.empty() && !model_.columnNames().empty(), importing_);
}

void ParquetImportScreen::refreshTables() {
    const auto& names = model_.columnNames();
    const auto& preview = model_.preview();
    const bool hasRows = !preview.rows.empty();
    sourceArea_->showState(loading_, hasRows);
    typedArea_->showState(loading_, hasRows);

    // clear() also drops the headers and the column count, so both are set again before rows are
    // added.
    sourceCells_->clear();
    sourceCells_->setColumnCount(static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Guards against fewer types than names; such a column is headed by its name over "(?)".
        const std::string type = i < model_.columnTypes().size() ? model_.columnTypes()[i] : "?";
        sourceCells_->setHorizontalHeaderItem(static_cast<int>(i), new QStandardItem(q(names[i] + "\n(" + type + ")")));
    }
    for (const auto& row : preview.rows) {
        QList<QStandardItem*> items;
        for (const auto& cell : row) items << new QStandardItem(q(cell));
        sourceCells_->appendRow(items);
    }

    QStringList labels;
    for (auto type : parquetColumnUiTypes()) labels << q(parquetColumnUiTypeLabel(type));
    // The second callback refers to the local labels and names, so it may run only during this
    // call. The first answers asFile with no kind and maps the other choices through their keys.
    showImportPreview(
        typed_, model_, names.size(), preview.rows,
        [this](std::size_t i) -> std::optional<ImportColumnKind> {
            const ParquetColumnUiType choice = model_.choice(i);
            if (choice == ParquetColumnUiType::asFile) return std::nullopt;
            return importColumnKindFromKey(parquetColumnUiTypeKey(choice));
        },
        [&](std::size_t i, ImportPreviewColumn& column) {
            const auto& types = parquetColumnUiTypes();
            column.name = q(names[i]);
            column.subtitle = i < model_.columnTypes().size() ? q(model_.columnTypes()[i]) : QString();
            column.typeLabels = labels;
            // labels was built from the same list in the same order, so the distance is the
            // label's index: the second type gives 1.
            column.typeIndex = static_cast<int>(std::find(types.begin(), types.end(), model_.choice(i)) - types.begin());
            column.mostDecimals = kMostCsvDecimals;
        });
}

// ---- the primary action

void ParquetImportScreen::runPrimary() {
    if (importing_ || path_.empty()) return;
    const std::string table = config_text::trim(tableName_->text().toStdString());
    if (table.empty()) {
        showImportWizardNotice(this, "Please enter a table name.");
        return;
    }
    const auto specs = model_.buildImportSpecs();
    // all_of is true for an empty list, so having no columns at all stops here too.
    if (std::all_of(specs.begin(), specs.end(), [](const auto& spec) { return spec.typeKey == "ignore"; })) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    // In this mode no table is created: the path, name and output fields go out through saved, and
    // then the page is accepted.
    if (inputs_.mode == ParquetImportScreenMode::visualFlowTaskOnly) {
        emit saved({path_, table, model_.buildOutputFields()});
        accept();
        return;
    }
    // A local copy makes [=] capture the string itself; naming path_ in the lambda would capture
    // this and read the member from the worker.
    const std::string path = path_;
    // Shared because the worker job fills it and the summary callback reads it, both after this
    // method has returned. With no columns to check it keeps its default value.
    auto check = std::make_shared<ConversionCheck>();
    startDirectImport(
        worker_, inputs_.projectPath, table,
        [=](DuckDbManager& db) -> std::optional<int64_t> {
            db.runLoggedCommand("parquet_import", buildCreateOrReplaceTableFromParquetSql(specs, path, table));
            // What the chosen types did not convert is read from the file beside the cast.
            const ParquetConversionCheckParts parts = buildParquetConversionCheck(specs, path);
            if (!parts.columns.empty()) *check = runConversionCheck(db, parts.stage, parts.columns);
            return std::nullopt;
        },
        [this, table](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

}  // namespace fernhollow::ui
