/*
 * Runs the task editors for comments, exports, append, tables, scripts, variables and imports
 * through the window's opener, and checks what each save leaves in the task. A test prepares the
 * tasks of an EditorFlow, opens a dialog, works its controls, clicks Save, waits for the dialog to
 * hide and reads the task back from the model. Tasks must be prepared before the first open, since
 * that is when the lists are loaded into the model. Tests that need a database declare
 * EditorProject before the flow, so the worker outlives the openers that were given it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include "core/project_items/sql_script_store.h"
#include "editor_test_flow.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/export_fields_panel.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/report_reader_screen.h"

namespace fernhollow::ui::testing {
namespace {

const QString kEditorsSuite = "editors";

// Does not wait for the dialog to close. Callers that expect a save wait for it to hide; callers
// that expect a refusal read the message straight away.
void clickSave(QDialog* dialog) {
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
}

// Selecting first makes the typed keys replace the old text. Typing also emits textEdited, which
// setText does not.
void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Picks a folder in the open "Select Export Folder" chooser.
void chooseFolder(QWidget* dialog, const QString& folder) {
    QTest::mouseClick(child<QWidget>(dialog, "browseFolder"), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    // The condition stores the chooser as it polls, so the pointer is set once the wait succeeds.
    // A failed wait returns from this helper only, and the calling test goes on.
    ASSERT_SOON((chooser = findVisible<QFileDialog>("selectExportFolder")) != nullptr);
    chooser->setDirectory(folder);
    // The folder itself is selected, so that accepting returns it and not a file inside it.
    chooser->selectFile(folder);
    static_cast<QDialog*>(chooser)->accept();  // QFileDialog's own accept is protected
}

TEST(CommentsEditor, SavesTheTextExactlyAndTheStatusFollows) {
    EditorFlow flow("Comments");
    // A value that the save has to replace: the check below compares the status with one computed
    // afresh from the task.
    flow.setup("t2").settingsStatus = "stale";
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2");
    ASSERT_NE(dialog, nullptr);
    auto* text = child<QPlainTextEdit>(dialog, "commentText");
    text->setFocus();
    // The blanks at both ends and the empty line made by two Returns must survive, so the stored
    // text is "  First line \n\nThird" with nothing trimmed.
    QTest::keyClicks(text, "  First line ");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "Third");
    shoot(dialog, kEditorsSuite, "comments");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.inputData, "  First line \n\nThird");
    EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());
    EXPECT_EQ(flow.steps, 1);  // one undo step for the save
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);  // downstream must run again
}

// The typed text must reach neither the task nor the undo history, hence the check for zero steps.
TEST(CommentsEditor, CancelChangesNothing) {
    EditorFlow flow("Comments");
    flow.setup("t2").inputData = "keep";
    QDialog* dialog = flow.open("t2");
    QTest::keyClicks(child<QPlainTextEdit>(dialog, "commentText"), " more");
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "keep");
    EXPECT_EQ(flow.steps, 0);
}

// The stored text is split by pipes: path with name, fields, date switch, delimiter, string
// identifier. Choosing the pipe itself as the delimiter tests that it cannot be mistaken for a
// separator.
TEST(ExportDelimitedEditor, EveryControlReachesTheStoredTextAndAPipeReadsBack) {
    EditorFlow flow("Export to Delimited");
    fernhollow::testing::TempDir out;
    QDialog* dialog = flow.open("t2");
    // The extension promised is the one DuckDB's COPY writes.
    const auto labels = dialog->findChildren<QLabel*>();
    const auto shows = [&labels](const QString& text) {
        return std::any_of(labels.begin(), labels.end(), [&text](const QLabel* label) { return label->text() == text; });
    };
    EXPECT_TRUE(shows(".csv"));
    EXPECT_TRUE(shows("Note: The .csv extension will be added automatically"));
    EXPECT_FALSE(shows(".del"));
    // The extension is dropped even in capitals, because it is added again at export.
    retype(child<QLineEdit>(dialog, "delimitedPath"), "Vendors.CSV");
    EXPECT_EQ(child<QLineEdit>(dialog, "delimitedPath")->text(), "Vendors");
    chooseFolder(dialog, QString::fromStdString(out.path().string()));
    // Choosing a folder puts its path in front of the name already typed, so "Vendors" becomes the
    // folder followed by "/Vendors".
    ASSERT_SOON(child<QLineEdit>(dialog, "delimitedPath")->text() == QString::fromStdString(out.path().string() + "/Vendors"));
    retype(child<QLineEdit>(dialog, "delimiterCharacter"), "|");
    retype(child<QLineEdit>(dialog, "stringIdentifier"), "'");
    child<QCheckBox>(dialog, "includeDateTime")->click();
    // Turned off, so that the fields picked in the panel are stored instead of the whole list.
    child<QCheckBox>(dialog, "includeAllFields")->click();
    auto* panel = dialog->findChild<ExportFieldsPanel*>();
    // The fields are stored in the order they were added, not in input order: Posted, then Amount.
    panel->addAvailableAt(2);  // Posted
    panel->addAvailableAt(0);  // Amount
    shoot(dialog, kEditorsSuite, "export_delimited");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The pipe delimiter is written as %7C, its percent-encoded form, which keeps the number of
    // parts right. Reopening below must turn it back into a pipe.
    EXPECT_EQ(flow.task("t2").inputData, out.path().string() + "/Vendors|Posted,Amount|datetime|%7C|'");

    QDialog* again = flow.open("t2");
    EXPECT_EQ(child<QLineEdit>(again, "delimiterCharacter")->text(), "|");
    EXPECT_FALSE(child<QCheckBox>(again, "includeAllFields")->isChecked());
    again->reject();
}

TEST(ExportExcelEditor, RefusesWithoutAFolderThenSavesEveryControl) {
    EditorFlow flow("Export to Excel");
    QDialog* dialog = flow.open("t2");
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    // "Filename" is the field's hint, never a name the user did not type.
    EXPECT_EQ(child<QLineEdit>(dialog, "excelFileName")->text(), "");
    EXPECT_TRUE(child<QLineEdit>(dialog, "excelFileName")->placeholderText().startsWith("Filename"));
    // Nothing is filled in, and the missing name is reported before the missing folder. Each
    // refusal leaves the dialog open with its message in the frame.
    clickSave(dialog);
    EXPECT_EQ(frame->currentMessage(), "Enter a filename for the Excel export");
    EXPECT_TRUE(dialog->isVisible());

    retype(child<QLineEdit>(dialog, "excelFileName"), "Q1.xlsx");
    EXPECT_EQ(child<QLineEdit>(dialog, "excelFileName")->text(), "Q1");
    clickSave(dialog);
    EXPECT_EQ(frame->currentMessage(), "Select a folder for the Excel export");
    EXPECT_TRUE(dialog->isVisible());
    fernhollow::testing::TempDir out;
    chooseFolder(dialog, QString::fromStdString(out.path().string()));
    child<QCheckBox>(dialog, "includeDateTime")->click();
    child<QCheckBox>(dialog, "tableNameAsSheet")->click();
    child<QCheckBox>(dialog, "freezeTopRow")->click();
    child<QCheckBox>(dialog, "autoFitColumns")->click();
    // Index 1 of the two boxes ends up as "alternating" and "Vendor" in the stored text.
    child<QComboBox>(dialog, "groupRowsBy")->setCurrentIndex(1);
    child<QComboBox>(dialog, "groupOnField")->setCurrentIndex(1);
    child<QCheckBox>(dialog, "includeAllFields")->click();
    // Adds the fields in input order, which gives "Amount,Vendor,Posted".
    QTest::mouseClick(child<QPushButton>(dialog, "selectAllFields"), Qt::LeftButton);
    shoot(dialog, kEditorsSuite, "export_excel");
    // The message of the refused save is still shown after the folder was chosen; the save that
    // follows then goes through.
    ASSERT_SOON(frame->currentMessage() == QString("Select a folder for the Excel export"));
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData,
              out.path().string() + "/Q1|Amount,Vendor,Posted|datetime|sheet1|1|0|alternating|Vendor|1|0");
    EXPECT_EQ(flow.task("t2").settingsStatus, kStatusCorrect);
}

TEST(ExportPngEditor, KeepsTheNameAndStoresPathAndSwitches) {
    EditorFlow flow("Export to PNG", "Chart export");
    // A stored path with backslashes, a capital extension and the date switch on. The editor has
    // to read this form although it writes another.
    flow.setup("t2").inputData = "C:\\Charts\\Sales.PNG||datetime|";
    QDialog* dialog = flow.open("t2");
    // Only the bare name is shown; the folder and the extension are taken off.
    EXPECT_EQ(child<QLineEdit>(dialog, "pngFileName")->text(), "Sales");
    retype(child<QLineEdit>(dialog, "pngFileName"), "Ledger.png");
    // The switch was on in the stored text, so this click turns it off and its part is stored
    // empty.
    child<QCheckBox>(dialog, "includeDateTime")->click();
    EXPECT_EQ(child<QLabel>(dialog, "pngPreview")->text(), "Preview: Ledger.png");
    child<QCheckBox>(dialog, "includeFooter")->click();
    shoot(dialog, kEditorsSuite, "export_png");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The folder is kept but written with forward slashes, and the extension is left out. The
    // third part lost "datetime" and the fourth gained "footer".
    EXPECT_EQ(flow.task("t2").inputData, "C:/Charts/Ledger|||footer");
    // The file name and the task's name are separate: renaming the export leaves the task alone.
    EXPECT_EQ(flow.task("t2").name, "Chart export");
}

TEST(ExportPngEditor, OpensOnlyInTheOwnMode) {
    EditorFlow flow("Export to PNG");
    // The mode is refused before a dialog exists, so open returns null and the reason arrives as a
    // notice.
    EXPECT_EQ(flow.open("t2", AppMode::ACL_Analytics), nullptr);
    EXPECT_EQ(flow.notices, std::vector<std::string>{"Export to PNG tasks are available in Fernhollow mode."});
}

TEST(AppendEditor, ReorderedInputsAndSourceTableReachTheTaskAndTheTaskBelowAsksForReview) {
    EditorFlow flow("Append");
    // The second input has to be added and connected before the first open. connect takes
    // positions in the list, so 3 is the new t4 and 1 is the Append task.
    flow.tasks.push_back(makeTask("Open Table", "t4", "Other"));
    flow.tasks.back().outputTableName = "Archive";
    flow.tasks.back().setOutputFields({AclField("Amount", "Numeric", 1, 10), AclField("Region", "Character", 11, 5)});
    flow.connect(3, 1);
    QDialog* dialog = flow.open("t2");
    auto* list = child<QListWidget>(dialog, "appendTables");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Sales");
    EXPECT_EQ(list->item(1)->text(), "Archive");
    // Moves Archive in front of Sales through the model, as a drag in the list would.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
    child<QCheckBox>(dialog, "includeSourceTable")->click();
    shoot(dialog, kEditorsSuite, "append");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& append = flow.task("t2");
    // The inputs are stored as task ids in their new order, not as table names, and the task's
    // connections follow the same order.
    EXPECT_EQ(append.inputData, "t4,t1|SOURCETABLE");
    EXPECT_EQ(append.inputConnections, (std::vector<std::string>{"t4", "t1"}));
    // Amount occurs in both inputs but counts once: Amount, Region, Vendor and Posted make four,
    // and SOURCETABLE is added at the end.
    ASSERT_EQ(append.outputFieldList.size(), 5u);
    EXPECT_EQ(append.outputFieldList.back().name, "SOURCETABLE");
    // The task below had its fields already: it asks for a review of the new field list.
    EXPECT_EQ(flow.task("t3").fieldPropagationStatus, kStatusNeedsAttention);
}

TEST(AppendEditor, DeleteAsksAndThenRemovesTheTask) {
    EditorFlow flow("Append");
    QDialog* dialog = flow.open("t2");
    QTest::mouseClick(child<QPushButton>(dialog, "deleteButton"), Qt::LeftButton);
    QMessageBox* question = nullptr;
    // The question appears as a window of its own, so it is searched for among the visible windows
    // by its object name.
    ASSERT_SOON((question = findVisible<QMessageBox>("deleteTaskConfirmation")) != nullptr);
    EXPECT_EQ(question->text(), "Are you sure you want to delete \"Middle\"?");
    shoot(question, kEditorsSuite, "delete_confirmation");
    QTest::mouseClick(question->findChild<QPushButton*>("confirmDelete"), Qt::LeftButton);
    ASSERT_SOON(flow.model.task("t2") == nullptr);
    // Deleting the task also takes away the connector that led to it.
    EXPECT_FALSE(flow.model.hasConnector({"t1", "t2"}));
    // Looks for any visible editor instead of asking the dialog pointer, since the dialog may be
    // gone by now.
    ASSERT_SOON(findVisible<EditorFrame>() == nullptr);
}

TEST(OpenTableEditor, AStoredTableThatIsGoneIsShownAsMissingUntilAnotherIsChosen) {
    EditorProject project;
    EditorFlow flow("Sort Data");
    // No table of this name exists in the project, as when it was dropped after the task was
    // saved.
    flow.setup("t1").inputData = "Gone";
    QDialog* dialog = flow.open("t1", AppMode::Fernhollow, project.worker.get(), project.path);
    auto* box = child<QComboBox>(dialog, "tableChoice");
    // The names come from the database worker, so the box fills some time after the dialog opens.
    // Three entries are the missing table and the two user tables.
    ASSERT_SOON(box->count() == 3);
    EXPECT_EQ(box->itemText(0), "Gone (missing)");
    EXPECT_EQ(box->itemText(1), "Sales");
    EXPECT_EQ(box->itemText(2), "Vendor List");  // Task001 is a flow table and never listed
    // The missing table stays selected; the editor does not quietly move on to Sales.
    EXPECT_EQ(box->currentIndex(), 0);
    shoot(dialog, kEditorsSuite, "open_table_missing");
    box->setCurrentIndex(2);
    auto* fields = child<QListWidget>(dialog, "tableFields");
    // Choosing a table starts another read on the worker. The three rows are Id, Name and Active.
    ASSERT_SOON(fields->count() == 3);
    EXPECT_EQ(fields->item(0)->text(), "Id (Numeric)");
    EXPECT_EQ(fields->item(1)->text(), "Name (Character)");
    EXPECT_EQ(child<QLabel>(dialog, "fieldCount")->text(), "3 fields");
    shoot(dialog, kEditorsSuite, "open_table");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& source = flow.task("t1");
    EXPECT_EQ(source.inputData, "Vendor List");
    // An Open Table task passes on the table it opens, so its output name equals its input.
    EXPECT_EQ(source.outputTableName, "Vendor List");
    ASSERT_EQ(source.outputFieldList.size(), 3u);
    EXPECT_EQ(source.outputFieldList[0].length, 10);
    // The fields reach the next task once the page redrew.
    ASSERT_SOON(flow.task("t2").getPrimaryInputFields().size() == 3u);
}

TEST(DoScriptEditor, AMissingScriptStaysUntilTheUserChooses) {
    EditorProject project;
    // Two scripts in the project and the missing one from the task make the three entries awaited
    // below.
    SqlScriptStore::createScript(project.manager, "Monthly close", "SELECT 1", std::nullopt);
    SqlScriptStore::createScript(project.manager, "Cleanup", "SELECT 2", std::nullopt);
    EditorFlow flow("Do SCRIPT");
    // The blanks around the stored name are not part of it: the box shows "Old script (missing)".
    flow.setup("t2").inputData = " Old script ";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    auto* box = child<QComboBox>(dialog, "scriptChoice");
    ASSERT_SOON(box->count() == 3);
    EXPECT_EQ(box->currentText(), "Old script (missing)");
    shoot(dialog, kEditorsSuite, "do_script");
    // Found by its text, so the test does not depend on the order of the scripts.
    box->setCurrentIndex(box->findText("Cleanup"));
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Cleanup");
}

TEST(SetVariableEditor, TypesComeFromDuckDbAndTheListIsStoredAsJson) {
    EditorProject project;
    EditorFlow flow("Set Variable");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    // The page offers no Update Field Flow dialog yet: no button that would do nothing.
    EXPECT_FALSE(frame->updateFieldFlowButton()->isVisible());
    auto names = dialog->findChildren<QLineEdit*>("variableName");
    // A task without stored variables opens with one empty row ready for typing.
    ASSERT_EQ(names.size(), 1);
    QTest::keyClicks(names[0], "vLimit");
    // The blanks are trimmed before storing: " 1000 " becomes "1000" with the type Integer.
    QTest::keyClicks(dialog->findChildren<QLineEdit*>("variableValue")[0], " 1000 ");
    QTest::mouseClick(child<QPushButton>(dialog, "addVariable"), Qt::LeftButton);
    // Rows are looked up again after each addition, because the earlier list does not contain the
    // new one.
    ASSERT_SOON(dialog->findChildren<QLineEdit*>("variableName").size() == 2);
    // A value without a name is refused on save. The quotes belong to the value: they are stored
    // with it, and its type is Text.
    QTest::keyClicks(dialog->findChildren<QLineEdit*>("variableValue")[1], "'abc'");
    clickSave(dialog);
    EXPECT_EQ(frame->currentMessage(), "Enter a variable name before saving.");
    QTest::keyClicks(dialog->findChildren<QLineEdit*>("variableName")[1], "vName");
    // The third row stays wholly empty. It does not block the save and is left out, so the stored
    // list has two entries.
    QTest::mouseClick(child<QPushButton>(dialog, "addVariable"), Qt::LeftButton);
    ASSERT_SOON(dialog->findChildren<QLineEdit*>("variableName").size() == 3);
    shoot(dialog, kEditorsSuite, "set_variable");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData,
              R"([{"name":"vLimit","value":"1000","dataType":"Integer"},{"name":"vName","value":"'abc'","dataType":"Text"}])");
}

TEST(ImportDataEditor, CsvSettingsComeFromTheWizardAndTheSaveNamesTheTable) {
    EditorFlow flow("Sort Data");
    // The import task is added before the first open and has no connections, as it reads a file
    // and not another task.
    flow.tasks.push_back(makeTask("Import Data", "t9", "Ledger import"));
    fernhollow::testing::TempDir dir;
    const std::string csv = (dir / "ledger 2024.csv").string();
    // Each line sets up a later check: a title line to skip, a quoted heading that contains the
    // separator, amounts with at most one decimal, and a date column with "n/a" in it.
    fernhollow::testing::writeFile(csv, "skip me\nId;Amount;\"Memo; long\";Posted\n1;12;a;2024-01-31\n2;7.5;b;n/a\n3;;c;\n");
    QDialog* dialog = flow.open("t9");
    // Without import settings there is nothing to save, so the button stays disabled until the
    // wizard has delivered some.
    EXPECT_FALSE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "importSummary")->text(), "No file chosen. Click Settings to set file and delimiter.");
    shoot(dialog, kEditorsSuite, "import_data_new");
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    CsvImportScreen* wizard = nullptr;
    ASSERT_SOON((wizard = findVisible<CsvImportScreen>("csvImportScreen")) != nullptr);
    EXPECT_EQ(child<QPushButton>(wizard, "csvPrimary")->text(), "Save");
    wizard->loadPath(csv);
    // The file loads in the background; the proposed separator and row count can be read only once
    // that is done.
    ASSERT_SOON(!wizard->isLoading());
    auto* separator = child<QComboBox>(wizard, "csvSeparator");
    EXPECT_EQ(separator->currentText(), "Semicolon (;)");  // proposed from the file's lines
    separator->setFocus();
    // Leaves the proposed separator and returns to it by keyboard, so the checks that follow still
    // apply to the semicolon.
    QTest::keyClick(separator, Qt::Key_Home);  // Comma (,)
    QTest::keyClick(separator, Qt::Key_Down);  // back to Semicolon (;)
    EXPECT_EQ(child<QLineEdit>(wizard, "csvIgnoreRows")->text(), "1");  // the title line, proposed
    // Four headings, because the semicolon inside the quoted "Memo; long" does not split it.
    ASSERT_EQ(wizard->model().headers().size(), 4u);
    shoot(wizard, kEditorsSuite, "import_data_csv_wizard");
    QTest::mouseClick(child<QPushButton>(wizard, "csvPrimary"), Qt::LeftButton);
    auto* fields = child<QListWidget>(dialog, "importFields");
    ASSERT_SOON(fields->count() == 4);
    EXPECT_EQ(fields->item(0)->text(), "Id (Numeric, 0 decimals)");
    // 12, 7.5 and an empty cell: the longest fraction has one digit, so the column gets 1 decimal.
    EXPECT_EQ(fields->item(1)->text(), "Amount (Numeric, 1 decimals)");
    EXPECT_EQ(fields->item(2)->text(), "Memo; long (Character)");
    EXPECT_EQ(fields->item(3)->text(), "Posted (Character)");  // one date of two values is no date column
    EXPECT_TRUE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    shoot(dialog, kEditorsSuite, "import_data_csv");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t9");
    // Kind, path, separator and options, divided by pipes; the skipped title line is kept as
    // ignoreRows=1.
    EXPECT_EQ(task.inputData, "CSV|" + csv + "|;|ignoreRows=1");
    // Taken from the file name without its extension, with the blank turned into an underscore.
    EXPECT_EQ(task.outputTableName, "ledger_2024");
    EXPECT_EQ(task.outputFieldList.size(), 4u);
    EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());

    // Reopened, the wizard starts from the saved settings.
    dialog = flow.open("t9");
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    // The wizard is assigned first and asked about loading only when it is not null, so the order
    // within the condition matters.
    ASSERT_SOON((wizard = findVisible<CsvImportScreen>("csvImportScreen")) != nullptr && !wizard->isLoading());
    EXPECT_EQ(child<QComboBox>(wizard, "csvSeparator")->currentText(), "Semicolon (;)");
    EXPECT_EQ(child<QLineEdit>(wizard, "csvIgnoreRows")->text(), "1");
    EXPECT_EQ(child<QLineEdit>(wizard, "csvTableName")->text(), "ledger_2024");
    // Columns count from 0, so 1 is Amount.
    EXPECT_EQ(wizard->model().resolvedDecimals(1), 1);
    wizard->reject();
}

TEST(ImportDataEditor, PrintReportSettingsOpenTheReaderOnTheSavedDefinition) {
    EditorFlow flow("Sort Data");
    fernhollow::testing::TempDir dir;
    const std::string report = (dir / "payments.txt").string();
    // Two lines begin with P and count as data, while the title line does not. The amounts end at
    // the same position; "300.00" fills positions 8 to 13, counted from 0, which the field added
    // below covers.
    fernhollow::testing::writeFile(report, "Run of payments\nP 1001   12.50\nP 1002  300.00\n");
    AnalyticsTask& import = flow.tasks.emplace_back(makeTask("Import Data", "t9", "Payments"));
    import.inputData = "PRINT_REPORT";
    import.printReportJson = R"({"import": {"fromFile": ")" + report + R"("}, "recordTypes": [{"name": "Detail",
        "match": {"type": "literalAt", "col": 1, "literal": "P"}, "fields": [
        {"name": "Id", "dataType": "string", "location": {"col": 3}, "width": 4}]}]})";
    QDialog* dialog = flow.open("t9");
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    ReportReaderScreen* reader = nullptr;
    ASSERT_SOON((reader = findVisible<ReportReaderScreen>("reportImportScreen")) != nullptr);
    EXPECT_EQ(reader->primaryButton()->text(), "Save");
    // The saved definition has already been applied to the file: its literal P in column 1 matches
    // two of the three lines.
    EXPECT_EQ(reader->controller().dataLineCount(), 2);
    ASSERT_EQ(reader->controller().fields().size(), 1u);
    // A second field cut from the saved layout, then saved into the task.
    reader->controller().createField("Amount", 8, 14, LineType::data, std::nullopt, std::nullopt, 2, "Number");
    shoot(reader, kEditorsSuite, "import_data_print_report_reader");
    QTest::mouseClick(reader->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(!reader->isVisible());
    // The reader's save is in the task before the editor's own Save.
    const AnalyticsTask& task = flow.task("t9");
    // The definition is optional, so its presence is asserted before it is searched.
    ASSERT_TRUE(task.printReportJson);
    EXPECT_NE(task.printReportJson->find("\"Amount\""), std::string::npos) << *task.printReportJson;
    // Id from the saved definition plus the new Amount.
    ASSERT_EQ(task.outputFieldList.size(), 2u);
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The editor's own Save must not put back the definition it was opened with. inputData holds
    // only the marker, while the layout stays in printReportJson.
    EXPECT_EQ(task.inputData, "PRINT_REPORT");
    ASSERT_TRUE(task.printReportJson);
    EXPECT_NE(task.printReportJson->find("\"Amount\""), std::string::npos) << *task.printReportJson;
    EXPECT_EQ(task.outputTableName, "payments");
    ASSERT_EQ(task.outputFieldList.size(), 2u);
    EXPECT_EQ(task.outputFieldList[1].name, "Amount");
    // The reader's type "Number" is stored in the task as "Numeric".
    EXPECT_EQ(task.outputFieldList[1].type, "Numeric");

    // Reopened, a third field saved in the reader stays when the editor is then cancelled.
    dialog = flow.open("t9");
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    ASSERT_SOON((reader = findVisible<ReportReaderScreen>("reportImportScreen")) != nullptr);
    // Positions count from 0 here, so this field starts at the leading P, which the saved
    // definition calls column 1.
    reader->controller().createField("Kind", 0, 1, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    QTest::mouseClick(reader->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(!reader->isVisible());
    dialog->reject();
    ASSERT_SOON(!dialog->isVisible());
    // Cancelling the editor does not undo the reader's save: Id, Amount and Kind are all there.
    ASSERT_EQ(task.outputFieldList.size(), 3u);
    EXPECT_NE(task.printReportJson->find("\"Kind\""), std::string::npos) << *task.printReportJson;
}

TEST(GenericTaskDialog, RenamesATaskOfAnOlderKindAndNothingElse) {
    EditorFlow flow("Cross Tab");
    // Settings this dialog does not edit; they have to come through the rename unchanged.
    flow.setup("t2").inputData = "cfg";
    QDialog* dialog = flow.open("t2");
    EXPECT_EQ(child<QLabel>(dialog, "genericTitle")->text(), "Edit Cross Tab Task");
    retype(child<QLineEdit>(dialog, "genericTaskName"), "Pivot");
    shoot(dialog, kEditorsSuite, "generic");
    clickSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").name, "Pivot");
    EXPECT_EQ(flow.task("t2").inputData, "cfg");
    // The rename is recorded as a single undo step.
    EXPECT_EQ(flow.steps, 1);
}

TEST(TaskDetailsDialog, PythonOpensNothingAndShowsNothing) {
    EditorFlow flow("Python");
    // Null without any notice, unlike the PNG export in the wrong mode, which gives its reason.
    EXPECT_EQ(flow.open("t2"), nullptr);
    EXPECT_TRUE(flow.notices.empty());
}

}  // namespace
}  // namespace fernhollow::ui::testing
