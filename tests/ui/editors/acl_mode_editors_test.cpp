// The editors in ACL mode: tables, fields and scripts come from the open ACL project file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "editor_test_flow.h"

namespace fernhollow::ui::testing {
namespace {

using fernhollow::testing::TempDir;
using fernhollow::testing::writeFile;

// Drives the editor dialogs in ACL mode against small ACL project files written to a temporary
// folder, then checks both what the widgets show and what saving leaves in the task. A test writes
// its project, builds an EditorFlow, and opens task t1 (the table) or t2 (the task kind under
// test), usually through openInAcl. Project names reach the widgets some time after opening, so
// the drop-downs are read through filledChoice, which waits for an expected count. Saved values
// are read back from the flow once the dialog is no longer visible.
const QString kAclModeEditorsSuite = "editors_acl";

// Tables of the flows (task*, t_temp*) sit beside the auditor's own ones; a generated batch
// beside the scripts.
const char* const kProject =
    "@ACL1800\n"
    "^LAYOUT   Vendors                                                                  45 D.T,\n"
    "Vendor_No            ASCII           1    5\n"
    "Name                 ASCII           6   30\n"
    "Limit                PRINT          36   10 2\n"
    "^FORMAT   Vendors Vendors \"\" \"Vendors.fil\" 0 ASCII\n"
    "^LAYOUT   AP_Trans                                                                 18 D.T,\n"
    "Invoice              ASCII           1   10\n"
    "Posted               DATETIME       11    8\n"
    "^LAYOUT   TASK_Summary                                                             10 D.T,\n"
    "Total                PRINT           1   10 2\n"
    "^LAYOUT   t_temp1                                                                  10 D.T,\n"
    "X                    ASCII           1   10\n"
    "^LAYOUT   Task003                                                                  10 D.T,\n"
    "X                    ASCII           1   10\n"
    "^BATCH Monthly close\nOPEN Vendors\n"
    "^BATCH Cleanup\nOPEN AP_Trans\n"
    "^BATCH Tolvenwick\nOPEN Vendors\n";

// The path is built from dir, and members are initialised in declaration order, so dir has to stay
// declared first. The constructor body writes the file last, when both are ready.
struct AclProject {
    TempDir dir;
    std::string path = (dir / "Audit.ACL").string();
    explicit AclProject(const char* text = kProject) { writeFile(path, text); }
};

// Opens task `id` of `flow` in ACL mode over `project`, its stored text set first.
QDialog* openInAcl(EditorFlow& flow, const std::string& id, const std::string& project, const std::string& stored) {
    // The project path and the stored text are both set before the open, so the dialog starts from
    // them. The result is passed on unchecked and can be null, as the Visualization test expects.
    flow.aclProject = project;
    flow.setup(id).inputData = stored;
    return flow.open(id, AppMode::ACL_Analytics);
}

// The drop-down `name` of `dialog`, once the project's names have filled it with `count` entries.
QComboBox* filledChoice(QDialog* dialog, const char* name, int count) {
    // The count includes a "(missing)" entry if one is shown. Fatal gtest assertions need a
    // function returning void, so this uses the non-fatal form and returns the box even after a
    // failed wait.
    auto* box = child<QComboBox>(dialog, name);
    EXPECT_SOON(box->count() == count);
    return box;
}

// Keeps the order of the entries, so comparing the result also checks the sorting.
QStringList itemsOf(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

TEST(AclOpenTableEditor, ListsTheProjectTablesAndTheChosenTablesFieldsAndSavesThem) {
    AclProject project;
    EditorFlow flow("Sort Data");
    QDialog* dialog = openInAcl(flow, "t1", project.path, "");
    ASSERT_NE(dialog, nullptr);
    // Five layouts less TASK_Summary, t_temp1 and Task003 leave 2. The capitals in TASK_Summary
    // check that the prefix is matched whatever its case.
    auto* box = filledChoice(dialog, "tableChoice", 2);
    // Sorted; the flows' and temporary tables are never offered.
    EXPECT_EQ(itemsOf(box), (QStringList{"AP_Trans", "Vendors"}));
    EXPECT_EQ(box->currentText(), "AP_Trans");  // a new task takes the first table
    auto* fields = child<QListWidget>(dialog, "tableFields");
    // Invoice and Posted, the two fields of AP_Trans.
    ASSERT_SOON(fields->isVisible() && fields->count() == 2);
    box->setCurrentIndex(1);
    // Index 1 is Vendors, so the list has to go from two fields to three without the dialog being
    // reopened.
    ASSERT_SOON(fields->isVisible() && fields->count() == 3);
    // The list shows readable kinds instead of the project's own: ASCII becomes Character, and
    // PRINT with a 2 after its length becomes Numeric with 2 decimals.
    EXPECT_EQ(fields->item(0)->text(), "Vendor_No (Character)");
    EXPECT_EQ(fields->item(2)->text(), "Limit (Numeric, 2 decimals)");
    EXPECT_EQ(child<QLabel>(dialog, "fieldCount")->text(), "3 fields");
    shoot(dialog, kAclModeEditorsSuite, "open_table");
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& source = flow.task("t1");
    EXPECT_EQ(source.inputData, "Vendors");
    EXPECT_EQ(source.outputTableName, "Vendors");
    ASSERT_EQ(source.outputFieldList.size(), 3u);
    EXPECT_EQ(source.outputFieldList[1].name, "Name");
    // Start positions count from 1: Vendor_No fills 1 to 5, Name 6 to 35 and Limit 36 to 45, which
    // matches the record length of 45 in the layout line.
    EXPECT_EQ(source.outputFieldList[1].startPosition, 6);
    EXPECT_EQ(source.outputFieldList[1].length, 30);
    EXPECT_EQ(source.outputFieldList[2].decimals, 2);
    // Saving t1 also has to hand its three fields on to t2 as input, which may happen after the
    // dialog has closed.
    ASSERT_SOON(flow.task("t2").getPrimaryInputFields().size() == 3u);
}

TEST(AclOpenTableEditor, AStoredTableMissingFromTheProjectIsShownAsMissing) {
    AclProject project;
    EditorFlow flow("Sort Data");
    QDialog* dialog = openInAcl(flow, "t1", project.path, "Sales");
    // The two project tables plus the entry for the stored name.
    auto* box = filledChoice(dialog, "tableChoice", 3);
    // The missing name comes ahead of the sorted tables, not among them, and is the selected
    // entry.
    EXPECT_EQ(itemsOf(box), (QStringList{"Sales (missing)", "AP_Trans", "Vendors"}));
    EXPECT_EQ(box->currentIndex(), 0);
    shoot(dialog, kAclModeEditorsSuite, "open_table_missing");
    // Saved untouched, the stored name stays: nothing is replaced behind the user's back.
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t1").inputData, "Sales");
}

TEST(AclOpenTableEditor, WithoutAProjectOrWithAnEmptyOneSaysSo) {
    EditorFlow flow("Sort Data");
    // Opened directly instead of through openInAcl, so this test sets no project path on the flow.
    QDialog* dialog = flow.open("t1", AppMode::ACL_Analytics);
    auto* error = child<QLabel>(dialog, "openTableError");
    EXPECT_EQ(error->text(), "No ACL project file selected. Please select an ACL project file first.");
    EXPECT_TRUE(error->isVisible());
    dialog->reject();

    // A header line with no layouts: the project is readable but has nothing to offer, which gives
    // a hint and not the error above.
    AclProject empty("@ACL1800\n");
    EditorFlow second("Sort Data");
    QDialog* again = openInAcl(second, "t1", empty.path, "");
    auto* hint = child<QLabel>(again, "openTableEmpty");
    ASSERT_SOON(hint->isVisible());
    EXPECT_EQ(hint->text(), "No tables available in the selected ACL project.");
    again->reject();
}

TEST(AclDoScriptEditor, ListsTheProjectScriptsAndShowsAStoredOneThatIsGone) {
    AclProject project;
    EditorFlow flow("Do SCRIPT");
    QDialog* dialog = openInAcl(flow, "t2", project.path, "Monthly close");
    // Three batches less Tolvenwick leave 2.
    auto* box = filledChoice(dialog, "scriptChoice", 2);
    // The batch the application generates for its runs is not the auditor's script.
    EXPECT_EQ(itemsOf(box), (QStringList{"Cleanup", "Monthly close"}));
    EXPECT_EQ(box->currentText(), "Monthly close");
    EXPECT_FALSE(child<QLabel>(dialog, "doScriptEmpty")->isVisible());
    shoot(dialog, kAclModeEditorsSuite, "do_script");
    box->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Cleanup");

    EditorFlow gone("Do SCRIPT");
    // The trailing space is deliberate. Together with the space before "(missing)" it gives the
    // double space expected below.
    QDialog* again = openInAcl(gone, "t2", project.path, "Year end ");
    auto* choice = filledChoice(again, "scriptChoice", 3);
    EXPECT_EQ(choice->currentText(), "Year end  (missing)");
    shoot(again, kAclModeEditorsSuite, "do_script_missing");
    QTest::mouseClick(child<QPushButton>(again, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(gone.task("t2").inputData, "Year end ");  // untrimmed, as stored
}

TEST(AclDoScriptEditor, AProjectFileThatCannotBeReadShowsTheHintAndKeepsTheName) {
    // The folder exists but Gone.ACL is never written, so reading the project fails.
    TempDir dir;
    EditorFlow flow("Do SCRIPT");
    QDialog* dialog = openInAcl(flow, "t2", (dir / "Gone.ACL").string(), "Monthly close");
    auto* hint = child<QLabel>(dialog, "doScriptEmpty");
    ASSERT_SOON(hint->isVisible());
    EXPECT_EQ(hint->text(), "No scripts available in the ACL project");
    // Saving still works while the hint is shown, and must not blank the stored name.
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Monthly close");
}

TEST(AclModeEditors, ExportsStartInTheProjectFolderAndVisualizationStaysClosed) {
    AclProject project;
    EditorFlow flow("Export to Delimited");
    QDialog* dialog = openInAcl(flow, "t2", project.path, "");
    ASSERT_NE(dialog, nullptr);
    // The suggested name has no extension; the note checked next tells the user that it is added.
    EXPECT_EQ(child<QLineEdit>(dialog, "delimitedPath")->text().toStdString(), project.dir.path().string() + "/Filename");
    const auto labels = dialog->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == "Note: The .del extension will be added automatically";
    }));
    shoot(dialog, kAclModeEditorsSuite, "export_delimited");
    dialog->reject();

    EditorFlow chart("Visualization");
    // No dialog opens for this kind in ACL mode; the only outcome is a notice.
    EXPECT_EQ(openInAcl(chart, "t2", project.path, ""), nullptr);
    EXPECT_EQ(chart.notices, std::vector<std::string>{"Visualization tasks are available in Fernhollow mode."});
}

TEST(AclSetVariableEditor, NamesCarryTheTaskSuffixWhichTheFieldShowsAsFixedText) {
    AclProject project;
    EditorFlow flow("Set Variable", "Limits");
    QDialog* dialog =
        openInAcl(flow, "t2", project.path, R"([{"name":"vLimit_limits","value":"1000","dataType":"Integer"}])");
    ASSERT_NE(dialog, nullptr);
    auto names = dialog->findChildren<QLineEdit*>("variableName");
    ASSERT_EQ(names.size(), 1);
    // The stored suffix is "_limits" while the flow was given "Limits". Saving writes the suffix
    // back as "_Limits", so its case changes.
    EXPECT_EQ(names[0]->text(), "vLimit");  // the suffix is stripped whatever its case
    EXPECT_EQ(names[0]->placeholderText(), "e.g. vLimit");
    QTest::mouseClick(child<QPushButton>(dialog, "addVariable"), Qt::LeftButton);
    ASSERT_SOON(dialog->findChildren<QLineEdit*>("variableName").size() == 2);
    // The earlier list is a snapshot holding one field, so it is fetched again before the new row
    // is used.
    names = dialog->findChildren<QLineEdit*>("variableName");
    QTest::keyClicks(names[1], "vRate_Task7");  // already a task's name: left as it is
    QTest::keyClicks(dialog->findChildren<QLineEdit*>("variableValue")[1], "0.5");
    shoot(dialog, kAclModeEditorsSuite, "set_variable");
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    // Compared as exact text, so row order, key order and spacing all count. The test types only a
    // name and "0.5" in the new row, and Decimal is expected as its type.
    EXPECT_EQ(flow.task("t2").inputData,
              R"([{"name":"vLimit_Limits","value":"1000","dataType":"Integer"},)"
              R"({"name":"vRate_Task7","value":"0.5","dataType":"Decimal"}])");
}

TEST(AclModeEditors, ImportDataOffersTheAclKindsOnly) {
    AclProject project;
    EditorFlow flow("Import Data");
    QDialog* dialog = openInAcl(flow, "t2", project.path, "");
    ASSERT_NE(dialog, nullptr);
    // The order of the kinds is checked along with their names.
    EXPECT_EQ(itemsOf(child<QComboBox>(dialog, "importKind")), (QStringList{"Excel", "CSV", "Print Report"}));
    shoot(dialog, kAclModeEditorsSuite, "import_data");
    dialog->reject();
}

}  // namespace
}  // namespace fernhollow::ui::testing
