/*
 * Runs a wizard page that turns a print report or PDF into a table definition, then saves it,
 * imports with it or hands it to ACL. The panes share one controller_, and a listener on it calls
 * refresh, which redraws from the controller, errorText_ and missingFile_ rather than from what
 * the widgets held before. A picked path goes through loadPath, which sorts out flow files first,
 * then replacements for a report that could not be read, then plain loads. Preview columns are
 * sorted apart from the controller's field order, so hover and editing translate a column through
 * columnFields_ first. runPrimary builds the definition and takes one of three ways out: the saved
 * signal, the ACL check, or a direct database import.
 */
#include "ui/importers/report_reader_screen.h"

#include <memory>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <numeric>
#include <sstream>

#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/importers/import_data_output_fields.h"
#include "core/print_report/flow_parser.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_import.h"
#include "core/print_report/print_report_source.h"
#include "core/utils/config_text.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/worker/background_task.h"
#include "ui/importers/report_definition_editor.h"
#include "ui/importers/report_field_type_inputs.h"
#include "ui/importers/report_line_colours.h"
#include "ui/importers/report_preview_header.h"
#include "ui/importers/report_section_banners.h"
#include "ui/importers/report_text_pane.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace report_reader_screen_detail {

// Both ways of loading read through this, the restored definition as a callback and a picked file
// directly, so they share the same line limit.
std::string readPreview(const std::string& path) {
    return readPrintReportSourceFile(path, ReportReaderScreen::kPreviewLines);
}

// "<type> (<width>)", a Number with its decimals: "Number (12, 2 dec)".
std::string fieldTypeLine(const PrintReportFieldDefinition& field) {
    // The end column is exclusive, so the difference is the width itself: columns 10 to 22 give
    // 12.
    const std::string width = std::to_string(field.endCol - field.startCol);
    // Decimals are clamped here as in the edit dialog, so the heading and the dialog agree on an
    // out-of-range stored value.
    if (field.fieldType == "Number")
        return field.fieldType + " (" + width + ", " + std::to_string(clampPrintReportDecimals(field.decimals)) + " dec)";
    return field.fieldType + " (" + width + ")";
}

// Wide enough for the name and the type line beside the pencil, within 120 to 250 px.
int columnWidth(const std::string& name, const std::string& typeLine) {
    // The factors are pixels per character, larger for the name than for the type line, and the 50
    // leaves room for the pencil. "Amount" over "Number (12, 2 dec)" wants max(47.4, 88.2) + 50 =
    // 138.2, so 138 px. A 30-character name wants 287 and is held at 250.
    const double wanted = std::max(7.9 * static_cast<double>(q(name).size()), 4.9 * static_cast<double>(typeLine.size())) + 50;
    return static_cast<int>(std::clamp(wanted, 120.0, 250.0));
}

// A flow file picked here is read as a flow and said so, not loaded as a report. A name ending
// in ".flow" is one; any other name holding "flow" (cashflow_march.txt) is one only when it
// reads as a flow file, else it is the report it looks like.
bool isFlowFileChoice(const std::string& path, QWidget* window) {
    // Keeps what follows the last slash or backslash, so a folder called "flows" does not make its
    // reports look like flow files. A path with neither separator is taken whole.
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.find("flow") == std::string::npos) return false;
    // The length test comes first because a file called just "flow" passes the search above with
    // four characters, and size() - 5 would wrap around.
    const bool named = name.size() >= 5 && name.compare(name.size() - 5, 5, ".flow") == 0;
    try {
        std::ostringstream quiet;
        // Parser output goes to the console only for a ".flow" name. For a mere guess it goes into
        // a stream that is dropped, so trying an ordinary report leaves no trace.
        const ParsedFlowFile parsed = FlowParser::parseFlowFile(path, named ? std::cout : quiet);
        // Parsing without an exception is not enough for a guessed name: unless the data is an
        // object, the file goes on to be loaded as a report.
        if (!named && !parsed.data.is_object()) return false;
        MessageBar::show(window, "Flow file parsed successfully: " + q(parsed.flowName.value_or("Unknown")),
                         MessageBar::Kind::success, 3000);
        // True tells loadPath to stop. The parsed flow is used only for its name in the message,
        // and the screen keeps whatever report it had.
        return true;
    } catch (const std::exception& error) {
        // A guessed name that fails to parse is no error to the user; cashflow_march.txt simply
        // continues as a report.
        if (!named) return false;
        std::cout << "\n\xE2\x9D\x8C Error parsing flow file:\nError: " << error.what() << "\n";
        MessageBar::show(window, "Error parsing flow file: " + q(error.what()), MessageBar::Kind::error, 5000);
        // A broken ".flow" file still counts as handled, so its text is not loaded as a report
        // after the error has been shown.
        return true;
    }
}

}  // namespace report_reader_screen_detail

// The base class is initialised before the members, so its arguments may still read inputs; after
// inputs_ has taken it over by move, the body has to use inputs_.
ReportReaderScreen::ReportReaderScreen(ReportReaderScreenInputs inputs, DatabaseWorker* worker, QWidget* parent)
    : ImportWizardPage({"report", inputs.pdfPreferred ? "Import PDF Report" : "Import Print Report",
                        "Select input report file", inputs.taskMode},
                       parent),
      inputs_(std::move(inputs)),
      worker_(worker) {
    QWidget* left = buildLeftPane();  // the right pane follows the text pane's controller
    setPanes(left, buildRightPane());
    // Registered once both panes exist, because refresh writes to widgets of either side.
    listenerId_ = controller_.addListener([this] { refresh(); });
    if (!config_text::isBlank(inputs_.savedDefinition)) restore(inputs_.savedDefinition);
    // Needed even after a restore: a failed one may only set errorText_ or missingFile_, which do
    // not notify the listener by themselves.
    refresh();
}

// The listener captures this, so it is taken off while the screen's members are still alive.
ReportReaderScreen::~ReportReaderScreen() { controller_.removeListener(listenerId_); }

// Creates fileBox_, error_ and textPane_, which refresh fills later. The text pane is the one item
// with a stretch factor, so it takes the spare height.
QWidget* ReportReaderScreen::buildLeftPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 8, 8, 8);
    layout->addWidget(importWizardPaneTitle("Source data / file"));
    fileBox_ = new ImportFileBox("report", "Select input report file",
                                 inputs_.pdfPreferred ? QStringLiteral("Choose a PDF report file to begin.")
                                                      : QStringLiteral("Choose a print report or PDF file to begin."));
    connect(fileBox_->folder(), &QToolButton::clicked, this, [this] { pickFile(); });
    layout->addWidget(fileBox_);
    error_ = new QLabel;
    error_->setObjectName("reportError");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b3261e;");
    layout->addWidget(error_);
    textPane_ = new ReportTextPane(controller_);
    layout->addWidget(textPane_, 1);
    return pane;
}

// Builds the preview side from top to bottom: table name, counts, section banners, table,
// definition. The table and the definition editor share the spare height 3 to 2.
QWidget* ReportReaderScreen::buildRightPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 0, 8);
    auto* project = importWizardPaneTitle(inputs_.aclMode ? "ACL Analytics Project" : "Fernhollow Project");
    project->setObjectName("reportProjectHeading");
    layout->addWidget(project);
    tableName_ = addImportTableNameCard(layout, "reportTableName", "Table name");
    // textEdited fires for typing but not for setText, so refresh can write the controller's name
    // back without feeding it in again.
    connect(tableName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_.setTableName(text.trimmed().toStdString()); });
    previewCounts_ = addImportPreviewHeading(layout, "Extracted Table", "reportPreviewCounts");
    auto* help = importWizardFieldLabel(
        "Line filters tag report lines as header, data, or footer. Use the edit button next to each section label "
        "below, or Edit row type definitions on the left for all filters.");
    help->setWordWrap(true);
    layout->addWidget(help);
    preview_ = new QTableWidget;
    preview_->setObjectName("reportPreview");
    // eventFilter casts this header back to ReportPreviewHeader to ask about the pencil, so the
    // two must change together.
    preview_->setHorizontalHeader(new ReportPreviewHeader(preview_));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setAlternatingRowColors(true);
    preview_->setWordWrap(true);
    preview_->horizontalHeader()->setStretchLastSection(false);
    preview_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(preview_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) {
                if (column >= 0 && column < static_cast<int>(columnFields_.size()))
                    showEditFieldDialog(columnFields_[static_cast<std::size_t>(column)]);
            });
    // Without tracking, Qt sends move events only while a button is held, and hovering would do
    // nothing.
    preview_->horizontalHeader()->viewport()->setMouseTracking(true);
    // The filter sits on the viewport because that is the widget inside the header that receives
    // the mouse events.
    preview_->horizontalHeader()->viewport()->installEventFilter(this);
    banners_ = new ReportSectionBanners(controller_, preview_);
    layout->addWidget(banners_);
    previewArea_ = new ImportPreviewArea(QStringLiteral("Define fields by selecting text on the left."), preview_);
    previewArea_->setObjectName("reportPreviewArea");
    layout->addWidget(previewArea_, 3);
    definition_ = new ReportDefinitionEditor(controller_, inputs_.aclMode);
    layout->addWidget(definition_, 2);
    return pane;
}

// A text from which no payload can be extracted leaves savedPayload_ empty and missingFile_ false,
// so the normal panes appear with the error and the next file loads as a fresh report. Failures
// after that point are caught inside applySaved.
void ReportReaderScreen::restore(const std::string& definition) {
    try {
        savedPayload_ = extractPrintReportJsonPayload(definition);
        applySaved(std::nullopt);
    } catch (const std::exception& error) {
        errorText_ = q(error.what());
    }
}

// The saved definition over its own report, or over the replacement the user chose. While it
// cannot be read the screen shows what it expected instead of the panes.
void ReportReaderScreen::applySaved(const std::optional<std::string>& replacementPath) {
    // With no replacement path, filePathOverride stays empty and the definition's own path
    // applies. The error state is cleared only after the load has returned, and an exception of
    // any kind, not just an absent file, switches the screen to the missing-file panel.
    try {
        PrintReportLoadOptions options;
        options.maxPreviewLines = kPreviewLines;
        options.filePathOverride = replacementPath;
        loadPrintReportFromJson(controller_, savedPayload_, report_reader_screen_detail::readPreview, options);
        errorText_.clear();
        missingFile_ = false;
    } catch (const std::exception& error) {
        errorText_ = q(error.what());
        missingFile_ = true;
    }
}

void ReportReaderScreen::pickFile() {
    const QString filter = inputs_.pdfPreferred ? "PDF reports (*.pdf *.PDF)"
                                                : "Reports (*.txt *.prn *.rpt *.lst *.pdf *.PDF);;All files (*)";
    openImportFileChooser(this, "Select input report file", filter, "reportFileChooser",
                          [this](const std::string& path) { loadPath(path); });
}

void ReportReaderScreen::loadPath(const std::string& path) {
    // Comes before the rest so that choosing a flow file changes neither the controller nor the
    // error state.
    if (report_reader_screen_detail::isFlowFileChoice(path, this)) return;
    const bool pdf = isPdfReportPath(path);
    // In the missing-file state a picked file is a replacement: the saved fields are laid over it
    // instead of starting an empty definition.
    if (missingFile_ && !config_text::isBlank(savedPayload_)) {
        applySaved(path);
        refresh();
        // If the replacement could not be read either, missingFile_ is still set and the panel
        // carries the error, so no success message is shown.
        if (!missingFile_) showLoadedMessage(true, pdf);
        return;
    }
    try {
        // Read in full before the controller is touched: when reading throws, the report loaded
        // earlier stays in place and the error appears above it.
        const std::string text = report_reader_screen_detail::readPreview(path);
        controller_.loadReportFromText(text, path, kPreviewLines);
        errorText_.clear();
        // The load may already have caused a refresh through the listener while the old error was
        // still set; this one hides it.
        refresh();
        showLoadedMessage(false, pdf);
        return;
    } catch (const std::exception& error) {
        errorText_ = q(error.what());
    }
    refresh();
}

void ReportReaderScreen::showLoadedMessage(bool restored, bool pdf) {
    const int n = static_cast<int>(controller_.lines().size());
    // Reading stops at kPreviewLines, so 100 lines are worded as the first part of a report and 99
    // as the whole of it.
    const bool capped = n >= kPreviewLines;
    QString text;
    if (restored) {
        text = capped ? QStringLiteral("Restored saved field settings · showing first %1 lines").arg(n)
                      : QStringLiteral("Restored saved field settings · loaded %1 lines").arg(n);
    } else {
        const QString kind = pdf ? QStringLiteral("PDF") : QStringLiteral("file");
        text = capped ? QStringLiteral("Showing first %1 lines from %2 (preview)").arg(n).arg(kind)
                      : QStringLiteral("Loaded %1 lines from %2").arg(n).arg(kind);
    }
    MessageBar::show(this, text, MessageBar::Kind::success);
}

std::string ReportReaderScreen::definitionJson() const {
    return inputs_.aclMode ? generatePrintReportJson(controller_) : generatePrintReportJsonForConfig(controller_);
}

// Fields alone are not enough: with no line marked as data there would be no rows. A running
// import also blocks, which keeps a second one from starting.
bool ReportReaderScreen::canSubmit() const {
    return !controller_.fields().empty() && controller_.dataLineCount() > 0 && !importing_;
}

void ReportReaderScreen::refresh() {
    // Does nothing until the left pane has been built.
    if (!textPane_) return;
    // Set by hoverColumn around its controller call. Only the marks and the editor's hover are
    // redrawn, as a full pass would rebuild the preview on moving from one column to another.
    if (hoverChanging_) {
        textPane_->text()->refreshMarks();
        definition_->refreshHover();
        return;
    }
    // Taken from the saved payload rather than the controller, since after a failed load that is
    // where the expected path, table and fields are found. It may yield nothing, so each use below
    // checks it.
    const auto expected = expectedFileInfoFromPrintReportJson(savedPayload_);
    if (missingFile_) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.title = errorText_.toStdString();
        contents.expectedPath = expected ? expected->path : "";
        contents.chooseButtonLabel = inputs_.pdfPreferred ? "Choose another PDF" : "Choose another file";
        // The saved table name wins; when it is blank or absent, the text in the name box is used,
        // and an empty result adds no detail line.
        const std::string table = expected && !config_text::isBlank(expected->tableName)
                                      ? config_text::trim(expected->tableName)
                                      : config_text::trim(tableName_->text().toStdString());
        if (!table.empty()) contents.details.emplace_back("Output table", table);
        if (expected) {
            for (const PrintReportExpectedField& field : expected->fields) contents.expectedFields.push_back({field.name, field.type});
        }
        if (!contents.expectedFields.empty())
            contents.hint = "Choose a replacement report file. Field definitions from this flow task remain until you "
                            "redefine them.";
        showMissingFile(contents);
        setShownPath(contents.expectedPath);
        // With no report to work on, submitting is off whatever fields the controller may hold.
        setPrimaryState(false, importing_);
        return;
    }
    showPanes();
    setShownPath(controller_.fromFile().value_or(""));
    error_->setText(errorText_);
    error_->setVisible(!errorText_.isEmpty());
    fileBox_->setPath(controller_.fromFile().value_or(""));
    // The controller holds the trimmed name. Writing it back during typing would cut the space off
    // "Sales " before the user could go on to "Sales 2024", so the box is left alone while it has
    // the focus.
    if (!tableName_->hasFocus()) tableName_->setText(q(controller_.tableName()));
    textPane_->rebuild();
    refreshPreview();
    setPrimaryState(canSubmit(), importing_);
}

void ReportReaderScreen::refreshPreview() {
    const auto& fields = controller_.fields();
    const std::vector<PrintReportRow> rows = controller_.extractedTableRows();
    // Columns by section (header, data, footer), then by where they start; the controller keeps its order.
    columnFields_.resize(fields.size());
    // Starts as 0, 1, 2 and so on, and is then sorted as a list of indices, so the fields
    // themselves do not move.
    std::iota(columnFields_.begin(), columnFields_.end(), 0);
    const auto rank = [](LineType type) {
        return type == LineType::header ? 0 : type == LineType::data ? 1 : type == LineType::footer ? 2 : 3;
    };
    // Fields 0 (data, column 30), 1 (header, column 5) and 2 (data, column 0) give the order 1, 2,
    // 0. The stable sort keeps fields with equal section and start in the controller's order, so
    // they do not swap places between refreshes.
    std::stable_sort(columnFields_.begin(), columnFields_.end(), [&](int a, int b) {
        const PrintReportFieldDefinition& left = fields[static_cast<std::size_t>(a)];
        const PrintReportFieldDefinition& right = fields[static_cast<std::size_t>(b)];
        return std::pair(rank(left.rowType), left.startCol) < std::pair(rank(right.rowType), right.startCol);
    });
    // Drops the old cells and headings but not the table's dimensions, so the column count here
    // and the row count below are both set anew.
    preview_->clear();
    preview_->setColumnCount(static_cast<int>(fields.size()));
    // Each heading: the name, the type line, the pencil that edits the field, the section's tint.
    const QIcon pencil = IconFont::icon("edit", palette().color(QPalette::ButtonText), 14);
    for (std::size_t c = 0; c < columnFields_.size(); ++c) {
        const PrintReportFieldDefinition& field = fields[static_cast<std::size_t>(columnFields_[c])];
        const std::string typeLine = report_reader_screen_detail::fieldTypeLine(field);
        auto* heading = new QTableWidgetItem(pencil, q(field.name + "\n" + typeLine));
        const ReportLineColours colours = reportLineColours(field.rowType);
        // An invalid colour means the section has none, and the heading keeps the palette's.
        if (colours.background.isValid()) heading->setBackground(colours.background);
        if (colours.text.isValid()) heading->setForeground(colours.text);
        preview_->setHorizontalHeaderItem(static_cast<int>(c), heading);
        preview_->horizontalHeader()->resizeSection(static_cast<int>(c),
                                                    report_reader_screen_detail::columnWidth(field.name, typeLine));
    }
    // Cells show what the table will hold: a Number as its DECIMAL, a date as a date, and a text
    // that does not read as its type as the NULL it becomes, with the report's text beside it.
    const PrintReportImportedRows imported = printReportRowsAsImported(controller_, rows);
    // Imported cells are found by field name because the preview order differs from theirs. An
    // unknown name gives names.size(), which the bounds test in the row loop below is there to
    // skip; of two equal names the first is used.
    const auto columnOf = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(imported.names.begin(), imported.names.end(), name) - imported.names.begin());
    };
    // Fields without any data line get a single row, with the same notice in each column, so the
    // headings do not stand over an unexplained blank.
    const bool noDataLines = !fields.empty() && rows.empty();
    preview_->setRowCount(fields.empty() ? 0 : (noDataLines ? 1 : static_cast<int>(rows.size())));
    for (std::size_t c = 0; c < columnFields_.size(); ++c) {
        const PrintReportFieldDefinition& field = fields[static_cast<std::size_t>(columnFields_[c])];
        const std::size_t at = columnOf(field.name);
        if (noDataLines) {
            auto* item = new QTableWidgetItem(QStringLiteral("No data lines marked"));
            item->setForeground(palette().color(QPalette::PlaceholderText));
            preview_->setItem(0, static_cast<int>(c), item);
            continue;
        }
        // Bounded by both lists, since each cell pairs the converted value with the raw text of
        // the same row.
        for (std::size_t r = 0; r < rows.size() && r < imported.rows.size(); ++r) {
            if (at >= imported.rows[r].size()) continue;
            const PrintReportImportedCell& cell = imported.rows[r][at];
            auto* item = new QTableWidgetItem(q(cell.text));
            const std::string raw = at < rows[r].size() ? rows[r][at].second : std::string();
            // One explanation per cell, the gravest first: a lost value, then a reshaped one, then
            // a rounded one. A cell both reshaped and rounded gets the reshaped tooltip.
            if (cell.fate == ImportCellFate::lost) {
                item->setText(QStringLiteral("NULL"));
                item->setForeground(QColor(0xb3, 0x26, 0x1e));
                item->setToolTip("\"" + q(raw) + "\" is no " + q(field.fieldType) + ": the table holds NULL");
            } else if (cell.reshaped) {
                item->setToolTip("\"" + q(raw) + "\" loses its leading zero or trailing point: the table holds " + q(cell.text));
            } else if (cell.fate == ImportCellFate::rounded) {
                item->setToolTip("\"" + q(raw) + "\" is rounded to " + q(cell.text));
            }
            if (field.fieldType == "Number") item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Lost cells are left out so that the header colour does not paint over the red of
            // their NULL.
            if (field.rowType == LineType::header && cell.fate != ImportCellFate::lost)
                item->setForeground(reportLineColours(LineType::header).text);
            preview_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    previewArea_->showState(false, !fields.empty());
    previewCounts_->setText(QStringLiteral("Data lines: %1 | Fields: %2").arg(controller_.dataLineCount()).arg(fields.size()));
    // Follows the sorting and the resizing, as the banners are given the finished column order.
    banners_->rebuild(columnFields_);
    definition_->syncFromController();
}

// Turns a preview column into the controller's field index, or into none when the pointer is off
// the columns, and passes it on only if it has changed.
void ReportReaderScreen::hoverColumn(std::optional<int> column) {
    std::optional<int> field;
    const auto& fields = controller_.fields();
    if (column && *column >= 0 && *column < static_cast<int>(columnFields_.size())) {
        // A column stands for the first field equal to its own.
        const PrintReportFieldDefinition& shown = fields[static_cast<std::size_t>(columnFields_[static_cast<std::size_t>(*column)])];
        // Looks for equal values rather than using the index directly, so identical fields share
        // the first one's index. The search cannot come up empty, because the shown field matches
        // itself.
        const auto first = std::find_if(fields.begin(), fields.end(), [&](const PrintReportFieldDefinition& f) {
            return f.name == shown.name && f.startCol == shown.startCol && f.endCol == shown.endCol &&
                   f.rowType == shown.rowType && f.fieldType == shown.fieldType;
        });
        field = static_cast<int>(first - fields.begin());
    }
    // Mouse moves arrive many times within one column; this stops them from notifying the
    // listeners again.
    if (field == controller_.hoveredFieldIndex()) return;
    // The flag has to enclose the call, because the listener reaches refresh from inside it and
    // picks the light path there.
    hoverChanging_ = true;
    controller_.setHoveredField(field);
    hoverChanging_ = false;
}

bool ReportReaderScreen::eventFilter(QObject* watched, QEvent* event) {
    // preview_ is null until the right pane is being built, so events before that go straight to
    // the base class.
    QHeaderView* header = preview_ ? preview_->horizontalHeader() : nullptr;
    if (header && watched == header->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The pencil at a heading's left edge opens its field.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int column = header->logicalIndexAt(at);
            // logicalIndexAt gives -1 beyond the last heading. Releases outside the pencil are
            // left to the header, which keeps double-clicking and resizing working.
            if (column >= 0 && column < static_cast<int>(columnFields_.size()) &&
                static_cast<ReportPreviewHeader*>(header)->onPencil(at)) {
                const int field = columnFields_[static_cast<std::size_t>(column)];
                // Opened from the event loop so that the header finishes handling the release
                // first. The field index is captured now, as a refresh in between could reorder
                // columnFields_; with this as context, the timer does nothing once the screen is
                // gone.
                QTimer::singleShot(0, this, [this, field] { showEditFieldDialog(field); });
            }
        }
        if (event->type() == QEvent::MouseMove) {
            const int column = header->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            hoverColumn(column >= 0 ? std::optional<int>(column) : std::nullopt);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            // Without this the last field would stay highlighted after the pointer has left the
            // headings.
            hoverColumn(std::nullopt);
        }
    }
    return ImportWizardPage::eventFilter(watched, event);
}

// Checks canSubmit again instead of relying on the button's state, then requires a table name.
// Task mode is tested before aclImport, so it wins if both are set.
void ReportReaderScreen::runPrimary() {
    if (importing_ || !canSubmit()) return;
    const std::string table = config_text::trim(controller_.tableName());
    if (table.empty()) {
        showImportWizardNotice(this, "Enter a table name.");
        return;
    }
    const std::string definition = definitionJson();
    if (inputs_.taskMode) {
        // The definition travels with the output fields derived from that same text, so the two
        // agree. The signal goes out before accept closes the page.
        emit saved({definition, table, aclFieldsFromPrintReportJson(definition)});
        accept();
        return;
    }
    if (inputs_.aclImport) {
        checkBeforeAclImport(definition);
        return;
    }
    // The whole report is imported, not only the lines shown.
    auto check = std::make_shared<ConversionCheck>();
    // The import fills check and the last callback reads it for the summary. Both hold the shared
    // pointer, so it outlives this function, and the definition and table name are copied into the
    // work for the same reason.
    startDirectImport(
        worker_, inputs_.projectPath, table,
        [definition, table, check](DuckDbManager& db) -> std::optional<int64_t> {
            return importPrintReportToDuckDb(db, definition, table, "print_report_import", std::nullopt, std::nullopt,
                                             check.get());
        },
        [this, table](int64_t rows) { emit imported({table, rows}); }, true,
        [check] { return QString::fromStdString(conversionCheckSummary(*check)); });
}

// The ACL program writes the table: the report is read here as the own import reads it, so the
// values its typed fields would lose are said before the program runs.
void ReportReaderScreen::checkBeforeAclImport(const std::string& definition) {
    // Carries the outcome from the background work to the screen; a non-empty failure means the
    // check threw and its result is not to be used.
    struct Checked {
        ConversionCheck check;
        std::string failure;
    };
    // Set before refresh so that the button goes off at once and runPrimary turns away a second
    // start.
    importing_ = true;
    refresh();
    // The work captures nothing but its own copy of the definition, so it touches neither the
    // controller nor a widget. Everything that does is left to the second callback.
    runInBackground<Checked>(
        this,
        [definition] {
            Checked checked;
            try {
                checked.check = checkPrintReportConversion(definition);
            } catch (const std::exception& error) {
                // The exception is kept as text, so the finishing callback still runs and
                // importing_ is reset on failure too.
                checked.failure = error.what();
            }
            return checked;
        },
        [this, definition](Checked checked) {
            // Cleared before the failure and the question are shown, so the user can correct the
            // definition and try again if the import does not go ahead.
            importing_ = false;
            refresh();
            if (!checked.failure.empty()) {
                showImportWizardFailure(this, "Import failed: " + q(checked.failure));
                return;
            }
            // Holds its own copy of the definition, because it may run later, after the question
            // about lost values has been answered.
            const auto run = [this, definition] {
                inputs_.aclImport(definition);
                accept();
            };
            // Nothing would be lost, so the ACL import starts without a question.
            if (checked.check.empty()) {
                run();
                return;
            }
            askBeforeConversionLosses(q(conversionCheckSummary(checked.check)), run);
        });
}

void ReportReaderScreen::showEditFieldDialog(int index) {
    // The index may come from a delayed call, and the field list can have shrunk since then.
    if (index < 0 || index >= static_cast<int>(controller_.fields().size())) return;
    const PrintReportFieldDefinition field = controller_.fields()[static_cast<std::size_t>(index)];
    auto* dialog = new QDialog(this);
    dialog->setObjectName("reportEditFieldDialog");
    dialog->setWindowTitle("Edit Field");
    // The dialog is opened without blocking and nobody keeps a pointer to it, so it deletes itself
    // when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    const auto lineEdit = [&](const char* name, const char* hint, const QString& value) {
        auto* edit = new QLineEdit(value);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        return edit;
    };
    QLineEdit* name = lineEdit("reportEditName", "Enter field name", q(field.name));
    QLineEdit* start = lineEdit("reportEditStart", "Enter start column (0-based)", QString::number(field.startCol));
    QLineEdit* end = lineEdit("reportEditEnd", "Enter end column (exclusive)", QString::number(field.endCol));
    form->addRow("Field name", name);
    form->addRow("Start column", start);
    form->addRow("End column", end);
    auto* type = new QComboBox;
    type->setObjectName("reportEditType");
    for (const char* t : {"String", "Number", "Date", "DateTime", "Boolean"}) type->addItem(t);
    // A stored type that is not in the list leaves the first entry, "String", selected, and saving
    // would then store that.
    type->setCurrentText(q(field.fieldType));
    form->addRow("Field type", type);
    auto* dateFormat = newReportDateFormatCombo(field.dateFormatId);
    form->addRow("Date format", dateFormat);
    // Saving takes this box's index as the number of decimals, so its entries must run 0, 1, 2
    // upwards without gaps.
    auto* decimals = newReportDecimalsCombo(field.fieldType == "Number" ? clampPrintReportDecimals(field.decimals) : 0);
    decimals->setObjectName("reportEditDecimals");
    form->addRow("Decimals", decimals);
    auto* dateTimeFormat = newReportDateTimeFormatCombo(field.dateTimeFormatId);
    form->addRow("DateTime format", dateTimeFormat);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Row type: <b>" + q(lineTypeName(field.rowType)).toUpper() + "</b> <small><i>(cannot be changed)</i></small>"));
    const auto showKind = [=] {
        form->setRowVisible(dateFormat, type->currentText() == "Date");
        form->setRowVisible(decimals, type->currentText() == "Number");
        form->setRowVisible(dateTimeFormat, type->currentText() == "DateTime");
    };
    connect(type, &QComboBox::currentIndexChanged, dialog, showKind);
    // The signal fires only on a later change, so the rows for the initial type are set by hand.
    showKind();
    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton("Delete");
    remove->setObjectName("reportEditDelete");
    remove->setStyleSheet("background: #b3261e; color: white;");
    auto* cancel = new QPushButton("Cancel");
    auto* save = new QPushButton("Save");
    save->setObjectName("reportEditSave");
    save->setDefault(true);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The editor closes before the question is asked, so unsaved edits are dropped even if the
    // deletion is then declined. The index is the controller's, not the preview column's.
    connect(remove, &QPushButton::clicked, this, [this, dialog, index, fieldName = field.name] {
        dialog->reject();
        QMessageBox confirm(QMessageBox::Warning, "Delete Field",
                            "Are you sure you want to delete the field \"" + q(fieldName) +
                                "\"?\n\nThis action cannot be undone.",
                            QMessageBox::NoButton, this);
        confirm.setObjectName("reportDeleteFieldConfirm");
        confirm.addButton("Cancel", QMessageBox::RejectRole);
        QPushButton* yes = confirm.addButton("Delete", QMessageBox::DestructiveRole);
        yes->setStyleSheet("background: #b3261e; color: white;");
        confirm.exec();
        // Only the "Delete" button itself counts; Cancel or closing the box leaves the field as it
        // is.
        if (confirm.clickedButton() == yes) controller_.deleteField(index);
    });
    connect(save, &QPushButton::clicked, this, [=, this] {
        const std::string newName = name->text().trimmed().toStdString();
        bool startRead = false;
        bool endRead = false;
        // toInt returns 0 for text such as "12a", which would pass as a column, so the flags
        // decide before the values are compared.
        const int from = start->text().trimmed().toInt(&startRead);
        const int to = end->text().trimmed().toInt(&endRead);
        QString refusal;
        // The first failing rule gives the message. As the end is exclusive, 5 to 5 would be empty
        // and is refused, while 5 to 6 is one character wide.
        if (newName.empty()) refusal = "Field name cannot be empty";
        else if (!startRead || !endRead) refusal = "Start and end columns must be valid numbers";
        else if (from >= to) refusal = "Start column must be less than end column";
        else if (from < 0) refusal = "Start column cannot be negative";  // a negative start would cut nothing
        if (!refusal.isEmpty()) {
            MessageBar::show(dialog, refusal, MessageBar::Kind::warning);
            // The dialog stays open with the entries as typed.
            return;
        }
        const std::string kind = type->currentText().toStdString();
        // Only the setting that belongs to the chosen type is passed. A Date changed to String
        // sends none of the three, and the values in the hidden boxes are ignored.
        controller_.updateField(
            index, newName, from, to, kind,
            kind == "Date" ? std::optional<std::string>(dateFormat->currentData().toString().toStdString()) : std::nullopt,
            kind == "DateTime" ? std::optional<std::string>(dateTimeFormat->currentData().toString().toStdString())
                               : std::nullopt,
            kind == "Number" ? std::optional<int>(decimals->currentIndex()) : std::nullopt);
        dialog->accept();
    });
    // Returns at once, which is why the handlers above capture pointers and values by copy instead
    // of referring to locals.
    dialog->open();
    name->setFocus();
}

// Blocks until answered. The text goes through fromUtf8 because it holds bullets and a dash
// outside ASCII.
bool showPdfImportWarningDialog(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, "Import PDF report",
                    QString::fromUtf8("Before you continue:\n\n• Only text-based PDFs are supported. Scanned or image-only "
                                      "PDFs cannot be imported — OCR is not available.\n\n• Column alignment may be "
                                      "imperfect. Check amounts and other values against your source before relying on "
                                      "the imported data."),
                    QMessageBox::NoButton, parent);
    box.addButton("Cancel", QMessageBox::RejectRole);
    QPushButton* proceed = box.addButton("Continue", QMessageBox::AcceptRole);
    box.exec();
    // Compared by button, so Cancel, Escape and closing the box all give false.
    return box.clickedButton() == proceed;
}

// Leaves taskMode, aclMode and aclImport at their defaults, so the primary button ends in the
// direct database import through worker, which must outlive the screen.
ReportReaderScreen* openReportReader(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                     bool pdfPreferred, std::function<void(const ReportReaderImportResult&)> imported) {
    ReportReaderScreenInputs inputs;
    inputs.pdfPreferred = pdfPreferred;
    inputs.projectPath = projectPath;
    auto* screen = new ReportReaderScreen(std::move(inputs), &worker, parent);
    // An empty callback is not connected, since calling an empty std::function throws. With the
    // screen as context, the connection ends with it.
    if (imported) QObject::connect(screen, &ReportReaderScreen::imported, screen, std::move(imported));
    // The screen frees itself on closing, so the returned pointer is good only while it is open;
    // open does not wait for the user.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    screen->open();
    return screen;
}

}  // namespace fernhollow::ui
