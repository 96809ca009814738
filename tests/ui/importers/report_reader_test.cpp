/*
 * Exercises the report reader, which turns the fixed-width lines of a printed report into a table,
 * by sending mouse and key events to its window and dialogs. Much of it runs over a small ledger
 * built from kRows, written as text or PDF. The usual path is to load a report, add filters that
 * give lines a type, cut fields by column, and then read the preview, the definition or the
 * imported table. Setup often goes straight to the controller, which the screen follows, so that
 * widgets are used for the step under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QFrame>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include "core/print_report/print_report_acl_generator.h"
#include "core/print_report/print_report_import.h"
#include "core/print_report/print_report_registration.h"
#include "core/print_report/print_report_source.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_executor/app_command_registry.h"
#include "import_wizard_test_support.h"
#include "ui/importers/report_acl_code_view.h"
#include "ui/importers/report_definition_editor.h"
#include "ui/importers/report_filter_dialogs.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/importers/report_text_pane.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

// One ledger row as printed. The report and expectedTable() are both built from these rows, so an
// edit changes input and expectation together; literal checks such as "1234.50" and the line
// numbers used in the tests do not follow it.
struct ReportRow {
    std::string code;
    std::string customer;
    std::string amount;  // as printed; blank for none
};

// Six rows fill two pages of three. Each amount tries another reading: "1,234.50" has a comma to
// drop and two decimals to guess from, the blank one must become NULL, "-12.75" is negative and
// "0.10" must keep its last zero. The row with code 1001 has to stay first, because the tests mark
// and cut on its line.
const std::vector<ReportRow> kRows = {
    {"1001", "Widget Traders", "1,234.50"}, {"1002", "Gadget Co", "3.00"},      {"1003", "Blank Ltd", ""},
    {"1004", "O'Brien & Sons", "-12.75"},   {"1005", "Northwind", "98,765.43"}, {"1006", "Last One", "0.10"},
};

// Pads on the right and never cuts: padded("1001", 7) is the code and three blanks, while a text
// longer than the width comes back whole and would push the following columns to the right.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// Pads on the left: rightAligned("3.00", 10) is six blanks and the amount. The comparison comes
// first because the sizes are unsigned, and a text longer than the width would make the
// subtraction wrap to a huge count.
std::string rightAligned(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Pages of three rows, each under the same page header: title with its page number, column
// headings and a rule.
std::vector<std::vector<std::string>> reportPages() {
    std::vector<std::vector<std::string>> pages;
    // Rounds up: six rows give (6 + 2) / 3 = 2 pages, and a seventh row would start a third.
    const std::size_t pageCount = (kRows.size() + 2) / 3;
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        // The page is opened before its first row is added, so pages.back() below has something to
        // refer to even for row 0.
        if (r % 3 == 0) {
            const std::string page = std::to_string(r / 3 + 1);
            pages.push_back({"ACME LTD      Aged Receivables       Page " + page + " of " + std::to_string(pageCount),
                             "Code   Customer                 Amount", "------ -------------------- ----------"});
        }
        const ReportRow& row = kRows[r];
        // The code fills columns 0 to 6, the customer 7 to 27 and the amount 28 to 37. The fields
        // cut in the tests rest on these widths and write them as half-open ranges, such as 28 to
        // 38 for the amount.
        std::string line = padded(row.code, 7) + padded(row.customer, 21) + rightAligned(row.amount, 10);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // With its trailing blanks gone, the row of Blank Ltd ends at column 16, far short of the
        // amount at 28. The reader therefore has to cope with a field that lies beyond the end of
        // its line.
        pages.back().push_back(line);
    }
    return pages;
}

// Joins the pages without a page break, so lines count straight through from zero: 0 to 2 are the
// first page's header, 3 to 5 its rows, 6 to 8 the second header and 9 to 11 its rows. The tests
// address lines by these numbers.
std::string reportText() {
    std::string text;
    for (const auto& page : reportPages())
        for (const auto& line : page) text += line + "\n";
    return text;
}

// A PDF with the same pages, each line drawn in a monospaced font as real text.
void writeReportPdf(const std::string& path) {
    QPdfWriter pdf(QString::fromStdString(path));
    // At 72 dots an inch one drawing unit is one point, so the 9-point font and the step of 14
    // between lines are on the same scale.
    pdf.setResolution(72);
    // Declared after the writer and so destroyed before it: painting has to end while its device
    // still exists, and the file is complete once this function returns.
    QPainter painter(&pdf);
    QFont font("DejaVu Sans Mono");
    font.setPointSizeF(9);
    painter.setFont(font);
    bool first = true;
    for (const auto& page : reportPages()) {
        // The writer starts with its first page open, so a new page is asked for only between
        // pages. A call before the first one would put a blank page in front.
        if (!first) pdf.newPage();
        first = false;
        int y = 60;
        for (const auto& line : page) {
            painter.drawText(40, y, QString::fromStdString(line));
            y += 14;
        }
    }
}

// The table an independent cut of the rows gives: commas dropped, two decimals, blanks NULL.
std::string expectedTable() {
    // Amounts are compared as text with a DECIMAL(18,2), so each printed amount needs exactly two
    // decimals: "98,765.43" is expected as 98765.43, but a row printed as "3" would be expected as
    // 3 and not match 3.00.
    std::string out;
    for (const ReportRow& row : kRows) {
        std::string amount;
        for (char c : row.amount)
            if (c != ',') amount += c;
        out += row.code + "|" + row.customer + "|" + (amount.empty() ? "NULL" : amount) + "\n";
    }
    return out;
}

// Drags over columns [start, end) of line `line` of the pane with the mouse.
void dragColumns(ReportTextPane* pane, int line, int start, int end) {
    QPlainTextEdit* text = pane->text();
    // The report's lines are the document's blocks, one each, so a line number is a block number
    // counted from zero.
    const QTextBlock block = text->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    // Brings the line into view before any point is worked out. cursorRect() answers in viewport
    // coordinates, so points taken before the scroll would be wrong, and a line out of view could
    // not be hit by the mouse.
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
    // A point one pixel into character `column`, which the text edit resolves to the boundary
    // before it. A drag from 0 to 4 over "1001   Widget" thus selects columns 0 to 3. The line
    // must be at least `end` characters long, or the position runs into the next block.
    const auto pointAt = [&](int column) {
        QTextCursor c(block);
        c.setPosition(block.position() + column);
        const QRect r = text->cursorRect(c);
        return QPoint(r.left() + 1, r.center().y());
    };
    QWidget* viewport = text->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pointAt(start));
    QTest::mouseMove(viewport, pointAt(end));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pointAt(end));
    QCoreApplication::processEvents();  // the pane takes the selection once the release is handled
}

// Finds a visible top-level window by type and object name, waiting up to 5 seconds for it. A
// function that returns a value cannot use the ASSERT macros, so after a timeout the failure is
// recorded and null goes back to the caller.
template <class T>
T* waitForDialog(const char* name) {
    T* found = nullptr;
    EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return (found = visibleTopLevel<T>(name)) != nullptr; }, 5000)) << name;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void shootReport(QWidget* widget, const char* name) {
    // Saving the picture is a check of its own: an empty result fails the test. The picture is not
    // compared with anything here.
    EXPECT_FALSE(fernhollow::testing::saveScreenshot(widget, QStringLiteral("report_reader"), QString::fromLatin1(name)).isEmpty());
}

// A field cut with the mouse: the assignment dialog opens by itself on a typed line.
void assignField(ReportTextPane* pane, int line, int start, int end, const char* name, int typeIndex) {
    dragColumns(pane, line, start, end);
    auto* dialog = waitForDialog<QDialog>("reportFieldDialog");
    auto* save = child<QPushButton>(dialog, "reportDialogSave");
    EXPECT_FALSE(save->isEnabled());  // no name yet
    QTest::keyClicks(child<QLineEdit>(dialog, "reportFieldName"), name);
    // Index 0 is String and 1 is Number, as the VARCHAR and DECIMAL columns of the first import
    // show.
    choose(child<QComboBox>(dialog, "reportFieldType"), typeIndex);
    QTest::mouseClick(save, Qt::LeftButton);
    // Waits for the dialog to go, because the next field opens one with the same name and
    // waitForDialog() could otherwise return the old one.
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFieldDialog") == nullptr, 5000);
}

// Marks the lines whose first four columns hold a number as detail lines, from the first row's code.
void markCodesAsData(ReportReaderScreen* screen, bool shoot) {
    ReportTextPane* pane = screen->textPane();
    dragColumns(pane, 3, 0, 4);
    ASSERT_TRUE(pane->selection());
    EXPECT_EQ(pane->selection()->text, "1001");
    auto* markData = child<QPushButton>(pane, "reportMarkData");
    EXPECT_TRUE(markData->isEnabled());
    // A field belongs to a type of line, so it cannot be assigned while the selected line has
    // none.
    EXPECT_FALSE(child<QPushButton>(pane, "reportAssignField")->isEnabled());
    QTest::mouseClick(markData, Qt::LeftButton);
    auto* rowType = waitForDialog<QDialog>("reportRowTypeDialog");
    ASSERT_NE(rowType, nullptr);
    EXPECT_EQ(rowType->windowTitle(), "Mark as DATA");
    if (shoot) shootReport(rowType, "report_mark_as_data");
    auto* numeric = child<QRadioButton>(rowType, "reportMatch3");
    QTest::mouseClick(numeric, Qt::LeftButton, Qt::NoModifier, QPoint(8, numeric->height() / 2));  // on its circle
    EXPECT_TRUE(numeric->isChecked());
    QTest::mouseClick(child<QPushButton>(rowType, "reportDialogSave"), Qt::LeftButton);
    // The numeric test looks at the four columns that were selected. They hold 1001 to 1006 on the
    // six rows, but "ACME", "Code" and "----" on the header lines, so the two page headers stay
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(screen->controller().dataLineCount(), 6, 5000);
    EXPECT_FALSE(pane->selection());
}

// Each entry of the line filters dialog as its title and its position line.
std::vector<std::string> filterEntryTexts(QWidget* dialog) {
    // Frames waiting for deletion are still children of the dialog, and findChildren() would
    // return them beside the new ones, so a deleted filter would still be listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the entries replaced
    std::vector<std::string> out;
    for (QFrame* entry : dialog->findChildren<QFrame*>()) {
        // QLabel is itself a QFrame, so the search also returns the labels inside each entry. The
        // object name keeps only the entries, whatever index follows the prefix.
        if (!entry->objectName().startsWith("reportFilterEntry")) continue;
        std::string text;
        for (QLabel* label : entry->findChildren<QLabel*>()) {
            if (!text.empty()) text += '|';
            // The labels may hold markup, so each is turned to plain text and the tests compare
            // the words a user reads.
            text += QTextDocumentFragment::fromHtml(label->text()).toPlainText().toStdString();
        }
        out.push_back(text);
    }
    return out;
}

TEST(ReportReader, MarksFiltersSlicesAndImportsATextReportAndItsPdf) {
    WizardProject project;
    const std::string textPath = (project.dir / "aged receivables.txt").string();
    writeFile(textPath, reportText());
    ReportReaderImportResult result;
    auto* screen = openReportReader(nullptr, *project.worker, project.path(), false,
                                    [&](const ReportReaderImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_FALSE(screen->primaryButton()->isEnabled());
    shootReport(screen, "report_empty");

    QTest::mouseClick(child<QToolButton>(screen, "reportTitleFolder"), Qt::LeftButton);
    pickInChooser("reportFileChooser", textPath);
    // Twelve lines and the empty one after the last line feed.
    QTRY_COMPARE_WITH_TIMEOUT(screen->controller().lines().size(), std::size_t(13), 5000);
    EXPECT_EQ(MessageBar::current(screen)->text(), "Loaded 13 lines from file");
    EXPECT_EQ(child<QLabel>(screen, "reportFileName")->text(), "aged receivables.txt");
    // The blank of the file name becomes an underscore in the proposed table name, which lets the
    // query below go without quotes.
    EXPECT_EQ(child<QLineEdit>(screen, "reportTableName")->text(), "aged_receivables");
    ReportTextPane* pane = screen->textPane();

    // The code of the first row marks every line with a number there as a detail line.
    markCodesAsData(screen, true);
    EXPECT_EQ(screen->controller().dataLineCount(), 6);

    // The line filters dialog lists the filter and deletes it; the user then marks again.
    QTest::mouseClick(child<QPushButton>(pane, "reportLineFilters"), Qt::LeftButton);
    auto* filters = waitForDialog<QDialog>("reportFilterDialog");
    EXPECT_EQ(filterEntryTexts(filters), (std::vector<std::string>{"Tag as DATA|Position 0: \"1001\" (numeric)"}));
    shootReport(filters, "report_line_filters");
    // This dialog deletes at once and re-applies what is left, so the counts are right directly
    // after the click. The dialog of a single section, tested further down, asks first.
    QTest::mouseClick(child<QPushButton>(filters, "reportFilterDelete0"), Qt::LeftButton);
    EXPECT_EQ(screen->controller().dataLineCount(), 0);
    EXPECT_TRUE(child<QLabel>(filters, "reportNoFilters")->isVisible());
    QTest::mouseClick(child<QPushButton>(filters, "reportFilterClose"), Qt::LeftButton);
    markCodesAsData(screen, false);

    assignField(pane, 3, 0, 6, "Code", 0);
    assignField(pane, 3, 7, 27, "Customer", 0);
    assignField(pane, 3, 28, 38, "Amount", 1);
    ASSERT_EQ(screen->controller().fields().size(), 3u);
    EXPECT_EQ(screen->controller().fields()[2].decimals, std::optional<int>(2));  // guessed from 1,234.50
    QTableWidget* preview = screen->previewTable();
    ASSERT_EQ(preview->rowCount(), 6);
    EXPECT_EQ(preview->item(0, 2)->text(), "1234.50");  // the DECIMAL the table holds
    EXPECT_EQ(preview->item(3, 1)->text().trimmed(), "O'Brien & Sons");
    EXPECT_TRUE(child<QPlainTextEdit>(screen, "reportDefinition")->toPlainText().contains("\"Amount\""));
    shootReport(screen, "report_sliced");

    const std::string sliced = screen->definitionJson();  // the screen closes after the import
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    // A plain wait instead of an assertion, so that a failed import can still be pictured before
    // the test stops.
    const bool done = fernhollow::testing::waitForEvent([&] { return result.tableName == "aged_receivables"; }, 10000);
    if (!done) shootReport(screen, "report_import_failed");
    ASSERT_TRUE(done);
    EXPECT_EQ(result.rowCount, 6);
    EXPECT_EQ(project.columns("aged_receivables"), "Code VARCHAR\nCustomer VARCHAR\nAmount DECIMAL(18,2)\n");
    // The text columns are trimmed, which keeps the comparison free of any blanks left over from
    // cutting fixed widths.
    const std::string query = "SELECT trim(Code), trim(Customer), Amount FROM ";
    EXPECT_EQ(project.rows(query + "aged_receivables"), expectedTable());

    // The same definition over a two-page PDF of the same rows, replayed as the logged command.
    const std::string pdfPath = (project.dir / "aged receivables.pdf").string();
    writeReportPdf(pdfPath);
    ReportReaderController pdfReader;
    pdfReader.loadReportFromText(readPrintReportSourceFile(pdfPath), pdfPath);
    // Twelve, not the thirteen of the text file: the PDF has no line feed after its last line and
    // so no empty line at the end.
    EXPECT_EQ(pdfReader.lines().size(), 12u);
    ReportReaderScreenInputs inputs;
    inputs.taskMode = true;
    // Point the saved definition at the PDF: the task form keeps only the path and the layout.
    nlohmann::ordered_json definition = nlohmann::ordered_json::parse(sliced);
    // Only the path changes. The columns were cut from the text file, so the checks that follow
    // also prove that lines read from the PDF keep the same character positions.
    definition["import"]["fromFile"] = pdfPath;
    inputs.savedDefinition = definition.dump();
    // Made without a worker, since a task saves its definition and runs no import. The window
    // deletes itself when it closes, so nothing here owns the pointer.
    auto* taskScreen = new ReportReaderScreen(std::move(inputs), nullptr);
    taskScreen->setAttribute(Qt::WA_DeleteOnClose);
    taskScreen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(taskScreen));
    EXPECT_EQ(taskScreen->controller().dataLineCount(), 6) << taskScreen->errorText().toStdString();
    EXPECT_EQ(taskScreen->primaryButton()->text(), "Save");
    shootReport(taskScreen, "report_pdf_task");
    ReportReaderSaveResult saved;
    // The signal is connected before the click, and the result is read without a wait because it
    // is emitted within the click.
    QObject::connect(taskScreen, &ReportReaderScreen::saved, [&](const ReportReaderSaveResult& r) { saved = r; });
    QTest::mouseClick(taskScreen->primaryButton(), Qt::LeftButton);
    ASSERT_FALSE(saved.definitionJson.empty());
    EXPECT_EQ(saved.outputFields.size(), 3u);

    // Registration has to come before the lookup, which finds a handler only for commands that
    // have been registered.
    registerPrintReportImporter();
    const auto handler = AppCommandRegistry::handlerFor(AppCommand::importPrintReport);
    ASSERT_TRUE(handler);
    const std::string command = buildImportPrintReportSqlCommand(saved.definitionJson, "from_pdf");
    AppCommandContext context{DuckDbManager::instance(), "SQL Script", std::nullopt, std::string("s1"), std::nullopt,
                              std::nullopt, std::string("s1"), command};
    // The handler returns the number of rows it imported. It works from the command text alone, so
    // this also shows that the saved definition carries everything the import needs.
    EXPECT_EQ((*handler)(command, context), 6);
    EXPECT_EQ(project.rows(query + "from_pdf"), expectedTable());
}

// A direct-mode reader shown over the report written as ledger.txt.
std::unique_ptr<ReportReaderScreen> screenOnLedger(WizardProject& project, bool aclMode = false) {
    const std::string textPath = (project.dir / "ledger.txt").string();
    writeFile(textPath, reportText());
    ReportReaderScreenInputs inputs;
    inputs.projectPath = project.path();
    inputs.aclMode = aclMode;
    // The screen gets a plain pointer to the project's worker. A caller therefore declares the
    // project first, so that it is destroyed after the screen.
    auto screen = std::make_unique<ReportReaderScreen>(std::move(inputs), project.worker.get());
    screen->show();
    // The lines are there when this returns, and callers go on to add filters and fields without
    // waiting.
    screen->loadPath(textPath);
    return screen;
}

// The definition editor takes a pasted logged command, refuses an empty text under a red
// border, keeps the user's text while the reader changes, and Reset brings the reader's back.
TEST(ReportReader, TheDefinitionEditorAppliesAPastedCommandAndSaysWhatIsWrong) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderScreen& screen = *shown;
    ReportDefinitionEditor* editor = screen.definitionEditor();
    auto* text = child<QPlainTextEdit>(&screen, "reportDefinition");
    auto* apply = child<QPushButton>(&screen, "reportDefinitionApply");

    retype(text, "");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(editor->errorText(), "Format error: JSON is empty");
    EXPECT_TRUE(child<QLabel>(&screen, "reportDefinitionError")->isVisible());
    EXPECT_TRUE(child<QPushButton>(&screen, "reportDefinitionReset")->isVisible());
    shootReport(&screen, "report_definition_error");

    const std::string ledger = screen.controller().fromFile().value_or("");
    // Columns in a definition count from 1, while the controller counts from 0: "col" 1 with width
    // 6 is the field from 0 to 6. The numeric test likewise covers the first four characters of a
    // line, the width of "1001".
    const std::string definition = R"({"import": {"fromFile": ")" + ledger + R"("}, "recordTypes": [{"name": "Detail",
        "match": {"type": "numericAt", "col": 1, "literal": "1001", "width": 4}, "fields": [
        {"name": "Code", "dataType": "string", "location": {"col": 1}, "width": 6}]}]})";
    // The text is pasted as a log would show it, with a comment line and the command around the
    // definition. The editor has to find the definition inside before it can apply it.
    const std::string logged = "-- Import Data (Print Report) - app-interpreted command\n" +
                               buildImportPrintReportSqlCommand(definition, "ledger");
    QApplication::clipboard()->setText(QString::fromStdString(logged));
    // Ctrl+V goes through the real clipboard and the focused editor, so the paste counts as the
    // user's own edit, just like typing.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(text->toPlainText().startsWith("-- Import Data"));
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(editor->errorText(), "");
    EXPECT_EQ(screen.controller().dataLineCount(), 6);
    ASSERT_EQ(screen.controller().fields().size(), 1u);
    EXPECT_TRUE(text->toPlainText().startsWith("{\n  \"import\""));  // the definition alone, indented
    // Applying hands the text back to the reader: from here on it follows the reader's changes
    // again, until the next key typed.
    EXPECT_FALSE(editor->isEdited());

    // Typed text stays while the reader changes; Reset shows the definition with the new field.
    QTest::keyClicks(text, " ");
    screen.controller().createField("Amount", 28, 38, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    EXPECT_FALSE(text->toPlainText().contains("Amount"));
    QTest::mouseClick(child<QPushButton>(&screen, "reportDefinitionReset"), Qt::LeftButton);
    EXPECT_TRUE(text->toPlainText().contains("\"Amount\""));
    shootReport(&screen, "report_definition_applied");
}

// A saved task whose report has moved shows what it expects; a replacement file gets the saved
// filters and fields.
TEST(ReportReader, AMovedReportIsReplacedAndKeepsTheSavedDefinition) {
    WizardProject project;
    // The folder "old" is never created, so this path cannot exist.
    const std::string gone = (project.dir / "old" / "aged.txt").string();
    const std::string moved = (project.dir / "aged moved.txt").string();
    writeFile(moved, reportText());
    ReportReaderScreenInputs inputs;
    inputs.taskMode = true;
    // Amount at "col" 29 with width 10 is the controller's range 28 to 38, because definitions
    // count columns from 1.
    inputs.savedDefinition = R"({"import": {"fromFile": ")" + gone + R"(", "toTable": "Aged"}, "recordTypes": [
        {"name": "Detail", "match": {"type": "numericAt", "col": 1, "literal": "1001", "width": 4}, "fields": [
        {"name": "Code", "dataType": "string", "location": {"col": 1}, "width": 6},
        {"name": "Amount", "dataType": "number", "location": {"col": 29}, "width": 10, "decimals": 2}]}]})";
    ReportReaderScreen screen(std::move(inputs), nullptr);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto* panel = child<QWidget>(&screen, "importFileMissingPanel");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingTitle")->text(), QString::fromStdString("File not found: " + gone));
    // The saved table name is shown although no report could be read, so the details come from the
    // definition alone.
    EXPECT_TRUE(missingPanelDetails(panel).contains("Output table=Aged"));
    EXPECT_EQ(child<QPushButton>(panel, "importFileMissingChoose")->text(), "Choose another file");
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    shootReport(&screen, "report_missing_file");

    QTest::mouseClick(child<QPushButton>(panel, "importFileMissingChoose"), Qt::LeftButton);
    pickInChooser("reportFileChooser", moved);
    // The saved filter finds the six rows in the new file, which shows that the replacement was
    // loaded into the saved layout and did not start an empty one.
    QTRY_VERIFY_WITH_TIMEOUT(screen.controller().dataLineCount() == 6, 5000);
    EXPECT_EQ(MessageBar::current(&screen)->text(), QString::fromUtf8("Restored saved field settings · loaded 13 lines"));
    // The reader now names the replacement as its source, so saving the task would point it at the
    // new place.
    EXPECT_EQ(screen.controller().fromFile(), std::optional<std::string>(moved));
    EXPECT_EQ(screen.controller().fields().size(), 2u);
    EXPECT_TRUE(screen.primaryButton()->isEnabled());
    shootReport(&screen, "report_replaced_file");
}

TEST(ReportReader, AColumnHeadingEditsAndDeletesItsField) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderScreen& screen = *shown;
    ReportReaderController& reader = screen.controller();
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    reader.createField("Code", 0, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    // Starts two columns too late for the widest amount: "98,765.43" begins at column 29 and would
    // lose its first digit, while "1,234.50" begins at 30 and fits. The edit below moves the start
    // to 28.
    reader.createField("Amt", 30, 38, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    QHeaderView* header = screen.previewTable()->horizontalHeader();
    const auto openEditor = [&](int column) {
        // The heading's pencil.
        const QPoint at(header->sectionViewportPosition(column) + 8, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return waitForDialog<QDialog>("reportEditFieldDialog");
    };

    QDialog* edit = openEditor(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(child<QLineEdit>(edit, "reportEditName")->text(), "Amt");
    retype(child<QLineEdit>(edit, "reportEditStart"), "40");
    QTest::mouseClick(child<QPushButton>(edit, "reportEditSave"), Qt::LeftButton);
    // 40 lies beyond the field's end at 38, which is left untouched. A refused save must keep the
    // dialog open, as the next steps go on typing into the same one.
    EXPECT_TRUE(edit->isVisible());  // start beyond end: refused, entries kept
    EXPECT_EQ(MessageBar::current(edit)->text(), "Start column must be less than end column");
    retype(child<QLineEdit>(edit, "reportEditName"), "Amount");
    retype(child<QLineEdit>(edit, "reportEditStart"), "28");
    choose(child<QComboBox>(edit, "reportEditType"), 1);  // Number
    // An entry's index is its number of decimals, so entry 2 means two decimals and the list of 0
    // to 18 has 19 entries.
    choose(child<QComboBox>(edit, "reportEditDecimals"), 2);
    shootReport(edit, "report_edit_field");
    QTest::mouseClick(child<QPushButton>(edit, "reportEditSave"), Qt::LeftButton);
    ASSERT_EQ(reader.fields().size(), 2u);
    EXPECT_EQ(reader.fields()[1].name, "Amount");
    EXPECT_EQ(reader.fields()[1].startCol, 28);
    EXPECT_EQ(reader.fields()[1].fieldType, "Number");
    EXPECT_EQ(screen.previewTable()->item(0, 1)->text(), "1234.50");
    // Up to the 18 decimals the table keeps.
    edit = openEditor(1);
    // Saving closed the first dialog, so the pointer is taken anew for each round; the old one
    // must not be used again.
    ASSERT_NE(edit, nullptr);
    auto* places = child<QComboBox>(edit, "reportEditDecimals");
    EXPECT_EQ(places->count(), 19);
    EXPECT_EQ(places->currentIndex(), 2);
    choose(places, 12);
    QTest::mouseClick(child<QPushButton>(edit, "reportEditSave"), Qt::LeftButton);
    EXPECT_EQ(reader.fields()[1].decimals, 12);
    // The preview pads to the chosen scale: two printed decimals and ten zeros.
    EXPECT_EQ(screen.previewTable()->item(0, 1)->text(), "1234.500000000000");

    edit = openEditor(0);
    ASSERT_NE(edit, nullptr);
    // The delete button opens a modal box that keeps its click from returning until it is
    // answered. The answer is therefore queued first, and the timer fires inside the box's own
    // event loop. A failed ASSERT in here leaves the lambda only.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Are you sure you want to delete the field \"Code\"?\n\nThis action cannot be undone.");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(edit, "reportEditDelete"), Qt::LeftButton);
    // Deleting Code moves Amount from index 1 to 0: field indexes are places in the list and do
    // not survive a deletion.
    ASSERT_EQ(reader.fields().size(), 1u);
    EXPECT_EQ(reader.fields()[0].name, "Amount");
}

// How far apart two colours are, channel by channel.
int colourDistance(QColor a, QColor b) {
    // Adds up the differences in red, green and blue, so equal colours give 0, black and white
    // give 765, and transparency does not count. The thresholds in the tests below are in this
    // unit.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A pixel inside the left edge of each field's mark on each given line: where a hovered field's
// pulsing border is drawn, over the mark's fill and letters.
std::map<std::pair<int, int>, QColor> markEdges(ReportTextView* view, const std::vector<int>& lines, int fields) {
    // One picture serves for all marks, so their colours come from the same moment of the pulse
    // and can be compared with each other.
    const QImage shot = view->viewport()->grab().toImage();
    std::map<std::pair<int, int>, QColor> edges;
    for (int line : lines) {
        for (int field = 0; field < fields; ++field) {
            const QRect mark = view->markRect(line, field);
            EXPECT_FALSE(mark.isEmpty()) << "line " << line << " field " << field;
            // Two pixels in from the left, at half height. The key is the line and the field's
            // index in the controller, which is not its column in the preview.
            edges[{line, field}] = shot.pixelColor(mark.left() + 2, mark.center().y());
        }
    }
    return edges;
}

// The ledger's detail lines with two fields, Amount (field 0) and Code (field 1). The preview
// shows its columns in line order: Code first, then Amount.
std::unique_ptr<ReportReaderScreen> ledgerWithTwoFields(WizardProject& project, bool aclMode) {
    std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project, aclMode);
    shown->resize(1300, 760);
    // Exposure is needed before callers grab pictures or move the pointer. It can only be an
    // EXPECT, since this function returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderController& reader = shown->controller();
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    reader.createField("Amount", 28, 38, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    reader.createField("Code", 0, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    return shown;
}

// The pointer onto the heading of preview column `column`.
void hoverHeading(ReportReaderScreen& screen, int column) {
    QHeaderView* header = screen.previewTable()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    // The move is sent to the top-level window, so Qt works out which widget the pointer enters
    // and which it leaves, and the end of a hover depends on that leave. windowHandle() is null
    // until the window has been shown. The middle of the section keeps the pointer off the pencil
    // at its left.
    QTest::mouseMove(screen.windowHandle(), header->viewport()->mapTo(&screen, at));
}

// The pointer over a preview column's heading marks that column's field on every line of its type
// with a pulsing border; moving to another heading moves the mark, and leaving the headings ends it.
TEST(ReportReader, HoveringAPreviewColumnMarksItsFieldOnTheReportLines) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = ledgerWithTwoFields(project, false);
    ReportReaderScreen& screen = *shown;
    ReportReaderController& reader = screen.controller();
    ReportTextView* view = screen.textPane()->text();
    const std::vector<int> dataLines = {3, 4, 5, 9, 10, 11};
    EXPECT_FALSE(view->isPulsing());
    // Taken before any hover. Each later picture is compared with this one, so a change is a
    // difference from the resting look and not from a fixed colour.
    const auto calm = markEdges(view, dataLines, 2);
    // Which marks now differ from their calm look.
    const auto changed = [&] {
        std::set<std::pair<int, int>> out;
        // A distance above 40 counts as a border drawn over the mark; smaller differences are
        // taken as none.
        for (const auto& [where, colour] : markEdges(view, dataLines, 2))
            if (colourDistance(colour, calm.at(where)) > 40) out.insert(where);
        return out;
    };
    const auto onEveryLine = [&](int field) {
        std::set<std::pair<int, int>> out;
        for (int line : dataLines) out.insert({line, field});
        return out;
    };

    hoverHeading(screen, 1);
    // Preview column 1 is Amount, which was created first and so is field 0. A mix-up of columns
    // and field indexes would give 1 here.
    QTRY_COMPARE_WITH_TIMEOUT(reader.hoveredFieldIndex(), std::optional<int>(0), 5000);
    EXPECT_TRUE(view->isPulsing());
    EXPECT_EQ(changed(), onEveryLine(0));
    EXPECT_TRUE(view->markRect(0, 0).isEmpty());      // the page header is not a data line
    EXPECT_EQ(screen.previewTable()->rowCount(), 6);  // the preview stays as it was
    shootReport(&screen, "report_hover_column");

    hoverHeading(screen, 0);
    QTRY_COMPARE_WITH_TIMEOUT(reader.hoveredFieldIndex(), std::optional<int>(1), 5000);
    // An exact comparison of sets: all six marks of Code have changed, and those of Amount are
    // back to their calm look.
    EXPECT_EQ(changed(), onEveryLine(1));

    QWidget* cells = screen.previewTable()->viewport();
    // The middle of the cells is inside the table but off the headings, so it must end the hover
    // and not pass it on to a cell.
    QTest::mouseMove(screen.windowHandle(), cells->mapTo(&screen, cells->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(reader.hoveredFieldIndex(), std::optional<int>(), 5000);
    EXPECT_FALSE(view->isPulsing());
    EXPECT_TRUE(changed().empty());
}

// Paints of a widget, as the rectangles each one redrew.
class PaintLog : public QObject {
public:
    // Logs from the moment it is made, so earlier paints have to be flushed before. Qt drops an
    // event filter when the filter object is destroyed, so a local instance needs no clean-up.
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

// In ACL mode the pointer over a preview column's heading makes its field's FIELD clause in the
// code preview bold on a pulsing background; a tick of the pulse repaints that clause's lines
// only, and leaving the headings ends it.
TEST(ReportReader, HoveringAPreviewColumnPulsesItsFieldClauseInTheAclCode) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = ledgerWithTwoFields(project, true);
    ReportReaderScreen& screen = *shown;
    ReportReaderController& reader = screen.controller();
    ReportAclCodeView* code = screen.definitionEditor()->aclCode();
    ASSERT_NE(code, nullptr);
    const auto clauseIsBold = [&] {
        QTextCursor inside(code->document());
        // charFormat() gives the format of the character before the cursor, so a position right at
        // the start of the clause would read the text in front of it. Two characters in, the
        // cursor reads the clause itself.
        inside.setPosition(code->toPlainText().indexOf(code->highlightedText()) + 2);
        // An empty highlight is found at position 0 and would test whatever stands there, so it
        // must answer false by itself.
        return !code->highlightedText().isEmpty() && inside.charFormat().fontWeight() == QFont::Bold;
    };
    EXPECT_TRUE(code->highlightedText().isEmpty());
    EXPECT_FALSE(code->isPulsing());

    hoverHeading(screen, 1);
    QTRY_COMPARE_WITH_TIMEOUT(reader.hoveredFieldIndex(), std::optional<int>(0), 5000);
    // The code counts columns from 1: a field from 28 to 38 is written as position 29 and size 10.
    // The 1 before the comma in "1,29" is its row.
    EXPECT_EQ(code->highlightedText(), "FIELD \"Amount\" N AT 1,29 SIZE 10,1 DEC 2 WID 10  PIC \"\" AS \"\"");
    EXPECT_TRUE(clauseIsBold());
    EXPECT_TRUE(code->isPulsing());
    // The background swells and fades as the pulse runs.
    double low = 1, high = 0;
    (void)fernhollow::testing::waitForEvent([&] {
        low = std::min(low, code->highlightOpacity());
        high = std::max(high, code->highlightOpacity());
        return false;
    }, 700);
    EXPECT_LT(low, 0.45);
    EXPECT_GT(high, 0.65);
    // The small margin allows for rounding in the computed opacity.
    EXPECT_LE(high, 0.8 + 1e-9);
    shootReport(&screen, "report_acl_hover_clause");

    hoverHeading(screen, 0);
    QTRY_COMPARE_WITH_TIMEOUT(code->highlightedText().toStdString(),
                              std::string("FIELD \"Code\" C AT 1,1 SIZE 6,1 DEC 0 WID 6  PIC \"\" AS \"\""), 5000);
    EXPECT_TRUE(clauseIsBold());
    EXPECT_TRUE(code->isPulsing());
    QTextCursor amount(code->document());
    // Looks inside the quoted name of the clause that was highlighted before, two characters in
    // for the same reason as above.
    amount.setPosition(code->toPlainText().indexOf("\"Amount\"") + 2);
    EXPECT_NE(amount.charFormat().fontWeight(), QFont::Bold);  // the last clause is plain again

    // What the last clause's unbolding left to paint is painted now, so the log holds the pulse only.
    code->viewport()->repaint();
    QCoreApplication::processEvents();
    PaintLog paints(code->viewport());
    // The pointer rests on one heading meanwhile, so the pulse is the only thing left that should
    // cause a paint.
    QTest::qWait(300);
    QTextCursor first(code->document()), last(code->document());
    first.setPosition(code->toPlainText().indexOf(code->highlightedText()));
    last.setPosition(first.position() + static_cast<int>(code->highlightedText().size()));
    // cursorRect() and the paint rectangles share the viewport's coordinates. Top and bottom are
    // taken from the first and last characters, so a clause that wraps onto more lines is covered
    // too.
    const int top = code->cursorRect(first).top(), bottom = code->cursorRect(last).bottom();
    ASSERT_FALSE(paints.rects.empty());
    for (const QRect& rect : paints.rects) {
        EXPECT_GE(rect.top(), top - 2);
        EXPECT_LE(rect.bottom(), bottom + 2);
        // A repaint of the whole view would show as a rectangle of full height, which is the cost
        // the pulse has to avoid at each tick.
        EXPECT_LT(rect.height(), code->viewport()->height());
    }

    QWidget* cells = screen.previewTable()->viewport();
    QTest::mouseMove(screen.windowHandle(), cells->mapTo(&screen, cells->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(reader.hoveredFieldIndex(), std::optional<int>(), 5000);
    EXPECT_TRUE(code->highlightedText().isEmpty());
    EXPECT_FALSE(code->isPulsing());
    EXPECT_TRUE(code->extraSelections().isEmpty());
    // Highlighting may touch the format only: the text must still be exactly what the generator
    // writes for this reader.
    EXPECT_EQ(code->toPlainText().toStdString(), generatePrintReportAclCode(reader));
}

// Typed lines take their colours from the theme: in each theme the text on a header, detail or
// footer line and on a field's mark reads clearly, the three types and the marks stand apart, and
// untyped lines keep the page's colour.
TEST(ReportReader, LineColoursFollowTheThemeAndKeepTheTextReadable) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    shown->resize(1300, 760);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderController& reader = shown->controller();
    reader.addFilter({LineType::header, 0, "ACME", MatchType::startsWith});
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    reader.addFilter({LineType::footer, 0, "------", MatchType::startsWith});
    reader.createField("Code", 0, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    ReportTextView* view = shown->textPane()->text();
    const auto middleOf = [&](int line) {
        return view->cursorRect(QTextCursor(view->document()->findBlockByNumber(line))).center().y();
    };
    const struct {
        ThemeKind theme;
        const char* shot;
    } themes[] = {{ThemeKind::light, "report_lines_light"}, {ThemeKind::dark, "report_lines_dark"},
                  {ThemeKind::calm, "report_lines_calm"}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.shot);
        // The theme is one object for the whole process, so a change reaches windows that are
        // already open and stays for the tests that follow, until it is set back after the loop.
        Theme::instance().apply(t.theme);
        QCoreApplication::processEvents();
        const QImage shot = view->viewport()->grab().toImage();
        const QColor text = Theme::instance().color(ColorRole::onSurface);
        const int x = view->viewport()->width() - 4;  // right of every line's text
        const QColor header = shot.pixelColor(x, middleOf(0)), untyped = shot.pixelColor(x, middleOf(1)),
                     footer = shot.pixelColor(x, middleOf(2)), data = shot.pixelColor(x, middleOf(3));
        // The distance allowed is close to nothing: an untyped line must show the page's own
        // colour and no tint.
        EXPECT_LT(colourDistance(untyped, Theme::instance().color(ColorRole::inputFill)), 4);
        for (const QColor& line : {header, data, footer}) {
            // The text has to stand out from each typed line by a ratio of at least 4.5, measured
            // against the colour really drawn on screen.
            EXPECT_GE(contrastRatio(text, line), 4.5) << line.name().toStdString();
            EXPECT_GT(colourDistance(line, untyped), 20) << line.name().toStdString();
        }
        // The calm theme's containers lie close together; they still differ.
        EXPECT_GT(colourDistance(header, data), 15);
        EXPECT_GT(colourDistance(data, footer), 15);
        EXPECT_GT(colourDistance(header, footer), 15);
        // Inside the mark of Code, over its blank last column.
        const QRect mark = view->markRect(3, 0);
        ASSERT_FALSE(mark.isEmpty());
        // The mark is six columns wide and the code fills four of them. A twelfth of the width is
        // half a column, so this pixel lies in the middle of the blank sixth column, where only
        // the fill is seen.
        const QColor fill = shot.pixelColor(mark.right() - mark.width() / 12, mark.center().y());
        EXPECT_GT(colourDistance(fill, data), 15) << fill.name().toStdString();
        EXPECT_GE(contrastRatio(text, fill), 4.5) << fill.name().toStdString();
        // The section's banner over the preview wears its lines' colour.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* banner = child<QFrame>(shown.get(), "reportBannerDATA");
        // Read near the lower right corner of the banner, as drawn. The distance must stay under
        // 6, tighter than the 15 that separates the types, so a banner in another type's colour
        // fails.
        const QColor bannerColour = banner->grab().toImage().pixelColor(banner->width() - 4, banner->height() - 3);
        EXPECT_LT(colourDistance(bannerColour, data), 6) << bannerColour.name().toStdString();
        // The "Table name" card was built in the light theme and wears the current one.
        auto* nameCard = qobject_cast<QFrame*>(child<QLineEdit>(shown.get(), "reportTableName")->parentWidget());
        ASSERT_NE(nameCard, nullptr);
        const QColor cardColour = nameCard->grab().toImage().pixelColor(nameCard->width() - 6, 6);
        EXPECT_LT(colourDistance(cardColour, Theme::instance().color(ColorRole::card)), 6)
            << cardColour.name().toStdString();
        shootReport(shown.get(), t.shot);
    }
    // Later tests in this process get the light theme back.
    Theme::instance().apply(ThemeKind::light);
}

// Counts lines by the type the filters gave them, for the types that dataLineCount() leaves out.
int linesOfType(const ReportReaderController& reader, LineType type) {
    return static_cast<int>(std::count_if(reader.lines().begin(), reader.lines().end(),
                                          [type](const ReportLine& line) { return line.type == type; }));
}

// Add Filter refuses what cannot be a filter and keeps the dialog open; Edit Filter replaces a
// filter in its place, and a loaded definition's match kind survives an edit that leaves it alone.
TEST(ReportReader, LineFiltersAreAddedAndEditedByHand) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderController& reader = shown->controller();
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    QTest::mouseClick(child<QPushButton>(shown->textPane(), "reportLineFilters"), Qt::LeftButton);
    auto* filters = waitForDialog<QDialog>("reportFilterDialog");
    ASSERT_NE(filters, nullptr);

    QTest::mouseClick(child<QPushButton>(filters, "reportFilterAdd"), Qt::LeftButton);
    auto* add = waitForDialog<QDialog>("reportFilterEditDialog");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), "Add Filter");
    EXPECT_EQ(child<QComboBox>(add, "reportFilterLineType")->currentText(), "DATA");
    EXPECT_EQ(child<QComboBox>(add, "reportFilterMatchType")->currentText(), "exact");
    choose(child<QComboBox>(add, "reportFilterLineType"), 0);  // HEADER
    auto* position = child<QLineEdit>(add, "reportFilterPosition");
    auto* pattern = child<QLineEdit>(add, "reportFilterPattern");
    auto* save = child<QPushButton>(add, "reportDialogSave");
    struct Refused {
        const char* position;
        const char* pattern;
    };
    // No position, one that is no number, a negative one, and a pattern that is blank once
    // trimmed. The filter count must stay at 1 each time, and the same open dialog takes the next
    // try.
    for (const Refused& r : {Refused{"", "ACME"}, Refused{"x", "ACME"}, Refused{"-1", "ACME"}, Refused{"0", "   "}}) {
        retype(position, r.position);
        retype(pattern, r.pattern);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(add->isVisible()) << r.position << "|" << r.pattern;
        EXPECT_EQ(reader.filters().size(), 1u) << r.position << "|" << r.pattern;
    }
    retype(position, "0");
    retype(pattern, "  ACME ");
    shootReport(add, "report_add_filter");
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFilterEditDialog") == nullptr, 5000);
    ASSERT_EQ(reader.filters().size(), 2u);
    EXPECT_EQ(reader.filters()[1].literal, "ACME");  // trimmed
    EXPECT_EQ(reader.filters()[1].lineType, LineType::header);
    EXPECT_EQ(linesOfType(reader, LineType::header), 2);  // the title of each page
    EXPECT_TRUE(filters->isVisible());

    // A filter of a kind the dialogs do not offer, as a loaded definition has it.
    reader.addFilter({LineType::footer, 0, "----", MatchType::startsWith});
    EXPECT_EQ(filterEntryTexts(filters),
              (std::vector<std::string>{"Tag as DATA|Position 0: \"1001\" (numeric)",
                                        "Tag as HEADER|Position 0: \"ACME\" (exact)",
                                        "Tag as FOOTER|Position 0: \"----\" (startsWith)"}));
    shootReport(filters, "report_line_filters_three");

    // The number in a button's name is the filter's place in the reader's list, so 1 is the header
    // filter just added.
    QTest::mouseClick(child<QPushButton>(filters, "reportFilterEdit1"), Qt::LeftButton);
    auto* edit = waitForDialog<QDialog>("reportFilterEditDialog");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), "Edit Filter");
    EXPECT_EQ(child<QLineEdit>(edit, "reportFilterPosition")->text(), "0");
    EXPECT_EQ(child<QComboBox>(edit, "reportFilterLineType")->currentText(), "HEADER");
    retype(child<QLineEdit>(edit, "reportFilterPattern"), "Code");
    shootReport(edit, "report_edit_filter");
    QTest::mouseClick(child<QPushButton>(edit, "reportDialogSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFilterEditDialog") == nullptr, 5000);
    ASSERT_EQ(reader.filters().size(), 3u);
    EXPECT_EQ(reader.filters()[1].literal, "Code");  // in its place
    // Only the pattern was retyped; the kind of match and the type of line come back as they were.
    EXPECT_EQ(reader.filters()[1].matchType, MatchType::exact);

    QTest::mouseClick(child<QPushButton>(filters, "reportFilterEdit2"), Qt::LeftButton);
    edit = waitForDialog<QDialog>("reportFilterEditDialog");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(child<QComboBox>(edit, "reportFilterMatchType")->currentText(), "startsWith");
    retype(child<QLineEdit>(edit, "reportFilterPosition"), "7");
    QTest::mouseClick(child<QPushButton>(edit, "reportDialogSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFilterEditDialog") == nullptr, 5000);
    EXPECT_EQ(reader.filters()[2].column, 7);
    EXPECT_EQ(reader.filters()[2].matchType, MatchType::startsWith);

    // The filters after a deleted one move up a place, and with it the numbers in their buttons'
    // names: the footer filter goes from 2 to 1.
    QTest::mouseClick(child<QPushButton>(filters, "reportFilterDelete0"), Qt::LeftButton);
    EXPECT_EQ(filterEntryTexts(filters),
              (std::vector<std::string>{"Tag as HEADER|Position 0: \"Code\" (exact)",
                                        "Tag as FOOTER|Position 7: \"----\" (startsWith)"}));
    // The deleted filter was the only one for data, so no line keeps that type. Filters are
    // applied again after each change.
    EXPECT_EQ(reader.dataLineCount(), 0);
    QTest::mouseClick(child<QPushButton>(filters, "reportFilterClose"), Qt::LeftButton);
}

TEST(ReportReader, ABannerSumsUpTheFiltersOfItsSection) {
    struct Case {
        std::vector<LineFilter> filters;
        const char* summary;
    };
    // Exactly 24 characters, the longest literal that is shown whole. With a "Y" added it is 25
    // long and is cut to its first 21 and an ellipsis.
    const std::string long24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    // With several filters the summary gives their number and the first one only. Just filters of
    // the section asked for count, so one for another section reads the same as none.
    const std::vector<Case> cases = {
        {{}, "No line filter defined"},
        {{{LineType::header, 0, "ACME", MatchType::exact}}, "No line filter defined"},  // another section's
        {{{LineType::data, 5, "Total", MatchType::exact}}, "Filter: Position 5: \"Total\""},
        {{{LineType::data, 5, "Total", MatchType::exact}, {LineType::data, 0, "1", MatchType::numeric},
          {LineType::data, 1, "x", MatchType::text}},
         "3 filters · Position 5: \"Total\""},
        {{{LineType::data, 2, long24, MatchType::exact}}, "Filter: Position 2: \"ABCDEFGHIJKLMNOPQRSTUVWX\""},
        // A test of a kind shows its kind: the literal only gives the width.
        {{{LineType::data, 46, "027", MatchType::numeric}}, "Filter: Position 46: \"027\" (numeric)"},
        {{{LineType::data, 2, long24 + "Y", MatchType::exact}}, "Filter: Position 2: \"ABCDEFGHIJKLMNOPQRSTU…\""},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so that the filters of one do not add up with those of the
        // next.
        ReportReaderController reader;
        for (const LineFilter& filter : c.filters) reader.addFilter(filter);
        // The expected texts hold a middle dot and an ellipsis, which need reading as UTF-8.
        EXPECT_EQ(reportFilterSummary(reader, LineType::data), QString::fromUtf8(c.summary));
    }
}

// A banner over each section's columns opens that section's filters, which explain refused input
// and ask before a deletion takes the section's fields along.
TEST(ReportReader, SectionBannersOpenTheirSectionsFilters) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    shown->resize(1400, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderController& reader = shown->controller();
    // The order matters below: the header filter takes place 0 and the data filter place 1, and
    // the buttons of the dialogs are named by these places.
    reader.addFilter({LineType::header, 0, "ACME", MatchType::exact});
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    reader.createField("Amount", 28, 38, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    reader.createField("Code", 0, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    // In the title line "Page " ends before column 42, so this one column holds the page number.
    // It would cut only the first digit of page 10.
    reader.createField("Page", 42, 43, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    // The columns go by section, then by where they start; the definition keeps its order.
    QTableWidget* preview = shown->previewTable();
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), "Page\nString (1)");
    EXPECT_EQ(preview->horizontalHeaderItem(1)->text(), "Code\nString (6)");
    // Preview column 2 is Amount although it is the first field in the definition: the page
    // header's field comes first, then Code at 0 and Amount at 28.
    EXPECT_EQ(preview->item(0, 2)->text(), "1234.50");
    EXPECT_EQ(reader.fields()[0].name, "Amount");
    auto* banners = child<QWidget>(shown.get(), "reportSectionBanners");
    // A banner that has been replaced keeps its name until it is really deleted, and the search by
    // name could return that one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* header = banners->findChild<QFrame*>("reportBannerHEADER");
    auto* data = banners->findChild<QFrame*>("reportBannerDATA");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(banners->findChild<QFrame*>("reportBannerFOOTER"), nullptr);  // no footer fields
    EXPECT_EQ(child<QLabel>(data, "reportBannerCount")->text(), "2 fields");
    EXPECT_EQ(child<QLabel>(header, "reportBannerCount")->text(), "1 field");
    EXPECT_EQ(child<QLabel>(data, "reportBannerSummary")->text(), "Filter: Position 0: \"1001\" (numeric)");
    // Each banner spans its section's columns.
    QHeaderView* headings = shown->previewTable()->horizontalHeader();
    // Columns 1 and 2 are the data fields. The width has to be their exact sum, since the banners
    // form a row that must line up with the headings below.
    EXPECT_EQ(data->width(), headings->sectionSize(1) + headings->sectionSize(2));
    EXPECT_EQ(data->mapTo(shown.get(), QPoint(0, 0)).x(),
              headings->viewport()->mapTo(shown.get(), QPoint(headings->sectionViewportPosition(1), 0)).x());
    shootReport(shown.get(), "report_section_banners");
    // A heading edits the field it shows.
    QTest::mouseDClick(headings->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(headings->sectionViewportPosition(0) + 5, headings->height() / 2));
    auto* editField = waitForDialog<QDialog>("reportEditFieldDialog");
    ASSERT_NE(editField, nullptr);
    EXPECT_EQ(child<QLineEdit>(editField, "reportEditName")->text(), "Page");
    editField->reject();
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportEditFieldDialog") == nullptr, 5000);

    auto* edit = child<QToolButton>(data, "reportBannerEditDATA");
    EXPECT_EQ(edit->toolTip(), "Edit DATA row type definitions");
    QTest::mouseClick(edit, Qt::LeftButton);
    auto* section = waitForDialog<QDialog>("reportSectionFilterDialog");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->windowTitle(), "DATA Filters");
    // The header filter is not listed; the buttons carry the filter's place in the whole list.
    EXPECT_EQ(filterEntryTexts(section), (std::vector<std::string>{"Tag as DATA|Position 0: \"1001\" (numeric)"}));
    // The only filter listed is named 1 and not 0, because the header filter before it counts as
    // well. Deleting by its place in the visible list would remove the wrong one.
    EXPECT_NE(section->findChild<QPushButton*>("reportFilterDelete1"), nullptr);

    QTest::mouseClick(child<QPushButton>(section, "reportFilterAdd"), Qt::LeftButton);
    auto* add = waitForDialog<QDialog>("reportFilterEditDialog");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(child<QComboBox>(add, "reportFilterLineType")->currentText(), "DATA");
    retype(child<QLineEdit>(add, "reportFilterPosition"), "five");
    retype(child<QLineEdit>(add, "reportFilterPattern"), "1002");
    QTest::mouseClick(child<QPushButton>(add, "reportDialogSave"), Qt::LeftButton);
    EXPECT_TRUE(add->isVisible());
    ASSERT_NE(MessageBar::current(add), nullptr);
    EXPECT_EQ(MessageBar::current(add)->text(), "Position must be a number and pattern cannot be empty");
    shootReport(add, "report_section_add_refused");
    // Only the position is corrected. The pattern typed for the refused try is still there and is
    // saved with it.
    retype(child<QLineEdit>(add, "reportFilterPosition"), "0");
    QTest::mouseClick(child<QPushButton>(add, "reportDialogSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFilterEditDialog") == nullptr, 5000);
    ASSERT_EQ(reader.filters().size(), 3u);
    EXPECT_EQ(filterEntryTexts(section), (std::vector<std::string>{"Tag as DATA|Position 0: \"1001\" (numeric)",
                                                                   "Tag as DATA|Position 0: \"1002\" (exact)"}));
    shootReport(section, "report_section_filters");

    // Not the last DATA filter: a plain question.
    std::vector<QString> asked;
    // Queues the answer to the next message box and has to be called before the click that opens
    // it, because that click returns only once the box is closed. The box's title and text are
    // logged for the checks. The button's name is captured by value, as the timer runs after this
    // call has ended.
    const auto answer = [&asked](const char* button) {
        QTimer::singleShot(0, [&asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked.push_back(box->windowTitle() + "|" + box->text());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
        });
    };
    answer("Delete");
    QTest::mouseClick(child<QPushButton>(section, "reportFilterDelete1"), Qt::LeftButton);
    ASSERT_EQ(reader.filters().size(), 2u);
    // The filter "1002" has moved from place 2 to 1, after the header filter that was left alone.
    EXPECT_EQ(reader.filters()[1].literal, "1002");
    answer("Delete All");
    QTest::mouseClick(child<QPushButton>(section, "reportFilterClear"), Qt::LeftButton);
    // Both questions are compared at once and in order. The first is short because another data
    // filter remained; the second has to name the fields, since without a data filter their lines
    // no longer exist for the reader.
    EXPECT_EQ(asked, (std::vector<QString>{
                         "Delete Filter|Are you sure you want to delete this filter?",
                         "Delete All DATA Filters|Are you sure you want to delete all filters for DATA?\n\nThis will "
                         "also delete 2 fields of this type:\n• Amount\n• Code\n\nThis action cannot be undone."}));
    // Deleting all filters closes the section's dialog without a click on Close.
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportSectionFilterDialog") == nullptr, 5000);
    ASSERT_EQ(reader.filters().size(), 1u);
    EXPECT_EQ(reader.filters()[0].lineType, LineType::header);
    ASSERT_EQ(reader.fields().size(), 1u);  // the DATA fields went with their last filter
    EXPECT_EQ(reader.fields()[0].name, "Page");

    // The last HEADER filter says which field would go with it; Cancel keeps both.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(banners->findChild<QFrame*>("reportBannerDATA"), nullptr);
    QTest::mouseClick(child<QToolButton>(banners, "reportBannerEditHEADER"), Qt::LeftButton);
    section = waitForDialog<QDialog>("reportSectionFilterDialog");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->windowTitle(), "HEADER Filters");
    // Clears the two earlier questions, so the log holds only the one asked next.
    asked.clear();
    answer("Cancel");
    QTest::mouseClick(child<QPushButton>(section, "reportFilterDelete0"), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<QString>{"Delete Filter|Are you sure you want to delete this filter?\n\nThis is the "
                                           "last filter for HEADER. Deleting it will also delete 1 field of this "
                                           "type:\n• Page\n\nThis action cannot be undone."}));
    // Cancel must leave both lists untouched, the filter as well as the field that would have gone
    // with it.
    EXPECT_EQ(reader.filters().size(), 1u);
    EXPECT_EQ(reader.fields().size(), 1u);
    QTest::mouseClick(child<QPushButton>(section, "reportFilterClose"), Qt::LeftButton);
}

// One row of the payments list. The last value is free text, so one test prints yes and no there
// and another a page number.
struct Payment {
    const char* no;
    const char* payee;
    const char* amount;
    const char* paid;
};

// Number at 0, payee at 5, the amount right-aligned in 24 to 34, paid at 36.
std::string paymentsReport(const std::vector<Payment>& rows) {
    std::string text = "PAYMENTS REGISTER\nNo   Payee                  Amount  Paid\n";
    for (const Payment& row : rows)
        text += padded(row.no, 5) + padded(row.payee, 19) + rightAligned(row.amount, 10) + "  " + row.paid + "\n";
    return text;
}

// Number, Boolean and text cells preview as the import stores them.
TEST(ReportReader, ThePreviewShowsWhatTheTableWillHold) {
    WizardProject project;
    const std::string path = (project.dir / "payments.txt").string();
    // "$1,619.73" has a sign and a comma to drop, "$.00" has no digit before its point, "27.5" is
    // a decimal short, and the last column spells its truth values in three ways: yes, no and 0.
    writeFile(path, paymentsReport({{"027", "KISHI, DANIEL M", "$1,619.73", "yes"},
                                    {"028", "BAIN, J MATTHEW", "$.00", "no"},
                                    {"029", "NG, T", "27.5", "0"}}));
    ReportReaderImportResult result;
    auto* screen = openReportReader(nullptr, *project.worker, project.path(), false,
                                    [&](const ReportReaderImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_TRUE(child<QLabel>(screen, "reportProjectHeading")->text() == "Fernhollow Project");
    screen->loadPath(path);
    ReportReaderController& reader = screen->controller();
    // Fields but no data line yet: the columns say so.
    reader.createField("No", 0, 3, LineType::data, std::nullopt, std::nullopt, 0, "Number");
    QTableWidget* preview = screen->previewTable();
    // This single row is a notice and no data, so the table's row count equals the number of data
    // lines only once some line is marked.
    ASSERT_EQ(preview->rowCount(), 1);
    EXPECT_EQ(preview->item(0, 0)->text(), "No data lines marked");
    EXPECT_EQ(child<QLabel>(screen, "reportPreviewCounts")->text(), "Data lines: 0 | Fields: 1");
    shootReport(screen, "report_no_data_lines");

    reader.addFilter({LineType::data, 0, "027", MatchType::numeric});
    reader.applyFilters();
    reader.createField("Payee", 5, 24, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Amount", 24, 34, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    // The range runs past the end of each line: "yes" ends at 39 and "0" at 37. The field takes
    // what is there.
    reader.createField("Paid", 36, 42, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Boolean");
    EXPECT_EQ(child<QLabel>(screen, "reportPreviewCounts")->text(), "Data lines: 3 | Fields: 4");
    // "027" becomes 27 because the field is a Number without decimals, and both "no" and "0" read
    // as false.
    EXPECT_EQ(tableCellsText(preview), "27|KISHI, DANIEL M|1619.73|true\n28|BAIN, J MATTHEW|0.00|false\n29|NG, T|27.50|false\n");
    EXPECT_EQ(preview->horizontalHeaderItem(2)->text(), "Amount\nNumber (10, 2 dec)");
    EXPECT_EQ(preview->horizontalHeader()->sectionSize(1), 120);
    shootReport(screen, "report_typed_preview");

    screen->close();
}

// Amounts written with a decimal comma and a page number of 1: the field dialog proposes a
// Number read with the comma for the amount, and a Number (no Boolean that would empty the
// later pages) for the page; the preview holds the amounts exactly.
TEST(ReportReader, TheFieldDialogProposesTheDecimalCommaAndNumbersForOnes) {
    WizardProject project;
    const std::string path = (project.dir / "donors.txt").string();
    // The comma stands before the decimals and the point between thousands, so "1.499,21" has to
    // become 1499.21; reading the point as the decimal sign would lose the amount.
    writeFile(path, paymentsReport({{"027", "KISHI, DANIEL M", "1.499,21", "1"},
                                    {"028", "BAIN, J MATTHEW", "10.000,00", "2"},
                                    {"029", "NG, T", "-0,50", "2"}}));
    ReportReaderScreenInputs inputs;
    inputs.projectPath = project.path();
    ReportReaderScreen screen(std::move(inputs), project.worker.get());
    screen.resize(1100, 800);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.loadPath(path);
    ReportReaderController& reader = screen.controller();
    reader.addFilter({LineType::data, 0, "027", MatchType::numeric});
    reader.applyFilters();
    ReportTextPane* pane = screen.textPane();
    struct Proposal {
        int start, end;
        const char* name;
        const char* type;
        bool comma;
    };
    for (const Proposal& p : {Proposal{24, 34, "Amount", "Number", true}, Proposal{36, 37, "Page", "Number", false}}) {
        SCOPED_TRACE(p.name);
        dragColumns(pane, 2, p.start, p.end);
        auto* dialog = waitForDialog<QDialog>("reportFieldDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QComboBox>(dialog, "reportFieldType")->currentText(), p.type);
        auto* comma = child<QCheckBox>(dialog, "reportFieldDecimalComma");
        EXPECT_TRUE(comma->isVisible());
        EXPECT_EQ(comma->isChecked(), p.comma);
        if (p.comma) shootReport(dialog, "report_field_decimal_comma");
        QTest::keyClicks(child<QLineEdit>(dialog, "reportFieldName"), p.name);
        // Saved without touching the type or the comma box, so the preview below is the result of
        // the proposals alone.
        QTest::mouseClick(child<QPushButton>(dialog, "reportDialogSave"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFieldDialog") == nullptr, 5000);
    }
    EXPECT_EQ(tableCellsText(screen.previewTable()), "1499.21|1\n10000.00|2\n-0.50|2\n");
    screen.close();
}

// Warehouse, vendor and candy headings (each value at column 11) over items with payslip-like
// codes.
const char* kCandyStock =
    "WAREHOUSE: W1\n"
    "VENDOR:    V10\n"
    "CANDY:     C01\n"
    "  1001  0108  Fudge\n"
    "  1002  0561  Toffee\n"
    "CANDY:     C02\n"
    "  1003  0001  Nougat\n"
    "VENDOR:    V20\n"
    "CANDY:     C01\n"
    "  1004  0120  Fudge\n"
    "WAREHOUSE: W2\n"
    "VENDOR:    V10\n"
    "CANDY:     C03\n"
    "  1005  0007  Caramel\n";

// Each heading line marked with the mouse as a header of its own, and a field cut from each:
// every row carries its own warehouse, vendor and candy, in the preview and in the table. The
// field dialog proposes String for the codes, whose leading zeros a number would drop.
TEST(ReportReader, FieldsMarkedOnEachKindOfHeadingLineKeepTheirOwnValues) {
    WizardProject project;
    const std::string path = (project.dir / "candy.txt").string();
    writeFile(path, kCandyStock);
    ReportReaderImportResult result;
    auto* screen = openReportReader(nullptr, *project.worker, project.path(), false,
                                    [&](const ReportReaderImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    screen->loadPath(path);
    ReportTextPane* pane = screen->textPane();
    // Marks a line by the text selected on it. The last argument picks the radio button by the
    // number in its name, and 3 is the numeric test that markCodesAsData() uses too. The lambda
    // waits for the dialog to close, so that the next call cannot find the old one.
    const auto mark = [&](const char* button, int line, int start, int end, int match) {
        dragColumns(pane, line, start, end);
        QTest::mouseClick(child<QPushButton>(pane, button), Qt::LeftButton);
        auto* dialog = waitForDialog<QDialog>("reportRowTypeDialog");
        ASSERT_NE(dialog, nullptr);
        auto* radio = child<QRadioButton>(dialog, QStringLiteral("reportMatch%1").arg(match).toUtf8().constData());
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
        QTest::mouseClick(child<QPushButton>(dialog, "reportDialogSave"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportRowTypeDialog") == nullptr, 5000);
    };
    // Three separate header filters, one for each label, each selected up to and including its
    // colon.
    mark("reportMarkHeader", 0, 0, 10, 0);  // WAREHOUSE:
    mark("reportMarkHeader", 1, 0, 7, 0);   // VENDOR:
    mark("reportMarkHeader", 2, 0, 6, 0);   // CANDY:
    mark("reportMarkData", 3, 2, 6, 3);     // the item number
    // Only the item lines have a number in columns 2 to 5. At that place the heading lines hold
    // letters of their labels.
    ASSERT_EQ(screen->controller().dataLineCount(), 5);
    // Vendor and Candy are both cut from 11 to 14, so the columns alone cannot tell them apart. A
    // field must stay tied to the kind of heading line it was cut on, or a candy would show up as
    // a vendor.
    assignField(pane, 0, 11, 13, "Warehouse", 0);
    assignField(pane, 1, 11, 14, "Vendor", 0);
    assignField(pane, 2, 11, 14, "Candy", 0);
    assignField(pane, 3, 2, 6, "Item", 0);
    dragColumns(pane, 4, 8, 12);  // "0561"
    auto* dialog = waitForDialog<QDialog>("reportFieldDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QComboBox>(dialog, "reportFieldType")->currentText(), "String");
    QTest::keyClicks(child<QLineEdit>(dialog, "reportFieldName"), "Code");
    QTest::mouseClick(child<QPushButton>(dialog, "reportDialogSave"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>("reportFieldDialog") == nullptr, 5000);

    // The report's own reading of each row: warehouse, vendor, candy, item, code.
    const std::string byHand = "W1|V10|C01|1001|0108\nW1|V10|C01|1002|0561\nW1|V10|C02|1003|0001\n"
                               "W1|V20|C01|1004|0120\nW2|V10|C03|1005|0007\n";
    QTableWidget* preview = screen->previewTable();
    // The preview orders its columns by section and start, and the three heading fields all start
    // at 11. Looking each column up by name keeps the comparison free of how such ties are placed.
    std::vector<int> order;
    for (const char* name : {"Warehouse", "Vendor", "Candy", "Item", "Code"}) {
        for (int c = 0; c < preview->columnCount(); ++c) {
            // A heading is the field's name, a line break and its type, so only the part before
            // the break is compared.
            if (preview->horizontalHeaderItem(c)->text().section('\n', 0, 0) == name) order.push_back(c);
        }
    }
    // Checked before use: a field that is missing or shown twice would otherwise shift the values
    // read below.
    ASSERT_EQ(order.size(), 5u);
    std::string shown;
    for (int r = 0; r < preview->rowCount(); ++r) {
        for (std::size_t k = 0; k < order.size(); ++k) shown += (k ? "|" : "") + preview->item(r, order[k])->text().toStdString();
        shown += "\n";
    }
    // Item 1004 tests the carrying over: its vendor has changed to V20 and its candy to C01, while
    // the warehouse W1 still comes from the top line of the report.
    EXPECT_EQ(shown, byHand);
    shootReport(screen, "report_heading_levels");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(fernhollow::testing::waitForEvent([&] { return result.tableName == "candy"; }, 10000));
    // Ordered by rowid, the table gives its rows as they were inserted, which must be the order of
    // the report.
    EXPECT_EQ(project.rows("SELECT Warehouse, Vendor, Candy, Item, Code FROM candy ORDER BY rowid"), byHand);
}

// The tooltip a heading shows at a point of its section: "" when it shows none.
QString headingTip(QHeaderView* header, int column, int x) {
    // A tooltip goes away with a delay, so the last one could be taken for the answer. The call
    // hides it and waits until it is really gone.
    QToolTip::hideText();
    EXPECT_TRUE(fernhollow::testing::waitForEvent([] { return !QToolTip::isVisible(); }, 5000));
    const QPoint at(header->sectionViewportPosition(column) + x, header->height() / 2);
    // The help event is built by hand and sent directly, which spares the wait for a resting
    // pointer and lets the answer be read in the next statement.
    QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Each heading shows its name and its whole type line within the column's width, from 120 px up;
// only a name too long for 250 px is cut, the tooltip then showing it whole. The pencil says
// what it does.
TEST(ReportReader, HeadingsShowTheirTypeLinesWhole) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderScreen& screen = *shown;
    screen.resize(1300, 940);
    ReportReaderController& reader = screen.controller();
    reader.addFilter({LineType::data, 0, "1001", MatchType::numeric});
    const std::string longName = "Outstanding balance carried forward 2025";
    reader.createField("Code", 0, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Customer", 7, 27, LineType::data, std::nullopt, std::nullopt, std::nullopt, "DateTime");
    reader.createField("Amount", 28, 38, LineType::data, std::nullopt, std::nullopt, 8, "Number");
    // Lies far beyond the end of the ledger's lines, so its cells hold nothing; it is here for the
    // longer type line that a width of 128 gives.
    reader.createField("Balance", 100, 228, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    // Covers the same columns as Amount. Fields that start together keep the order they were
    // created in, so this one follows Amount at preview column 3 and Balance, which starts at 100,
    // comes last.
    reader.createField(longName, 28, 38, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    QHeaderView* header = screen.previewTable()->horizontalHeader();
    const struct {
        int column;
        const char* heading;
        int width;
    } cases[] = {{0, "Code\nString (6)", 120},
                 {1, "Customer\nDateTime (20)", 120},
                 {2, "Amount\nNumber (10, 8 dec)", 138},
                 {3, "Outstanding balance carried forward 2025\nNumber (10, 2 dec)", 250},
                 {4, "Balance\nNumber (128, 2 dec)", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(screen.previewTable()->horizontalHeaderItem(c.column)->text(), c.heading);
        EXPECT_EQ(header->sectionSize(c.column), c.width);
        // Eight pixels into the section is the pencil, the same place the other tests click to
        // edit a field.
        EXPECT_EQ(headingTip(header, c.column, 8), "Edit field");
        // Only the heading that cannot show itself whole says itself again.
        EXPECT_EQ(headingTip(header, c.column, c.width / 2), c.width == 250 ? QString(c.heading) : QString());
    }
    QToolTip::hideText();
    shootReport(&screen, "report_heading_type_lines");
}

// With no field the preview says where fields come from; pressing a line selects it, Shift the
// lines up to it; the lines carry their numbers and their types.
TEST(ReportReader, LinesAreNumberedAndPressedToSelect) {
    WizardProject project;
    const std::unique_ptr<ReportReaderScreen> shown = screenOnLedger(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ReportReaderScreen& screen = *shown;
    auto* placeholder = child<QLabel>(&screen, "importWizardPlaceholder");
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->text(), "Define fields by selecting text on the left.");
    EXPECT_EQ(child<QLabel>(&screen, "reportPreviewCounts")->text(), "Data lines: 0 | Fields: 0");
    screen.controller().addFilter({LineType::data, 0, "1001", MatchType::numeric});
    screen.controller().applyFilters();
    QPlainTextEdit* text = screen.textPane()->text();
    // The line's start, moved 20 pixels right so that the press lands on the text. Press and
    // release are at the same point, which makes it a click and no drag.
    const auto lineCentre = [&](int line) {
        QTextCursor cursor(text->document()->findBlockByNumber(line));
        return text->cursorRect(cursor).center() + QPoint(20, 0);
    };
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, lineCentre(1));
    QTRY_COMPARE_WITH_TIMEOUT(screen.controller().selectedLines(), std::vector<int>{1}, 5000);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::ShiftModifier, lineCentre(4));
    QTRY_COMPARE_WITH_TIMEOUT(screen.controller().selectedLines(), (std::vector<int>{1, 2, 3, 4}), 5000);
    EXPECT_FALSE(screen.textPane()->selection());  // a press is no text selection
    shootReport(&screen, "report_lines_selected");
    // A plain press on a selected line takes out only that line and leaves the others selected.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, lineCentre(4));
    QTRY_COMPARE_WITH_TIMEOUT(screen.controller().selectedLines(), (std::vector<int>{1, 2, 3}), 5000);
}

// A flow file chosen as a report is read as a flow and said so; a report named like one loads.
TEST(ReportReader, AFlowFileIsToldAndAReportNamedLikeOneLoads) {
    WizardProject project;
    const std::string flow = (project.dir / "month end.flow").string();
    // The name after the marker on the first line is the one the message reports, and the JSON
    // starts only after the header lines.
    writeFile(flow, "^FLOW     Monthly close\n[PARENT_FOLDER_ID] 0\n{\"tasks\": []}\n");
    // The name contains "flow" but the extension is .txt, so the file has to be read as a report.
    const std::string cashflow = (project.dir / "cashflow_march.txt").string();
    writeFile(cashflow, reportText());
    const std::string broken = (project.dir / "broken.flow").string();
    writeFile(broken, "no json here\n");
    ReportReaderScreen screen({}, project.worker.get());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.activateWindow();
    screen.loadPath(flow);
    // A flow file gives no report lines, even when it is read without an error.
    EXPECT_TRUE(screen.controller().lines().empty());
    ASSERT_NE(MessageBar::current(&screen), nullptr);
    EXPECT_EQ(MessageBar::current(&screen)->text(), "Flow file parsed successfully: Monthly close");
    screen.loadPath(broken);
    EXPECT_TRUE(screen.controller().lines().empty());
    EXPECT_EQ(MessageBar::current(&screen)->text(), "Error parsing flow file: Could not find JSON start in flow file");
    shootReport(&screen, "report_flow_file");
    screen.loadPath(cashflow);
    // Loaded after a flow and a failed flow, so neither may leave the screen in a state that
    // blocks the next report.
    EXPECT_EQ(screen.controller().lines().size(), 13u);
    EXPECT_EQ(MessageBar::current(&screen)->text(), "Loaded 13 lines from file");
}

TEST(ReportReader, AnImageOnlyPdfSaysWhyItCannotBeRead) {
    WizardProject project;
    const std::string pdfPath = (project.dir / "scan.pdf").string();
    {
        // The inner block ends the painter and then the writer, so the file is complete on disk
        // before the screen opens it.
        QPdfWriter pdf(QString::fromStdString(pdfPath));
        QPainter painter(&pdf);
        // The page gets a picture and no drawn text, as a scan would.
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        painter.drawImage(QPoint(50, 50), image);
    }
    ReportReaderScreenInputs inputs;
    inputs.pdfPreferred = true;
    inputs.projectPath = project.path();
    ReportReaderScreen screen(std::move(inputs), project.worker.get());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.loadPath(pdfPath);
    EXPECT_EQ(screen.errorText(), "No extractable text in PDF. Scanned or image-only PDFs are not supported.");
    EXPECT_TRUE(child<QLabel>(&screen, "reportError")->isVisible());
    // A report that gave no text leaves nothing to import, so the button stays off beside the
    // message.
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    shootReport(&screen, "report_image_only_pdf");
}

}  // namespace
}  // namespace fernhollow::ui::testing
