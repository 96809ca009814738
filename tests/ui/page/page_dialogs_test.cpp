// The page's dialogs, shown offscreen with real widgets; each screen is saved under
// <build>/screens/page/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QPointer>

#include "core/page/every_kind_flow.h"
#include "core/page/field_update_review.h"
#include "core/page/workflow_order_validator.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/page/connection_detail_dialog.h"
#include "ui/page/field_flow_update_dialog.h"
#include "ui/page/page_dialogs.h"
#include "ui/page/task_context_menu.h"
#include "ui/page/task_properties_dialog.h"

namespace fernhollow {
namespace {

using testing::placedTask;
using testing::saveScreenshot;

// The tests below build their dialogs on the stack and show them without blocking, so the test
// body stays in control, reaches child widgets by object name and clicks them directly. Object
// names and label texts are therefore part of what a dialog must keep: renaming one makes
// findChild return null here.
const QString kPageDialogsSuite = QStringLiteral("page");

// The search is recursive and takes hidden labels too. text() returns the raw string, so a
// rich-text label yields its markup and not what the user reads.
QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// A case-sensitive substring match within a single label: text split over two labels is not found.
// The result is false when root has no labels.
bool anyLabelContains(QWidget* root, const QString& text) {
    for (const QString& label : labelTexts(root)) {
        if (label.contains(text)) return true;
    }
    return false;
}

TEST(PageDialogsTest, TaskPropertiesListWhatIsKnown) {
    // The record counts, filter and input are set on this task so that their property rows exist.
    // The second task further down leaves them alone to show the opposite.
    AnalyticsTask task = placedTask("1", TaskType::extractData, "Task002");
    task.inputData = "\"Amount\" > 1000 AND \"Region\" = 'North'";
    task.filter = "\"Vendor\" <> ''";
    task.status = TaskStatus::completed;
    task.inputRecordCount = 12500;
    task.outputRecordCount = 340;
    task.fieldPropagationStatus = kStatusComplete;
    // The arguments run name, type, start, length, decimals, and the starts follow on: Vendor
    // covers 1 to 40, so Amount begins at 41, and with length 12 the next begins at 53. Vendor
    // gives no decimals while Posted gives an explicit 0, and the table must keep those two apart.
    task.setOutputFields({AclField("Vendor", "Character", 1, 40), AclField("Amount", "Numeric", 41, 12, 2),
                          AclField("Posted", "Date", 53, 10, 0), AclField("Scratch", "Ignore", 63, 1)});
    ui::TaskPropertiesDialog dialog(task);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Task Properties: Task002"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("property_Status"))->text(), QStringLiteral("completed"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("property_RecordsOut"))->text(), QStringLiteral("340"));
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("fieldsTable"));
    // Stops the test here, because the next lines dereference the pointer.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->rowCount(), 3);  // "Ignore" fields are not shown
    // Column 4 holds the decimals. Row 0 is Vendor, which has none, so it reads N/A; row 2 is
    // Posted, whose 0 is a real value and must not be treated as missing.
    EXPECT_EQ(table->model()->index(0, 4).data().toString(), QStringLiteral("N/A"));
    EXPECT_EQ(table->model()->index(2, 4).data().toString(), QStringLiteral("0"));
    saveScreenshot(&dialog, kPageDialogsSuite, QStringLiteral("task_properties"));

    AnalyticsTask fresh = placedTask("2", TaskType::sortData, "Task003");
    // The one field is of type Ignore, so the task has output fields but none to show. The dialog
    // must then choose its empty label by what is left after filtering, not by the size of the
    // field list.
    fresh.setOutputFields({AclField("Scratch", "Ignore", 1, 1)});
    ui::TaskPropertiesDialog empty(fresh);
    empty.show();
    EXPECT_TRUE(empty.findChild<QLabel*>(QStringLiteral("noFieldsLabel")));
    // findChild returning null means the row was not built at all. Unknown values are left out and
    // not shown as blank or zero.
    EXPECT_FALSE(empty.findChild<QLabel*>(QStringLiteral("property_RecordsIn")));
    EXPECT_FALSE(empty.findChild<QLabel*>(QStringLiteral("property_Filter")));
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("property_Status"))->text(), QStringLiteral("notProcessed"));
    saveScreenshot(&empty, kPageDialogsSuite, QStringLiteral("task_properties_no_fields"));
}

TEST(PageDialogsTest, ConnectionDetailsDeleteOnlyAfterConfirming) {
    AnalyticsTask source = placedTask("1", TaskType::openTable, "Task001");
    AnalyticsTask target = placedTask("2", TaskType::summarize, "Task002");
    int deleted = 0;
    // The callback captures the counter by reference, so the counter is declared first and
    // outlives the dialog. Counting, where a flag would do, also catches a callback that runs
    // twice.
    ui::ConnectionDetailDialog dialog(3, source, target, [&] { ++deleted; });
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("connectionNumber"))->text(), QStringLiteral("#3"));
    saveScreenshot(&dialog, kPageDialogsSuite, QStringLiteral("connection_detail"));
    // Delete asks first; Cancel keeps the connector and the dialog.
    dialog.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    // The question is found as a child of the dialog right after click() returns, so it has to
    // open without an event loop of its own. A blocking exec() would keep the test from ever
    // getting here.
    QDialog* question = dialog.findChild<QDialog*>(QStringLiteral("deleteConnectionDialog"));
    ASSERT_TRUE(question);
    QTRY_VERIFY(question->isVisible());
    saveScreenshot(question, kPageDialogsSuite, QStringLiteral("delete_connection_question"));
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(dialog.isVisible());
    // The wait runs the event loop, which lets a deferred deletion happen. Without it the next
    // lookup by the same object name could return the old, cancelled question.
    QTRY_VERIFY(!dialog.findChild<QDialog*>(QStringLiteral("deleteConnectionDialog")));  // gone once closed
    dialog.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    // Confirming may delete the question, and a QPointer turns null in that case where a plain
    // pointer would dangle.
    QPointer<QDialog> second = dialog.findChild<QDialog*>(QStringLiteral("deleteConnectionDialog"));
    ASSERT_TRUE(second);
    second->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    // Checked without waiting: the callback must have run by the time click() returns. The closing
    // of the dialog may take a turn of the event loop, so that is waited for.
    EXPECT_EQ(deleted, 1);
    QTRY_VERIFY(!dialog.isVisible());
}

TEST(PageDialogsTest, FieldFlowUpdateShowsMatchingRemovedAndAdded) {
    std::vector<AnalyticsTask> tasks{placedTask("s", TaskType::openTable, "Task001"), placedTask("t", TaskType::summarize, "Task002")};
    tasks[0].setOutputFields({AclField("Vendor", "Character", 1, 40), AclField("Amount", "Numeric", 41, 12, 2),
                              AclField("Region", "Character", 53, 10)});
    tasks[1].inputConnections = {"s"};
    // The stored inputs are Vendor and Amt, while the source now gives Vendor, Amount and Region.
    // Vendor matches, Amt is removed, and Amount and Region are added, hence the 1 and 2 in the
    // headings. Amt and Amount agree in type, position and length, so the name is what decides.
    tasks[1].setPrimaryInputFields({AclField("Vendor", "Character", 1, 40), AclField("Amt", "Numeric", 41, 12, 2)});
    int accepted = 0;
    ui::FieldFlowUpdateDialog dialog(FieldFlowReview::build(tasks[1], tasks), [&] { ++accepted; });
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("MatchingFieldsSection")));
    EXPECT_TRUE(anyLabelContains(&dialog, QStringLiteral("Fields Being Removed (1)")));
    EXPECT_TRUE(anyLabelContains(&dialog, QStringLiteral("Fields Being Added (2)")));
    EXPECT_TRUE(anyLabelContains(&dialog, QStringLiteral("<b>Amount</b>")));
    // The closing span tag is part of the expected text, so nothing may follow the parenthesis
    // inside that span.
    EXPECT_TRUE(anyLabelContains(&dialog, QStringLiteral("(Numeric, 2 decimals)</span>")));
    EXPECT_FALSE(anyLabelContains(&dialog, QStringLiteral("(Character, ")));  // no decimals part without decimals
    saveScreenshot(&dialog, kPageDialogsSuite, QStringLiteral("field_flow_update"));
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    EXPECT_EQ(accepted, 1);
}

TEST(PageDialogsTest, JoinFieldUpdateShowsBothInputs) {
    std::vector<AnalyticsTask> tasks{placedTask("a", TaskType::openTable, "Task001"), placedTask("b", TaskType::openTable, "Task002"),
                                     placedTask("j", TaskType::joinTable, "Task003")};
    tasks[0].inputData = "Customers";
    tasks[0].setOutputFields({AclField("CustomerId", "Character", 1, 8), AclField("Name", "Character", 9, 40)});
    tasks[1].inputData = "Invoices";
    tasks[1].setOutputFields({AclField("CustomerId", "Character", 1, 8), AclField("Amount", "Numeric", 9, 12, 4),
                              AclField("Due", "Date", 21, 10)});
    // A reference into the vector, so the changes made through it are seen by build(), which gets
    // the whole vector. Adding a task to the vector after this could move its elements and leave
    // the reference dangling.
    AnalyticsTask& join = tasks[2];
    join.inputConnections = {"a", "b"};
    join.addInputFieldList(tasks[0].getOutputFields());
    // Input lists pair with connections by position: the first list belongs to a, this one to b.
    // It is stale on purpose: Amount had 2 decimals where b now gives 4, Memo is no longer there
    // and Due is new. The first list equals a's fields, which gives the "No changes detected"
    // side.
    join.addInputFieldList({AclField("CustomerId", "Character", 1, 8), AclField("Amount", "Numeric", 9, 12, 2),
                            AclField("Memo", "Character", 21, 30)});
    // The flag picks the wording: true gives Left and Right Table, false gives Primary Table as in
    // the second dialog. The callback is left empty because this test presses no button.
    ui::JoinFieldUpdateDialog own(join.name, TwoInputFieldReview::build(join, tasks), true, {});
    own.show();
    EXPECT_TRUE(anyLabelContains(&own, QStringLiteral("Left Table: Task001 (Customers)")));
    EXPECT_TRUE(anyLabelContains(&own, QStringLiteral("Right Table: Task002 (Invoices)")));
    EXPECT_TRUE(anyLabelContains(&own, QStringLiteral("Amount (Numeric(2) → Numeric(4))")));
    EXPECT_TRUE(anyLabelContains(&own, QStringLiteral("No changes detected")));
    saveScreenshot(&own, kPageDialogsSuite, QStringLiteral("join_field_update"));

    // Only the connection is dropped; both stored input lists stay. The second side must therefore
    // read as unconnected from the connections, whatever fields are still remembered for it.
    join.inputConnections = {"a"};
    ui::JoinFieldUpdateDialog acl(join.name, TwoInputFieldReview::build(join, tasks), false, {});
    acl.show();
    EXPECT_TRUE(anyLabelContains(&acl, QStringLiteral("Primary Table: Task001 (Customers)")));
    EXPECT_TRUE(anyLabelContains(&acl, QStringLiteral("No table connected")));
    saveScreenshot(&acl, kPageDialogsSuite, QStringLiteral("join_field_update_one_input"));
}

TEST(PageDialogsTest, SmallDialogs) {
    ClearFieldErrorsPrompt prompt = FieldPropagationErrorManager::clearFieldErrorsPrompt(2);
    // The heading and the list are filled in after the prompt is made, so the count of 2 in the
    // message comes from the argument and not from the length of the list.
    prompt.errorsHeading = "Tasks that need attention:";
    prompt.errors = {"Task004: no fields reach it from Task003 (Comments)", "Task007: it has no input: connect a table to it"};
    ui::ClearFieldErrorsDialog clear(prompt);
    clear.show();
    EXPECT_TRUE(anyLabelContains(&clear, QStringLiteral("for 2 tasks.")));
    EXPECT_TRUE(anyLabelContains(&clear, QStringLiteral("Tasks that need attention:")));
    auto* errors = clear.findChild<QListWidget*>(QStringLiteral("fieldErrorList"));
    ASSERT_NE(errors, nullptr);
    // An assertion and not an expectation, because item(0) returns null on an empty list and the
    // next line dereferences it.
    ASSERT_EQ(errors->count(), 2);
    EXPECT_EQ(errors->item(0)->text(), QStringLiteral("Task004: no fields reach it from Task003 (Comments)"));
    EXPECT_TRUE(errors->isVisible());
    saveScreenshot(&clear, kPageDialogsSuite, QStringLiteral("clear_field_errors"));

    auto open = placedTask("o", TaskType::openTable, "Task001");
    open.inputData = "Vendors";
    auto join = placedTask("j", TaskType::joinTable, "Task003");
    auto other = placedTask("p", TaskType::openTable, "Task002");
    // Both tables feed the join. The expected row reads "Join Table - Vendors, Task002": the first
    // input goes by its table, Vendors, and the second has no inputData set, so its task name
    // stands in.
    auto check = WorkflowValidator::validateWorkflow({TaskConnection("o", "j", 0), TaskConnection("p", "j", 0)},
                                                     {open, other, join});
    ui::ExecutionOrderDialog order(check.rows);
    order.show();
    EXPECT_EQ(order.findChildren<QLabel*>(QStringLiteral("orderRowName")).size(), 3);
    EXPECT_TRUE(anyLabelContains(&order, QStringLiteral("Join Table - Vendors, Task002")));
    saveScreenshot(&order, kPageDialogsSuite, QStringLiteral("execution_order"));

    ui::UnsavedChangesDialog unsaved(QStringLiteral(
        "You have unsaved changes to your flow \"Payables\". Do you want to save before switching?"));
    unsaved.show();
    saveScreenshot(&unsaved, kPageDialogsSuite, QStringLiteral("unsaved_changes"));
    // The dialog was shown and not executed, so there is no return code to read; the choice is
    // kept in answer(), which can still be read after the click.
    unsaved.findChild<QPushButton*>(QStringLiteral("discardButton"))->click();
    EXPECT_EQ(unsaved.answer(), GuardAnswer::discard);

    ui::FlowNameDialog name({QStringLiteral("Save Workflow"), QStringLiteral("Enter a name for the workflow:"),
                             QStringLiteral("Workflow Name"), QStringLiteral("Untitled Workflow"), QStringLiteral("Save"),
                             std::nullopt});
    name.show();
    saveScreenshot(&name, kPageDialogsSuite, QStringLiteral("save_workflow_name"));
    // Emptying the field sets up the blank case, and also keeps the text typed later from being
    // joined to a suggested name.
    name.field()->clear();
    name.findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    EXPECT_TRUE(name.isVisible());  // a blank name does nothing
    // The spaces around the name are typed on purpose: name() must return the trimmed "Payables".
    // Return has to accept the dialog just as the button does.
    QTest::keyClicks(name.field(), QStringLiteral("  Payables  "));
    QTest::keyClick(name.field(), Qt::Key_Return);
    EXPECT_FALSE(name.isVisible());
    EXPECT_EQ(name.name(), QStringLiteral("Payables"));

    // This dialog and the placeholder below are shown and saved as images without checks on their
    // text, so a change in wording appears in the screenshot and not as a failed test.
    ui::FlowReviewDialog review({"Task \"Out\" writes the file /home/user/out.xlsx",
                                 "Task \"Pull\" reaches the web address https://api.example.test/x"});
    review.show();
    saveScreenshot(&review, kPageDialogsSuite, QStringLiteral("flow_review"));

    ui::PlaceholderDialog placeholder(QStringLiteral("Edit Task"), QStringLiteral("Task004 — Summarize"),
                                      QStringLiteral("The Summarize editor is not part of this version yet."));
    placeholder.show();
    saveScreenshot(&placeholder, kPageDialogsSuite, QStringLiteral("editor_placeholder"));
}

TEST(PageDialogsTest, TaskContextMenuEntries) {
    AnalyticsTask benford = placedTask("1", TaskType::benfordAnalysis, "Task005");
    ui::TaskContextMenu menu(benford, TaskMenuOffer{true, false, true});
    QStringList labels;
    for (QAction* action : menu.actions()) {
        // Separators are actions too and have no useful text, so they are skipped before the
        // labels are compared.
        if (!action->isSeparator()) labels << action->text();
    }
    // The comparison is exact, so adding, renaming or moving an entry in this menu fails here.
    EXPECT_EQ(labels, (QStringList{"Run from here", "Edit Task", "View Data", "Preview Live Data", "View Results",
                                   "Properties", "Disable task", "Duplicate", "Delete"}));
    EXPECT_FALSE(menu.actionFor("run_from_here")->isEnabled());
    // An entry can be in the menu and still yield no chosen action: view_data gives nothing here,
    // while duplicate gives its own id. Callers have to handle the empty result.
    EXPECT_FALSE(ui::TaskContextMenu::chosenAction(menu.actionFor("view_data")));
    EXPECT_EQ(ui::TaskContextMenu::chosenAction(menu.actionFor("duplicate")), "duplicate");
    // popup() returns at once, while exec() would wait for a choice that never comes.
    menu.popup(QPoint(40, 40));
    QTRY_VERIFY(menu.isVisible());
    saveScreenshot(&menu, kPageDialogsSuite, QStringLiteral("task_context_menu"));
    menu.close();
}

}  // namespace
}  // namespace fernhollow
