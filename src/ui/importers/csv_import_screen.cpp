/*
 * Lets the user choose a CSV file, shows its raw lines beside a typed preview, and then imports it
 * into the project's database or an ACL project, or saves the choices for a flow task. The choices
 * live mainly in model_: the controls write to it and refresh() copies the state back into the
 * widgets. A file is read by load() in the background and taken in by finishLoad(), with
 * loadGeneration_ marking which read is current. runPrimary() validates and picks the route, and
 * question boxes change the model or the request and then start again. The flags loading_ and
 * importing_ keep these paths from overlapping.
 */
#include "ui/importers/csv_import_screen.h"
#include "ui/shell/qt_text.h"

#include <memory>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_layout_guess.h"
#include "core/importers/csv/csv_preview_cells.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/background_task.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/shell/tour_hooks.h"

namespace fernhollow::ui {

namespace {


}  // namespace

// The base class is initialized before inputs_, so inputs.mode is read here before the move takes
// the struct's contents.
CsvImportScreen::CsvImportScreen(CsvImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"csv", "Import CSV", "Select CSV file", inputs.mode == CsvImportScreenMode::visualFlowTaskOnly},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    // The panes come first, because the lines below write to the table name field and refresh()
    // touches every control.
    setPanes(buildLeftPane(), buildRightPane());
    // The saved choices must be in the model before a path is loaded, since load() takes the
    // quote, encoding and number of lines from here.
    if (inputs_.initialIgnoreRows > 0) model_.setIgnoreRowsText(std::to_string(inputs_.initialIgnoreRows));
    model_.setFirstLineIsHeader(inputs_.initialHeader);
    model_.setQuote(inputs_.initialShape.quote);
    chosenEncoding_ = inputs_.initialShape.encoding;
    if (!inputs_.initialDelimiter.empty()) model_.applyDelimiterFromStorage(inputs_.initialDelimiter);
    const std::string table = config_text::trim(inputs_.initialTableName);
    tableName_->setText(table.empty() ? QStringLiteral("imported_csv") : q(table));
    if (!config_text::isBlank(inputs_.initialPath)) {
        loadPath(inputs_.initialPath);
    } else if (!inputs_.initialOutputFields.empty()) {
        // Without a file there are no headers to match, so the saved fields go straight into the
        // model. With a file, finishLoad() matches them by name once the headers are known.
        model_.applySavedOutputFields(inputs_.initialOutputFields);
    }
    refresh();
    TourHooks::current().csvImportScreenBuilt(this);
}

QWidget* CsvImportScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / file"));

    fileBox_ = new ImportFileBox("csv", "Select CSV file");
    layout->addWidget(fileBox_);
    readFailureText_ = new QLabel;
    readFailureText_->setObjectName("csvReadFailure");
    readFailureText_->setWordWrap(true);
    readFailureText_->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::error)) + ";");
    readFailureText_->setVisible(false);
    layout->addWidget(readFailureText_);

    QVBoxLayout* sepLayout = nullptr;
    auto* sepCard = importWizardCard(&sepLayout);
    sepLayout->addWidget(importWizardFieldLabel("Separator"));
    separator_ = new QComboBox;
    separator_->setObjectName("csvSeparator");
    // Items are added in the order of csvSeparatorChoices(), and both the handler below and
    // refresh() use the position in one as the position in the other. The quote and encoding boxes
    // work the same way, so none of them may be sorted or given extra items.
    for (const auto& choice : csvSeparatorChoices()) separator_->addItem(QString::fromUtf8(choice.label));
    sepLayout->addWidget(separator_);
    customRow_ = new QWidget;
    auto* customLayout = new QVBoxLayout(customRow_);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->addWidget(importWizardFieldLabel("Custom separator"));
    customSeparator_ = new QLineEdit;
    customSeparator_->setObjectName("csvCustomSeparator");
    customSeparator_->setPlaceholderText("e.g. :: or ~|~");
    customSeparator_->setMaxLength(8);
    customLayout->addWidget(customSeparator_);
    sepLayout->addWidget(customRow_);
    sepLayout->addWidget(importWizardFieldLabel("Quote"));
    quote_ = new QComboBox;
    quote_->setObjectName("csvQuote");
    quote_->setToolTip("The character that encloses a field holding the separator or a line break.");
    for (const auto& choice : csvQuoteChoices()) quote_->addItem(QString::fromUtf8(choice.label));
    // The ACL project's writer reads double quotes.
    quote_->setEnabled(!intoAclProject());
    sepLayout->addWidget(quote_);
    sepLayout->addWidget(importWizardFieldLabel("Encoding"));
    encoding_ = new QComboBox;
    encoding_->setObjectName("csvEncoding");
    encoding_->setToolTip("The encoding the file's text is read in; the detected one is proposed.");
    for (const TextEncoding encoding : csvEncodingChoices()) encoding_->addItem(textEncodingName(encoding));
    sepLayout->addWidget(encoding_);
    invalidText_ = new QLabel("Some bytes are not UTF-8 (shown as \uFFFD): choose the file's encoding.");
    invalidText_->setObjectName("csvEncodingInvalid");
    invalidText_->setWordWrap(true);
    invalidText_->setVisible(false);
    sepLayout->addWidget(invalidText_);
    decimalComma_ = new QCheckBox("Decimal comma (1.234,56)");
    decimalComma_->setObjectName("csvDecimalComma");
    decimalComma_->setToolTip("Every numeric column writes its decimals after a comma; each column's own mark is "
                              "under its decimals.");
    sepLayout->addWidget(decimalComma_);
    // The box says the opposite of the model's firstLineIsHeader, so its value is negated both
    // when it is read and when it is shown.
    firstLineIsData_ = new QCheckBox("First line is data");
    firstLineIsData_->setObjectName("csvFirstLineIsData");
    firstLineIsData_->setToolTip("The file has no header: its first line is a record, and the columns are named "
                                 "Column 1, Column 2, \u2026");
    sepLayout->addWidget(firstLineIsData_);
    firstLineNote_ = new QLabel;
    firstLineNote_->setObjectName("csvFirstLineNote");
    firstLineNote_->setWordWrap(true);
    firstLineNote_->setVisible(false);
    sepLayout->addWidget(firstLineNote_);
    layout->addWidget(sepCard);

    layout->addWidget(importWizardFieldLabel("Ignore lines"));
    ignoreRows_ = new ImportIgnoreLinesRow("csv");
    layout->addWidget(ignoreRows_);

    auto* rawHolder = new QWidget;
    auto* rawLayout = new QVBoxLayout(rawHolder);
    rawLayout->setContentsMargins(0, 0, 0, 0);
    rawLayout->addWidget(importWizardFieldLabel("Raw data (skipped rows shaded)"));
    rawModel_ = new ImportRawRowsModel;
    rawView_ = newImportRawRowsView(rawModel_, "csvRawData");
    rawLayout->addWidget(rawView_, 1);
    rawArea_ = new ImportPreviewArea("Select a CSV file to preview raw data.", rawHolder);
    layout->addWidget(rawArea_, 1);

    connect(fileBox_->folder(), &QToolButton::clicked, this, &CsvImportScreen::pickFile);
    // The combo boxes listen to activated and the text field to textEdited, which only the user
    // can trigger, so refresh() can set them without coming back here. The check boxes listen to
    // toggled, which also fires on changes made in code, so refresh() has to block it.
    connect(separator_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        model_.setSeparator(csvSeparatorChoices()[static_cast<std::size_t>(index)].separator);
        // The separator only changes how held lines are split, so normally nothing is read again.
        // After a failed read no lines are held, and choosing a separator becomes a new attempt.
        if (!readFailure_.isEmpty() && !loading_) load(path_, true);  // another try at a file that did not read
        refresh();
    });
    connect(quote_, &QComboBox::activated, this, [this](int index) {
        // A choice made during a read is dropped and not queued; refresh() also disables the box
        // for that time.
        if (index < 0 || loading_) return;
        model_.setQuote(csvQuoteChoices()[static_cast<std::size_t>(index)].quote);
        if (!path_.empty()) load(path_, true);  // a record's end depends on the quote
        refresh();
    });
    connect(encoding_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || loading_) return;
        chosenEncoding_ = csvEncodingChoices()[static_cast<std::size_t>(index)];
        // The bytes must be decoded again, so the file is re-read. Passing true marks it as the
        // same file, which keeps the chosen encoding just set and the layout choices.
        if (!path_.empty()) load(path_, true);
        refresh();
    });
    connect(decimalComma_, &QCheckBox::toggled, this, [this](bool on) {
        model_.setDecimalComma(on);
        refresh();
    });
    connect(firstLineIsData_, &QCheckBox::toggled, this, [this](bool on) {
        model_.setFirstLineIsHeader(!on);
        refresh();
    });
    connect(customSeparator_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setCustomSeparator(text.toStdString());
        refresh();
    });
    connect(ignoreRows_, &ImportIgnoreLinesRow::edited, this, [this](const QString& text) {
        // The model needs the new count first, because ensurePreviewCoverage() asks it how many
        // lines are wanted.
        model_.setIgnoreRowsText(text.toStdString());
        ensurePreviewCoverage();
        refresh();
    });
    return pane;
}

QWidget* CsvImportScreen::buildRightPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 8);
    auto* title = importWizardPaneTitle(intoAclProject() ? "ACL Analytics Project" : "Fernhollow Project");
    title->setObjectName("csvTarget");
    layout->addWidget(title);
    tableName_ = addImportTableNameCard(layout, "csvTableName", "imported_csv");
    previewCounts_ = addImportPreviewHeading(layout, "Parsed preview", "csvPreviewCounts");
    preview_ = new ImportPreviewTable;
    previewArea_ = new ImportPreviewArea("Select a CSV file to preview parsed data.", preview_);
    layout->addWidget(previewArea_, 1);

    bindImportPreview(preview_, this, model_, csvPreviewColumnTypes(), [this] { refresh(); });
    // Index 1 is "Comma (,)", by the order in which refreshPreview() fills markLabels. Changing
    // that order means changing this test too.
    connect(preview_, &ImportPreviewTable::markChosen, this, [this](int column, int index) {
        model_.setColumnDecimalComma(static_cast<std::size_t>(column), index == 1);
        refresh();
    });
    bindImportColumnRenames(
        preview_, this,
        [this](std::size_t column, const std::string& name) { return model_.renameColumn(column, name); },
        [this] { refresh(); });
    return pane;
}

// ---- loading

void CsvImportScreen::pickFile() {
    // One read at a time is started from the chooser; a click during a read does nothing.
    if (loading_) return;
    openImportFileChooser(this, "Select CSV file", "CSV files (*.csv *.tsv *.tab *.txt)", "csvFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

// Starts a background read and returns at once; finishLoad() takes in the result. With sameFile
// true the file is only read again under changed settings, so its encoding and layout choices
// survive. With false they are worked out afresh.
void CsvImportScreen::load(const std::string& path, bool sameFile) {
    // Another file gets its own encoding detected; a task's saved one holds for its own file.
    if (!sameFile) {
        // An empty encoding asks the reader to detect one. Clearing detectedEncoding_ below makes
        // the job detect again even when a saved encoding is used.
        chosenEncoding_ = path == inputs_.initialPath ? inputs_.initialShape.encoding : std::nullopt;
        detectedEncoding_.clear();
    }
    path_ = path;
    loading_ = true;
    // Both messages are cleared before refresh(), so a retry brings the panes back and does not
    // show the last failure while it runs.
    errorMessage_.clear();
    readFailure_.clear();
    model_.clearLinesKeepingChoices();
    // Every read gets its own number. If read 3 starts while read 2 is still running, the result
    // of 2 finds loadGeneration_ at 3 and is discarded.
    const int generation = ++loadGeneration_;
    const std::size_t wanted = model_.linesWanted();
    refresh();
    struct Head {
        CsvFileHead head;
        std::vector<std::string> spread;
        std::string failure;
        std::string detected;
    };
    // The job works only on copies of the path, line count and shape taken here, so it never
    // touches the screen or the model from another thread.
    const CsvTextShape shape = this->shape();
    const bool detect = detectedEncoding_.empty();
    runInBackground<Head>(
        this,
        [path, wanted, shape, detect] {
            Head read;
            try {
                // Reads only as many lines as the preview needs, which keeps large files quick to
                // open. When that is not the whole file, sample records from further on are read
                // too, starting from where the head ended.
                read.head = readCsvFileHead(path, wanted, shape);
                // The guesses read records from through the whole file, not only its head.
                if (!read.head.wholeFile)
                    read.spread = readCsvFileSpread(path, read.head.readAs, shape.quote, read.head.bytesRead);
                // With no encoding chosen, the one found for the head is the detected one. With a
                // saved encoding on a first load, a second read of a single line runs detection on
                // its own, only to label the choice. A re-read that already knows the detected
                // encoding skips this.
                if (!shape.encoding) read.detected = read.head.encoding;
                else if (detect) read.detected = readCsvFileHead(path, 1, {std::nullopt, shape.quote}).encoding;
            } catch (const std::exception& e) {
                if (read.head.lines.empty()) read.failure = e.what();  // only the detection failed: the choice holds
            }
            return read;
        },
        [this, generation, path, sameFile](Head read) {
            // The detected encoding and the spread lines are stored before finishLoad(), which
            // ends in refresh() and so draws with them. They carry the same generation test,
            // because finishLoad() only guards what it sets itself.
            if (generation == loadGeneration_ && !read.detected.empty()) detectedEncoding_ = read.detected;
            if (generation == loadGeneration_) model_.setSpreadLines(std::move(read.spread));
            finishLoad(generation, path, read.head, read.failure, sameFile);
        });
}

void CsvImportScreen::finishLoad(int generation, const std::string& path, const CsvFileHead& head,
                                 const std::string& failure, bool sameFile) {
    // A stale result leaves loading_ set, since it belongs to the newer read still under way.
    if (generation != loadGeneration_) return;
    loading_ = false;
    invalidText_->setVisible(false);
    // The failure goes to one of two members. For an existing file readFailure_ gets it, which is
    // shown under the file box with the panes in view. Otherwise errorMessage_ gets it, which
    // makes refresh() replace the panes with the missing-file panel. The check takes an error code
    // so that it does not throw itself.
    if (!failure.empty()) {
        // A file that is there keeps the options in view, so another encoding, quote or separator
        // can read it; only a file that is gone needs another file.
        std::error_code ec;
        (std::filesystem::is_regular_file(path, ec) ? readFailure_ : errorMessage_) = q(failure);
        model_.setRawLines({});
    } else {
        // A task's saved separator holds for its own file; any other file gets the one its lines show.
        // A task's saved layout holds for its own file; any other file gets the one its lines show:
        // the separator, a title line to ignore, a first record that is data.
        const bool savedLayout = !inputs_.initialDelimiter.empty() && path == inputs_.initialPath;
        // A re-read of the same file skips the guess as well; otherwise changing the quote or
        // encoding would undo a separator or ignore count the user had set.
        if (!savedLayout && !sameFile) {
            const CsvLayoutGuess guess =
                guessCsvLayout(head.lines, static_cast<std::size_t>(model_.ignoreFirstRows()), model_.quote());
            // A guess without a separator leaves the current one, while the ignore count and
            // header choice are always replaced.
            if (guess.separator) model_.setSeparator(*guess.separator);
            model_.setIgnoreRowsText(std::to_string(guess.ignoreLines));
            model_.setFirstLineIsHeader(guess.header);
            // A guess without a reason clears the old text, so the note from a previous file does
            // not linger.
            firstLineReason_ = guess.headerReason ? q("First line read as data: " + *guess.headerReason + ".") : QString();
        }
        model_.setRawLines(head.lines);
        // The detected encoding is proposed, and read from then on as chosen.
        if (!chosenEncoding_) chosenEncoding_ = isUtf16(head.readAs) ? TextEncoding::utf16le : head.readAs;
        invalidText_->setVisible(head.invalidText);
        // The name taken from the file replaces only a placeholder, so a name typed by the user or
        // saved with the task stays.
        const std::string suggestion = CsvImportPreviewModel::suggestTableNameFromPath(path);
        if (!suggestion.empty() && CsvImportPreviewModel::isPlaceholderTableName(tableName_->text().toStdString()))
            tableName_->setText(q(suggestion));
        // Runs after the lines are set, because matching by name needs this file's headers. It
        // also runs for a replacement file, so matching columns keep their saved types.
        if (!inputs_.initialOutputFields.empty()) model_.applySavedOutputFieldsByName(inputs_.initialOutputFields);
    }
    refresh();
}

// More lines are read only when the count of lines to ignore grew past what is held.
void CsvImportScreen::ensurePreviewCoverage() {
    // Nothing is read during a load or after a failure: load() has already asked for its own
    // lines, and a failed file needs a full retry.
    if (path_.empty() || loading_ || !errorMessage_.isEmpty() || !readFailure_.isEmpty()) return;
    const std::size_t wanted = model_.linesWanted();
    if (model_.rawLines().size() >= wanted) return;
    try {
        // This read happens in place and not in the background, so the refresh() that follows in
        // the caller already draws the added lines. Only the lines are taken; encoding and layout
        // stay as they are.
        model_.setRawLines(readCsvFileHead(path_, wanted, shape()).lines);
    } catch (const std::exception&) {
        // What is held stays on view.
    }
}

// ---- drawing

void CsvImportScreen::refresh() {
    // Copies the whole state into the widgets, and is called after every change instead of
    // updating single controls. It must not change the model, and errorMessage_ alone decides
    // between the panes and the missing-file panel.
    if (!errorMessage_.isEmpty()) {
        showMissingFile(missingFileContents());
    } else {
        showPanes();
    }
    setShownPath(path_);
    fileBox_->setPath(path_);
    readFailureText_->setText(readFailure_.isEmpty() ? QString()
                                                     : readFailure_ + " Try another encoding, quote or separator, "
                                                                      "or choose another file.");
    readFailureText_->setVisible(!readFailure_.isEmpty());
    setFileButtonsEnabled(!loading_);
    fileBox_->folder()->setEnabled(!loading_);

    {
        const QSignalBlocker block(separator_);
        const auto& choices = csvSeparatorChoices();
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i].separator == model_.separator()) separator_->setCurrentIndex(static_cast<int>(i));
    }
    customRow_->setVisible(model_.separator() == CsvSeparator::custom);
    // The text is written only when it differs, because setText moves the cursor to the end and
    // would disturb someone typing in the middle of the field.
    if (customSeparator_->text().toStdString() != model_.customSeparator()) customSeparator_->setText(q(model_.customSeparator()));
    ignoreRows_->setText(model_.ignoreRowsText());
    {
        const QSignalBlocker block(decimalComma_);
        // Without the blocker, a change made here would fire toggled, whose handler writes the
        // model and calls refresh() from within itself.
        decimalComma_->setChecked(model_.decimalComma());
    }
    {
        const QSignalBlocker block(firstLineIsData_);
        firstLineIsData_->setChecked(!model_.firstLineIsHeader());
    }
    // Why the first line was proposed as data, while it stays so.
    firstLineNote_->setText(firstLineReason_);
    // The reason is kept while hidden, so marking the first line as a header hides the note and
    // going back shows it again.
    firstLineNote_->setVisible(!firstLineReason_.isEmpty() && !model_.firstLineIsHeader());
    refreshShapeChoices();

    std::vector<std::vector<std::string>> raw;
    raw.reserve(model_.rawLinesShown());
    // Each raw line becomes a row with a single cell, since this view shows the text before it is
    // split.
    for (std::size_t i = 0; i < model_.rawLinesShown(); ++i) raw.push_back({model_.rawLines()[i]});
    rawModel_->reset(std::move(raw), model_.ignoreFirstRows());
    rawArea_->showState(loading_, !model_.rawLines().empty());
    refreshPreview();

    // The button needs a loaded, readable file. runPrimary() tests the same conditions again,
    // because the question boxes call it directly.
    setPrimaryState(!loading_ && !path_.empty() && readFailure_.isEmpty(), importing_);
}

void CsvImportScreen::refreshShapeChoices() {
    // This blocker and the one for the encoding box last until the function returns, so they cover
    // every change to the two boxes.
    const QSignalBlocker blockQuote(quote_);
    const auto& quotes = csvQuoteChoices();
    for (std::size_t i = 0; i < quotes.size(); ++i)
        if (quotes[i].quote == model_.quote()) quote_->setCurrentIndex(static_cast<int>(i));
    const QSignalBlocker blockEncoding(encoding_);
    const auto& encodings = csvEncodingChoices();
    for (std::size_t i = 0; i < encodings.size(); ++i) {
        const std::string name = textEncodingName(encodings[i]);
        // Every label is rebuilt from the plain name each time, so "(detected)" moves along when
        // another file is detected differently and is never added twice.
        encoding_->setItemText(static_cast<int>(i), q(name + (name == detectedEncoding_ ? " (detected)" : "")));
        // While no encoding is chosen yet, as during a first detection, the box keeps its current
        // item.
        if (chosenEncoding_ && textEncodingName(*chosenEncoding_) == name) encoding_->setCurrentIndex(static_cast<int>(i));
    }
    // The quote box stays locked for an ACL project even after loading ends; this line must keep
    // both conditions or it would undo the lock set in buildLeftPane().
    quote_->setEnabled(!loading_ && !intoAclProject());
    encoding_->setEnabled(!loading_);
}

void CsvImportScreen::refreshPreview() {
    const auto& headers = model_.headers();
    // The cells as the import types them, so the preview shows what the table will hold.
    std::vector<std::vector<std::string>> rows;
    // Runs parallel to rows: lost[r][c] holds the file's own text where the chosen type cannot
    // keep the value, and is empty where the value survives. Both must grow together, cell by
    // cell.
    std::vector<std::vector<QString>> lost;
    for (const auto& line : csvPreviewCells(model_, model_.previewDataRows())) {
        rows.emplace_back();
        lost.emplace_back();
        for (const CsvPreviewCell& cell : line) {
            rows.back().push_back(cell.text);
            lost.back().push_back(cell.lost ? q(config_text::trim(cell.fileText)) : QString());
        }
    }
    previewCounts_->setText(importPreviewCounts(rows.size(), headers.size()));
    previewArea_->showState(false, !headers.empty());
    QStringList labels;
    for (auto type : csvPreviewColumnTypes()) labels << q(csvPreviewColumnTypeLabel(type));
    // The callbacks receive a column's index. The second one captures local variables by
    // reference, so it may only be called before this function returns.
    showImportPreview(
        preview_, model_, headers.size(), rows,
        [this](std::size_t i) { return std::optional(csvColumnKind(model_.resolvedColumnType(i))); },
        [&](std::size_t i, ImportPreviewColumn& column) {
            // The chosen type may be automatic, while the resolved one is the type actually used.
            // The selector shows the first; the width, decimals and mark options follow the
            // second.
            const CsvPreviewColumnType chosen = model_.columnType(i);
            const CsvPreviewColumnType resolved = model_.resolvedColumnType(i);
            const auto& types = csvPreviewColumnTypes();
            column.name = q(model_.columnName(i));
            column.renamable = true;
            if (model_.isRenamed(i)) column.subtitle = "from \u201c" + q(headers[i]) + "\u201d";
            column.typeLabels = labels;
            // The labels were built in the order of types, so the position found here is also the
            // label's index: the third type gives 2.
            column.typeIndex = static_cast<int>(std::find(types.begin(), types.end(), chosen) - types.begin());
            // The reason reads every sample of the column again: once per column.
            const std::string why = model_.guessReason(i);
            if (chosen == CsvPreviewColumnType::automatic) {
                column.resolvedNote = "\u2192 " + q(csvPreviewColumnTypeLabel(resolved));
                if (!why.empty()) column.resolvedNote += ": " + q(why);
            }
            // The wider column makes room for the reason text or for a date with its time; all
            // others get 124.
            column.width = resolved == CsvPreviewColumnType::dateTime || !why.empty() ? 200 : 124;
            if (resolved == CsvPreviewColumnType::numeric) {
                column.mostDecimals = kMostCsvDecimals;
                column.markLabels = {"Point (.)", "Comma (,)"};
                column.markIndex = model_.columnDecimalComma(i) ? 1 : 0;
            }
        },
        std::move(lost));
}

ImportLocalFileMissingPanel::Contents CsvImportScreen::missingFileContents() const {
    ImportLocalFileMissingPanel::Contents contents;
    contents.title = errorMessage_.toStdString();
    // Before any path has been loaded, the task's saved path is shown as the expected one.
    contents.expectedPath = !path_.empty() ? path_ : inputs_.initialPath;
    contents.chooseButtonLabel = "Choose another file";
    contents.details.emplace_back("Output table", config_text::trim(tableName_->text().toStdString()));
    std::string delimiter = csvSeparatorChoice(model_.separator()).label;
    // For a custom separator the user's own characters are more useful than the choice's label,
    // with "(custom)" standing in when none were typed.
    if (model_.separator() == CsvSeparator::custom)
        delimiter = model_.customSeparator().empty() ? "(custom)" : model_.customSeparator();
    contents.details.emplace_back("Delimiter", delimiter);
    for (const auto& field : inputs_.initialOutputFields) contents.expectedFields.push_back({field.name, field.type});
    if (!inputs_.initialOutputFields.empty())
        contents.hint = "Choose a replacement CSV. Matching column names will reuse the saved field types.";
    return contents;
}

// ---- the primary action

void CsvImportScreen::runPrimary() {
    // Question boxes call this method again after an answer, so it starts from the top each time
    // and reads everything anew from the model. The importing_ test stops a second start while a
    // job is running.
    if (importing_ || loading_ || config_text::isBlank(path_) || !readFailure_.isEmpty()) return;
    if (const auto problem = model_.validateDelimiter()) {
        showImportWizardNotice(this, q(*problem));
        return;
    }
    const std::string table = config_text::trim(tableName_->text().toStdString());
    if (table.empty()) {
        showImportWizardNotice(this, "Please enter a table name.");
        return;
    }
    const auto specs = model_.buildColumnImportSpecs();
    if (specs.empty()) {
        showImportWizardNotice(this, "All columns are set to Ignore. Select at least one column to import.");
        return;
    }
    // One column is asked about per pass. The answer stores a definite format and calls
    // runPrimary() again, so two ambiguous columns lead to two questions in turn before anything
    // is imported or saved.
    for (std::size_t i = 0; i < model_.headers().size(); ++i) {
        if (const auto question = model_.ambiguousDateOrder(i)) {
            askDateOrder(i, question->dayFirst, question->monthFirst);
            return;
        }
    }
    // The values are matched to the struct's fields by position, so their order here must follow
    // its declaration.
    CsvTableImport request{specs, model_.columnImportSamples(), model_.activeDelimiter(),  path_, model_.ignoreFirstRows(),
                           table, model_.firstLineIsHeader(),   model_.headers().size(), shape()};
    // The task mode is tested before the ACL project, so a flow task is only ever saved from here,
    // whatever project is open.
    if (inputs_.mode == CsvImportScreenMode::visualFlowTaskOnly) {
        checkBeforeSave(std::move(request));
        return;
    }
    if (intoAclProject()) {
        // This route takes only the table name and reads the rest from the model itself, because
        // the ACL writer needs all columns and not just the imported ones.
        importIntoAclProject(table);
        return;
    }
    startCsvImport(std::move(request), true);
}

// The task's run imports the whole file with these types: a type that would lose values is asked
// about before it is stored, as an Import asks. The check reads the file on a database of its own;
// a file the reader cannot read is stored as chosen, as before: its run says what is wrong.
void CsvImportScreen::checkBeforeSave(CsvTableImport request) {
    // Names the task's run would refuse are refused now, as an Import refuses them.
    if (const auto problem = csvHeaderEncodingProblem(request)) {
        // Returns before importing_ is set, so the user can rename columns and press the button
        // again at once.
        showImportWizardFailure(this, "Save failed: " + q(*problem));
        return;
    }
    // Keeps runPrimary() from starting a second check while this one reads the file, and the
    // refresh shows the button as busy.
    importing_ = true;
    refresh();
    runInBackground<std::vector<CsvColumnContradiction>>(
        this,
        [request] {
            try {
                return checkCsvFileAgainstColumnsInMemory(request);
            } catch (const std::exception&) {
                return std::vector<CsvColumnContradiction>{};
            }
        },
        [this, request](std::vector<CsvColumnContradiction> contradictions) {
            // Must be cleared before the box opens: its answer may call runPrimary(), which
            // returns at once while importing_ is set.
            importing_ = false;
            refresh();
            if (contradictions.empty()) {
                saveTask(request.table);
            } else {
                askAboutContradictions(contradictions, request);
            }
        });
}

void CsvImportScreen::saveTask(const std::string& table) {
    // UTF-8 that detection also finds needs no key: a task without one detects it.
    CsvTextShape saved = shape();
    // The key is dropped only when the choice and the detection agree. If the user chose UTF-8 for
    // a file detected as something else, it stays, or the task's run would fall back to detection
    // and read the file differently.
    if (saved.encoding == TextEncoding::utf8 && detectedEncoding_ == textEncodingName(TextEncoding::utf8))
        saved.encoding.reset();
    // The local variable saved hides the signal of the same name, hence this->. The signal goes
    // out before accept() closes the page.
    emit this->saved({path_, model_.activeDelimiter(), table, model_.buildTaskOutputFields(), model_.ignoreFirstRows(),
                      model_.firstLineIsHeader(), saved});
    accept();
}

// checkFirst: a file that contradicts a column's type makes nothing, and the user hears which
// columns and the choice that keeps every value, before any table is made.
void CsvImportScreen::startCsvImport(CsvTableImport request, bool checkFirst) {
    struct Outcome {
        ConversionCheck losses;
        std::vector<CsvColumnContradiction> contradictions;
        std::optional<CsvShortRecords> shortRecords;
    };
    // Shared between the job, which fills it on the database worker, and the callbacks that read
    // it afterwards. Holding it by shared pointer keeps it alive after this function has returned.
    auto outcome = std::make_shared<Outcome>();
    const std::string table = request.table;
    startDirectImport(
        worker_, inputs_.projectPath, table,
        [request, outcome, checkFirst](DuckDbManager& db) mutable -> std::optional<int64_t> {
            try {
                // With checkFirst false no list is passed, so contradictions are not reported back
                // and the import goes ahead with the chosen types.
                outcome->losses = runCsvTableImport(db, request, checkFirst ? &outcome->contradictions : nullptr);
            } catch (const CsvShortRecordsError& error) {
                // Short records arrive as an exception, but they are a question for the user and
                // not a failure, so they are caught here and kept for the last callback.
                outcome->shortRecords = error.found;
                return 0;  // nothing made: nothing to count
            }
            // Contradictions mean no table was made, so the count is 0 as for short records.
            if (!outcome->contradictions.empty()) return 0;
            return std::nullopt;
        },
        [this, table](int64_t rows) { emit imported({table, rows}); }, false,
        [outcome] { return QString::fromStdString(conversionCheckSummary(outcome->losses)); },
        [this, outcome, request, checkFirst] {
            // Returns true when a question has been put to the user and false when there is
            // nothing to ask. Short records come first, since the answer to them starts the import
            // again and contradictions can still be raised then.
            if (outcome->shortRecords) {
                askAboutShortRecords(*outcome->shortRecords, request, checkFirst);
                return true;
            }
            if (outcome->contradictions.empty()) return false;
            askAboutContradictions(outcome->contradictions, request);
            return true;
        });
}

void CsvImportScreen::askAboutShortRecords(const CsvShortRecords& found, CsvTableImport request, bool checkFirst) {
    const QString rows = found.count == 1 ? "1 row of the file has" : QString::number(found.count) + " rows of the file have";
    auto* box = new QMessageBox(QMessageBox::Warning, "Rows shorter than the header",
                                rows + " fewer fields than the header, the first on line " +
                                    QString::number(found.firstLine) + " (\u201c" + q(found.firstText) +
                                    "\u201d). Nothing was imported yet.",
                                QMessageBox::NoButton, this);
    box->setObjectName("csvShortRecords");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText("Imported, their missing fields at the end of the row are left empty. Check the separator "
                            "and the lines to ignore if the rows should be whole.");
    QPushButton* pad = box->addButton("Import with empty fields", QMessageBox::AcceptRole);
    pad->setObjectName("csvShortRecordsImport");
    box->addButton("Go back", QMessageBox::RejectRole)->setObjectName("csvShortRecordsBack");
    box->setDefaultButton(pad);
    // Set on this function's own copy of the request, before the lambda below captures it; the
    // copy is used only if the user agrees.
    request.padShortRecords = true;
    connect(box, &QMessageBox::buttonClicked, this, [this, pad, request, checkFirst](QAbstractButton* b) {
        // checkFirst is passed on unchanged, so accepting short rows does not skip the check of
        // the column types. Any other button leaves everything as it was.
        if (b == pad) startCsvImport(request, checkFirst);
    });
    box->open();
}

void CsvImportScreen::askAboutContradictions(const std::vector<CsvColumnContradiction>& contradictions,
                                             const CsvTableImport& request) {
    QStringList lines;
    // One sentence per column, joined by line breaks below, so the user sees every affected column
    // in a single box.
    for (const auto& contradiction : contradictions) lines << q(csvContradictionSentence(contradiction));
    const bool task = inputs_.mode == CsvImportScreenMode::visualFlowTaskOnly;
    auto* box = new QMessageBox(QMessageBox::Warning, "The file contradicts some column types",
                                task ? "The whole file was read against the column types before saving the task, and "
                                       "these columns would lose values. Nothing was saved."
                                     : "The whole file was read against the column types before making the table, and "
                                       "these columns would lose values. Nothing was imported.",
                                QMessageBox::NoButton, this);
    box->setObjectName("csvContradictions");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(lines.join("\n"));
    QPushButton* apply =
        box->addButton(task ? "Use these choices and save" : "Use these choices and import", QMessageBox::AcceptRole);
    apply->setObjectName("csvContradictionsApply");
    QPushButton* anyway = box->addButton(task ? "Save anyway" : "Import anyway", QMessageBox::DestructiveRole);
    anyway->setObjectName("csvContradictionsAnyway");
    box->addButton("Go back", QMessageBox::RejectRole)->setObjectName("csvContradictionsBack");
    box->setDefaultButton(apply);
    // The list and the request are captured as copies, because the box is answered after this
    // function has returned and its reference parameters may be gone.
    connect(box, &QMessageBox::buttonClicked, this, [this, apply, anyway, task, contradictions, request](QAbstractButton* b) {
        if (b == anyway && task) {
            // The check has already run, so the task is saved directly; going through runPrimary()
            // would ask the same question again.
            saveTask(request.table);
        } else if (b == anyway) {
            // What the check found goes with the import: only those columns keep their lost text.
            CsvTableImport anywayRequest = request;
            for (const auto& contradiction : contradictions) anywayRequest.losing.push_back(contradiction.index);
            // The check is turned off for this run, or it would find the same contradictions and
            // open this box once more.
            startCsvImport(anywayRequest, false);
        } else if (b == apply) {
            // All fixes go into the model before runPrimary() builds a new request from it. The
            // old request still holds the contradicted types and is not reused. The corrected
            // types are checked against the file again.
            for (const auto& contradiction : contradictions) applyCsvColumnFix(contradiction);
            refresh();
            runPrimary();
        }
    });
    box->open();
}

void CsvImportScreen::applyCsvColumnFix(const CsvColumnContradiction& contradiction) {
    // Positions count from 1, so position 3 is column index 2. Anything outside the current
    // headers is ignored, which also keeps 0 from wrapping round to a huge index in the
    // subtraction.
    if (contradiction.position < 1 || static_cast<std::size_t>(contradiction.position) > model_.headers().size()) return;
    const auto i = static_cast<std::size_t>(contradiction.position - 1);
    const CsvColumnFix& fix = contradiction.fix;
    switch (fix.kind) {
        case CsvColumnFix::Kind::text:
            model_.onColumnTypeChanged(i, CsvPreviewColumnType::stringType);
            break;
        case CsvColumnFix::Kind::decimals:
            model_.onDecimalsChanged(i, fix.decimals);
            break;
        case CsvColumnFix::Kind::dateFormat:
            // A format id that is not recognised leaves the column as it is.
            if (const auto format = TextDateFormat::fromStorageId(fix.formatId)) model_.onDateFormatChanged(i, *format);
            break;
        case CsvColumnFix::Kind::dateTimeFormat:
            if (const auto format = TextDateTimeFormat::fromStorageId(fix.formatId))
                model_.onDateTimeFormatChanged(i, *format);
            break;
    }
}

// Every sampled date reads both ways (no day past 12): only the user knows which the file means.
void CsvImportScreen::askDateOrder(std::size_t column, TextDateFormat dayFirst, TextDateFormat monthFirst) {
    // The question uses the header as it stands in the file, even if the column has been renamed,
    // because it is about the file's dates.
    const QString name = q(model_.headers()[column]);
    auto* box = new QMessageBox(QMessageBox::Question, "Day or month first?",
                                "The dates in \"" + name + "\" read both day first and month first: no day in them is "
                                "past 12, so 04/05/2024 may be 4 May or 5 April. Which do they mean?",
                                QMessageBox::NoButton, this);
    box->setObjectName("csvDateOrder");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* day = box->addButton("Day first (" + q(dayFirst.label()) + ")", QMessageBox::AcceptRole);
    day->setObjectName("csvDateOrderDayFirst");
    QPushButton* month = box->addButton("Month first (" + q(monthFirst.label()) + ")", QMessageBox::AcceptRole);
    month->setObjectName("csvDateOrderMonthFirst");
    box->addButton("Cancel", QMessageBox::RejectRole)->setObjectName("csvDateOrderCancel");
    connect(box, &QMessageBox::buttonClicked, this, [this, column, day, month, dayFirst, monthFirst](QAbstractButton* b) {
        // Cancel leaves the column undecided, so pressing the button again brings the same
        // question back.
        if (b != day && b != month) return;
        // Stores an explicit format in place of the guess, and runPrimary() then goes on to the
        // next ambiguous column or to the import.
        model_.onDateFormatChanged(column, b == day ? dayFirst : monthFirst);
        refresh();
        runPrimary();
    });
    box->open();
}

// A blank path counts as no ACL project. The answer sets the pane's title, locks the quote box and
// picks the import route.
bool CsvImportScreen::intoAclProject() const { return !config_text::isBlank(inputs_.aclProjectPath); }

// The ACL project's writer lays the file out as a fixed-width data file beside the project; it
// keeps the old table when it fails, so a failure leaves nothing to undo here.
void CsvImportScreen::importIntoAclProject(const std::string& table) {
    const std::string project = config_text::trim(inputs_.aclProjectPath);
    // Everything the job needs is copied into locals here, so the [=] capture takes values and the
    // background thread reads no member of the screen.
    const std::string path = path_;
    const std::string delimiter = model_.activeDelimiter();
    // Every column, the ignored ones as "Ignore": the writer matches fields to columns by place.
    const std::vector<AclField> fields = model_.buildOutputFields();
    const int ignore = model_.ignoreFirstRows();
    const bool header = model_.firstLineIsHeader();
    const CsvTextShape shape = this->shape();
    importing_ = true;
    refresh();
    runInBackground<bool>(
        this,
        [=] {
            try {
                // The writer reads UTF-8: a file in another encoding is read through its UTF-8 copy.
                const std::string text = csvFileForReader(path, shape).path;
                return AclProjectParser::importCsvToAclProject(project, text, delimiter, fields, ignore, table, header);
            } catch (const std::exception&) {
                // An exception is treated like a refusal by the writer, so both end in the same
                // message below.
                return false;
            }
        },
        [this, table](bool ok) {
            importing_ = false;
            refresh();
            if (!ok) {
                showImportWizardFailure(this, "Could not import CSV into the ACL project.");
                return;
            }
            // The writer reports only success or failure, so the row count is sent as 0 and says
            // nothing about how many rows were written.
            emit imported({table, 0});
            accept();
        });
}

}  // namespace fernhollow::ui
