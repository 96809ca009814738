/*
 * Works the Statistics, Benford Analysis, Crosstab, Sample, Running Totals and Sequence editors
 * through their widgets and compares what Save stores with exact text. The source fields and the
 * stored settings are put in place before open, and the result is read from t2 once the dialog is
 * hidden. Several tests then open t2 again, so text written by one save is also checked as input
 * to the next dialog. The last test leaves the dialog out and builds the Sequence form directly.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "editor_test_controls.h"
#include "editor_test_flow.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/editors/sampling_editors.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui::testing {
namespace {

const QString kAuditEditorsSuite = "editors";

TEST(StatisticsEditor, SaveWaitsForANumericFieldThenStoresItAndTheFilter) {
    EditorFlow flow("Statistics");
    // The money type counts as numeric, so there are two candidates. With more than one and
    // nothing stored, the editor leaves the choice to the user.
    flow.setup("t1").setOutputFields({AclField("Amount", "Numeric", 1, 10, 2), AclField("Fee", "money", 11, 8),
                                      AclField("Vendor", "Character", 19, 30)});
    QDialog* dialog = flow.open("t2");
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    EXPECT_FALSE(frame->saveButton()->isEnabled());  // two numeric fields, none chosen yet
    auto* field = control<QComboBox>(dialog, "statisticsField");
    // The count covers the two fields alone: Vendor is left out as text, and the state with
    // nothing chosen has no row of its own.
    EXPECT_EQ(field->count(), 2);
    EXPECT_EQ(field->itemText(1), "Fee (money)");
    const auto lines = dialog->findChildren<QLabel*>("previewLine");
    ASSERT_EQ(lines.size(), 9);
    // The name after the dot is that of the task being edited, which is Middle in this flow.
    EXPECT_EQ(lines[1]->text(), "Minimum -> vMin.Middle");
    choose(field, "Fee (money)");
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    // A filter of spaces alone is stored as an empty one.
    typeFilter(dialog, "   ");
    shoot(dialog, kAuditEditorsSuite, "statistics");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.inputData, "Fee");
    EXPECT_EQ(task.filter, "");
    EXPECT_TRUE(hasVariable(flow.task("t3"), "vMin"));
}

// With no numeric field there is nothing to compute, so the editor shows its notice, leaves the
// preview out altogether and keeps Save disabled. The test therefore ends with reject.
TEST(StatisticsEditor, WithoutNumericFieldsItExplainsAndCannotSave) {
    EditorFlow flow("Statistics");
    flow.setup("t1").setOutputFields({AclField("Vendor", "Character", 1, 30)});
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    EXPECT_TRUE(control<QWidget>(dialog, "noNumericFields")->isVisible());
    EXPECT_EQ(dialog->findChild<QWidget*>("statisticsPreview"), nullptr);
    EXPECT_FALSE(qobject_cast<EditorFrame*>(dialog)->saveButton()->isEnabled());
    shoot(dialog, kAuditEditorsSuite, "statistics_no_numbers");
    dialog->reject();
}

TEST(BenfordAnalysisEditor, StoresFieldDigitsAndTheOutputTable) {
    EditorFlow flow("Benford Analysis");
    // The stored text is the field and the number of leading digits, so this opens on Amount with
    // three digits.
    flow.setup("t2").inputData = "Amount|3";
    // An output table named like the task itself is how auto-numbering is stored. The box
    // therefore opens checked and the name field stays out of sight.
    flow.setup("t2").outputTableName = "Middle";
    QDialog* dialog = flow.open("t2");
    EXPECT_EQ(control<QComboBox>(dialog, "benfordField")->currentText(), "Amount (Numeric)");
    EXPECT_EQ(control<QComboBox>(dialog, "leadingDigits")->currentText(), "3 digits (100\u2013999)");
    EXPECT_TRUE(control<QLabel>(dialog, "digitNote")->text().contains("100\u2013999"));
    auto* autoNumber = control<QCheckBox>(dialog, "autoNumberOutput");
    EXPECT_TRUE(autoNumber->isChecked());
    EXPECT_FALSE(control<QLineEdit>(dialog, "outputTableName")->isVisible());
    choose(control<QComboBox>(dialog, "leadingDigits"), "2 digits (10\u201399)");
    // The note has to follow the choice at once, from 100–999 to 10–99, without a save.
    EXPECT_TRUE(control<QLabel>(dialog, "digitNote")->text().contains("10\u201399"));
    autoNumber->click();
    auto* name = control<QLineEdit>(dialog, "outputTableName");
    EXPECT_TRUE(name->isVisible());
    // Auto-numbering is now off and no name has been typed, so Save stops with a message. The
    // dialog stays open, and the test goes on in it.
    pressSave(dialog);  // a custom name must be given
    EXPECT_EQ(qobject_cast<EditorFrame*>(dialog)->currentMessage(), "Enter an output table name, or turn auto-numbering on.");
    // The outer spaces are there to be trimmed: the stored name is "Benford_Amount".
    typeOver(name, " Benford_Amount ");
    shoot(dialog, kAuditEditorsSuite, "benford");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.inputData, "Amount|2");
    EXPECT_EQ(task.outputTableName, "Benford_Amount");
    EXPECT_EQ(task.filter, "");
    // The output table has a name of its own, so changing it leaves the task name alone.
    EXPECT_EQ(task.name, "Middle");

    // Opened again: the custom name shows with auto-numbering off; turning it on stores the task name.
    QDialog* again = flow.open("t2");
    auto* switchAgain = control<QCheckBox>(again, "autoNumberOutput");
    EXPECT_FALSE(switchAgain->isChecked());
    EXPECT_EQ(control<QLineEdit>(again, "outputTableName")->text(), "Benford_Amount");
    // With auto-numbering on again, the custom name is given up on save and the task name takes
    // its place.
    switchAgain->click();
    pressSave(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").outputTableName, "Middle");
}

// The stored text has three parts: row fields, one column field, and the values, each with its
// method. The same field may appear several times among the values.
TEST(CrosstabEditor, RowsColumnAndValuesWithMethodsAreStored) {
    EditorFlow flow("Crosstab");
    flow.setup("t1").setOutputFields({AclField("Region", "Character", 1, 10), AclField("Year", "Numeric", 11, 4),
                                      AclField("Amount", "Numeric", 15, 10, 2), AclField("Vendor", "Character", 25, 30)});
    // Two column fields are stored but the editor takes one. Year is kept, Gone is dropped, and
    // the save writes "Year" alone.
    flow.setup("t2").inputData = "Region|Year,Gone|";
    QDialog* dialog = flow.open("t2");
    EXPECT_EQ(rowTexts(control<QListWidget>(dialog, "columnChosen")), (QStringList{"Year (Numeric)"}));
    auto* values = control<QListWidget>(dialog, "valueAvailable");
    // Region and Year are taken as row and column and so are not offered. Text fields are, since
    // they can be concatenated.
    EXPECT_EQ(rowTexts(values), (QStringList{"Amount (Numeric)", "Vendor (Character)"}));
    clickRowButton(values, 0, "addField");
    auto* chosen = control<QListWidget>(dialog, "valueChosen");
    ASSERT_SOON(chosen->count() == 1 && chosen->item(0)->text() == "Amount (Numeric)");
    clickRowButton(values, 0, "addField");  // the same field again, for a second method
    ASSERT_SOON(chosen->count() == 2);
    clickRowButton(values, 1, "addField");  // text: concatenated by default
    ASSERT_SOON(chosen->count() == 3);
    // The boxes follow the order of the chosen rows: Amount, Amount, Vendor.
    auto methods = dialog->findChildren<QComboBox*>("valueMethod");
    ASSERT_EQ(methods.size(), 3);
    EXPECT_EQ(methods[2]->currentText(), "Concat");
    choose(methods[1], "Average");
    // The boxes are looked up again after the choice, since the earlier pointers may no longer be
    // those of the rows on show.
    ASSERT_SOON(dialog->findChildren<QComboBox*>("valueMethod").size() == 3 &&
                dialog->findChildren<QComboBox*>("valueMethod")[1]->currentText() == "Average");
    auto* separator = control<QLineEdit>(dialog, "valueSeparator");
    EXPECT_EQ(separator->text(), ",");
    typeOver(separator, "; ");
    shoot(dialog, kAuditEditorsSuite, "crosstab");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // A semicolon also parts one value from the next, so the separator "; " is percent-encoded as
    // %3B%20. Written raw, it could not be told from the end of the value.
    EXPECT_EQ(flow.task("t2").inputData, "Region|Year|Amount:sum;Amount:avg;Vendor:concat:%3B%20");
    EXPECT_FALSE(flow.task("t2").getOutputFields().empty());
}

TEST(CrosstabEditor, AnEmptiedSeparatorStaysEmptyAndAclModeWritesNamesOnly) {
    EditorFlow flow("Crosstab");
    // %2C is an encoded comma, so the separator field opens with "," in it.
    flow.setup("t2").inputData = "Vendor|Posted|Amount:avg;Vendor:concat:%2C";
    QDialog* dialog = flow.open("t2");
    auto* separator = control<QLineEdit>(dialog, "valueSeparator");
    separator->setFocus();
    separator->selectAll();
    QTest::keyClick(separator, Qt::Key_Delete);
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The colon after concat stays even with nothing behind it. It marks a separator emptied on
    // purpose, and the dialog opened next shows it empty and not as the default comma.
    EXPECT_EQ(flow.task("t2").inputData, "Vendor|Posted|Amount:avg;Vendor:concat:");
    QDialog* again = flow.open("t2");
    EXPECT_EQ(control<QLineEdit>(again, "valueSeparator")->text(), "");
    again->reject();
    ASSERT_SOON(!again->isVisible());

    QDialog* acl = flow.open("t2", AppMode::ACL_Analytics);
    // The flow's three fields are all in use: Vendor as row, Posted as column, Amount as value.
    // With nothing left to offer, the list shows one row of text in place of fields.
    EXPECT_EQ(rowTexts(control<QListWidget>(acl, "valueAvailable")), QStringList{"No fields available"});
    shoot(acl, kAuditEditorsSuite, "crosstab_acl");
    pressSave(acl);
    ASSERT_SOON(!acl->isVisible());
    // Saving in this mode writes the value names without methods or separators, so avg and concat
    // are gone from the stored text.
    EXPECT_EQ(flow.task("t2").inputData, "Vendor|Posted|Amount,Vendor");
}

// The first part names the method and the rest are its parameters; for random rows these are the
// row count and the seed. A failed check shows its message and leaves the dialog open for the next
// attempt.
TEST(SampleEditor, ChecksEachMethodsParametersBeforeSaving) {
    EditorFlow flow("Sample");
    flow.setup("t2").inputData = "Random Rows|100|";
    QDialog* dialog = flow.open("t2");
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    // Typing "{{" opens the variable picker, so the placeholder texts are set as a paste would.
    control<QLineEdit>(dialog, "rowCount")->setText("x{{");
    pressSave(dialog);
    EXPECT_EQ(frame->currentMessage(), "Enter a positive row count (integer or {{variable}}).");
    // A variable in double braces is accepted in place of a number, and the spaces around it are
    // trimmed.
    control<QLineEdit>(dialog, "rowCount")->setText(" {{vCount}} ");
    typeOver(control<QLineEdit>(dialog, "randomSeed"), "1.5");
    pressSave(dialog);
    EXPECT_EQ(frame->currentMessage(), "Seed must be empty, an integer, or {{variable}}.");
    // The seed may be negative, unlike the row count, but it has to be a whole number: 1.5 was
    // refused just above.
    typeOver(control<QLineEdit>(dialog, "randomSeed"), "-7");
    shoot(dialog, kAuditEditorsSuite, "sample_random");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Random Rows|{{vCount}}|-7");

    dialog = flow.open("t2");
    // The buttons are used by position: 0 is random rows, 1 systematic and 2 monetary unit.
    auto modes = dialog->findChildren<QPushButton*>("sampleMode");
    ASSERT_EQ(modes.size(), 3);
    QTest::mouseClick(modes[2], Qt::LeftButton);  // monetary unit
    // The parameter fields of a method appear after the switch to it, so each switch waits for one
    // of them before going on.
    ASSERT_SOON(dialog->findChild<QComboBox*>("amountField") != nullptr);
    // Amount is the one numeric field of this flow and is chosen without the user's help.
    EXPECT_EQ(control<QComboBox>(dialog, "amountField")->currentText(), "Amount (Numeric)");
    typeOver(control<QLineEdit>(dialog, "sampleSize"), "25");
    shoot(dialog, kAuditEditorsSuite, "sample_monetary_unit");
    QTest::mouseClick(modes[1], Qt::LeftButton);  // systematic
    ASSERT_SOON(dialog->findChild<QLineEdit*>("interval") != nullptr);
    // Zero is a whole number but not a positive one, so the interval is refused and nothing is
    // stored for this method.
    typeOver(control<QLineEdit>(dialog, "interval"), "0");
    pressSave(dialog);
    EXPECT_EQ(qobject_cast<EditorFrame*>(dialog)->currentMessage(), "Interval must be a positive integer or {{variable}}.");
    QTest::mouseClick(modes[2], Qt::LeftButton);  // back: the typed size is still there
    ASSERT_SOON(dialog->findChild<QLineEdit*>("sampleSize") != nullptr);
    EXPECT_EQ(control<QLineEdit>(dialog, "sampleSize")->text(), "25");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The last part is empty: the -7 saved earlier for random rows does not carry over to this
    // method.
    EXPECT_EQ(flow.task("t2").inputData, "Monetary Unit Sample|Amount|25|");
}

// A stored method that this mode does not offer is replaced by random rows with its default count
// of 100. The old size of 5 is not reused, and saving makes the change permanent.
TEST(SampleEditor, AclModeOffersNoMonetaryUnitSampling) {
    EditorFlow flow("Sample");
    flow.setup("t2").inputData = "Monetary Unit Sample|Amount|5|";
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    EXPECT_EQ(dialog->findChildren<QPushButton*>("sampleMode").size(), 2);
    EXPECT_EQ(control<QLineEdit>(dialog, "rowCount")->text(), "100");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Random Rows|100|");
}

TEST(RunningTotalsEditor, TotalsBreaksAndSortOrderAreStoredAndTheOutputFieldsFollow) {
    EditorFlow flow("Running Totals");
    QDialog* dialog = flow.open("t2");
    auto* totals = control<QListWidget>(dialog, "totalAvailable");
    EXPECT_EQ(rowTexts(totals), (QStringList{"Amount (Numeric)"}));
    clickRowButton(totals, 0, "addField");
    // Once chosen, a total also shows its decimals, which the available list leaves out.
    ASSERT_SOON(control<QListWidget>(dialog, "totalChosen")->item(0)->text() == "Amount (Numeric | 2 decimals)");
    // A break field goes into the sort order by itself, which is why the sort list fills up
    // without a click of its own.
    clickRowButton(control<QListWidget>(dialog, "breakAvailable"), 1, "addField");  // Vendor
    auto* sort = control<QListWidget>(dialog, "sortChosen");
    ASSERT_SOON(sort->count() == 1 && sort->item(0)->text() == "Vendor");
    // A break row is locked in the sort order.
    EXPECT_NE(sort->itemWidget(sort->item(0))->findChild<QLabel*>("breakLock"), nullptr);
    EXPECT_EQ(sort->itemWidget(sort->item(0))->findChild<QToolButton*>("removeField"), nullptr);
    // Row 1 is Posted because Vendor, already in the sort order, is no longer offered: Amount and
    // Posted remain.
    clickRowButton(control<QListWidget>(dialog, "sortAvailable"), 1, "addField");  // Posted
    ASSERT_SOON(sort->count() == 2);
    // A new sort field starts ascending, so one click gives DESC. Vendor is left untouched and is
    // stored as asc.
    clickRowButton(sort, 1, "sortDirection");
    ASSERT_SOON(sort->itemWidget(sort->item(1))->findChild<QToolButton*>("sortDirection")->text() == "DESC");
    shoot(dialog, kAuditEditorsSuite, "running_totals");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    // Four named parts: the totals, the breaks, the presort flag and the sort order, with the
    // break field leading the sort.
    EXPECT_EQ(task.inputData, "fields:Amount;break:Vendor;presort:1;sort:Vendor:asc,Posted:desc");
    const auto out = task.getOutputFields();
    ASSERT_FALSE(out.empty());
    // The running total is added behind the other output fields, so it is read from the end.
    EXPECT_EQ(out.back().name, "RunningTotal_Amount");

    // Presort off: the sort order stays in the editor but is not written.
    dialog = flow.open("t2");
    control<QCheckBox>(dialog, "presort")->click();
    EXPECT_FALSE(control<QListWidget>(dialog, "sortChosen")->isVisible());
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The sort part is left out as a whole, not written empty, when presort is off.
    EXPECT_EQ(flow.task("t2").inputData, "fields:Amount;break:Vendor;presort:0");
}

// A stored configuration opens in the settings panel as it was and, saved untouched, is stored
// again as it stood, so an existing flow runs the same; the panel reports only the user's changes.
TEST(RunningTotalsEditor, AStoredConfigurationComesBackUnchanged) {
    // Each row gives the stored text and what should follow from it. The cases cover a descending
    // break, no breaks, no totals, and a total whose field has gone from the input. Where a list
    // is empty, the expected row is the text it shows instead.
    const struct {
        std::string stored;
        QStringList totals;
        QStringList sort;
        std::vector<std::string> added;  // the running-total output fields
    } cases[] = {
        {"fields:Amount;break:Vendor;presort:1;sort:Vendor:desc,Posted:asc",
         {"Amount (Numeric | 2 decimals)"}, {"Vendor", "Posted"}, {"RunningTotal_Amount"}},
        {"fields:Amount;break:;presort:0", {"Amount (Numeric | 2 decimals)"}, {}, {"RunningTotal_Amount"}},
        {"fields:;break:;presort:1", {"No fields selected"}, {}, {}},
        // A field no longer in the input stays configured; only fields it has are totalled.
        {"fields:Amount,Ghost;break:Vendor,Posted;presort:1;sort:Vendor:asc,Posted:desc,Amount:asc",
         {"Amount (Numeric | 2 decimals)", "Ghost (Unknown)"}, {"Vendor", "Posted", "Amount"},
         {"RunningTotal_Amount"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EditorFlow flow("Running Totals");
        flow.setup("t2").inputData = c.stored;
        QDialog* dialog = flow.open("t2");
        auto* panel = dialog->findChild<RunningTotalsPanel*>();
        ASSERT_NE(panel, nullptr);
        // Counts what the panel emits from here on, with the dialog already open. Anything it
        // reports before Save would be a change the user never made.
        QSignalSpy changed(panel, &RunningTotalsPanel::changed);
        EXPECT_EQ(rowTexts(control<QListWidget>(dialog, "totalChosen")), c.totals);
        // A case without sort rows skips this check, since what the sort list then shows is not
        // part of the case.
        if (!c.sort.isEmpty()) {
            EXPECT_EQ(rowTexts(control<QListWidget>(dialog, "sortChosen")), c.sort);
        }
        pressSave(dialog);
        ASSERT_SOON(!dialog->isVisible());
        EXPECT_EQ(changed.count(), 0);
        const AnalyticsTask& task = flow.task("t2");
        EXPECT_EQ(task.inputData, c.stored);
        std::vector<std::string> added;
        // rfind with position 0 can match only at the start, so this picks the names that begin
        // with the prefix.
        for (const AclField& field : task.getOutputFields())
            if (field.name.rfind("RunningTotal_", 0) == 0) added.push_back(field.name);
        // For the case with Ghost just RunningTotal_Amount is expected, although both names stay
        // in the stored text.
        EXPECT_EQ(added, c.added);
    }
    // A change is reported with the whole new configuration.
    EditorFlow flow("Running Totals");
    flow.setup("t2").inputData = "fields:Amount;break:Vendor;presort:1;sort:Vendor:desc";
    QDialog* dialog = flow.open("t2");
    auto* panel = dialog->findChild<RunningTotalsPanel*>();
    QSignalSpy changed(panel, &RunningTotalsPanel::changed);
    // One click gives one signal, and its argument is the full text to store, here without the
    // sort part.
    control<QCheckBox>(dialog, "presort")->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "fields:Amount;break:Vendor;presort:0");
    // The panel has kept the sort order while presort was off, so Vendor comes back as desc and
    // not in the ascending default.
    control<QCheckBox>(dialog, "presort")->click();
    EXPECT_EQ(changed.last().at(0).toString(), "fields:Amount;break:Vendor;presort:1;sort:Vendor:desc");
    dialog->close();
}

// The stored text is the fields, whether the number of errors is limited, and the limit. UHUGEINT
// and TINYINT both count as numeric here.
TEST(SequenceEditor, DropsNonNumericFieldsAndStoresTheLimit) {
    EditorFlow flow("Sequence");
    flow.setup("t1").setOutputFields({AclField("No", "TINYINT", 1, 4), AclField("Check", "UHUGEINT", 5, 18),
                                      AclField("Vendor", "Character", 23, 30)});
    // Two parts need mending on open: Vendor is text and is removed with a notice, and "abc" is no
    // number, so the limit falls back to 100.
    flow.setup("t2").inputData = "Vendor,No|true|abc";
    QDialog* dialog = flow.open("t2");
    auto* notice = control<QWidget>(dialog, "removedFieldsNotice");
    EXPECT_TRUE(notice->findChild<QLabel*>("warningText")->text().startsWith("Removed 1 non-numeric field(s)"));
    auto* available = control<QListWidget>(dialog, "sequenceAvailable");
    // No is already chosen and so is not offered again.
    EXPECT_EQ(rowTexts(available), (QStringList{"Check (UHUGEINT)"}));
    EXPECT_EQ(control<QLineEdit>(dialog, "errorLimit")->text(), "100");
    clickRowButton(available, 0, "addField");
    ASSERT_SOON(control<QListWidget>(dialog, "sequenceChosen")->count() == 2);
    // The target is a gap between rows, counted before the entry is taken out. In a list of two, 2
    // is the end, so No, Check becomes Check, No.
    qobject_cast<ChosenFieldList*>(control<QListWidget>(dialog, "sequenceChosen"))->moveEntry(0, 2);
    ASSERT_SOON(control<QListWidget>(dialog, "sequenceChosen")->item(0)->text() == "Check (UHUGEINT)");
    typeOver(control<QLineEdit>(dialog, "errorLimit"), "25");
    shoot(dialog, kAuditEditorsSuite, "sequence");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Check,No|true|25");

    dialog = flow.open("t2");
    // Switching the limit off disables its field. The save then writes false and no number, so the
    // 25 is not kept.
    control<QCheckBox>(dialog, "limitErrors")->click();
    EXPECT_FALSE(control<QLineEdit>(dialog, "errorLimit")->isEnabled());
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Check,No|false");
}

// The form View Tables hosts starts empty whatever it is given and reports what Save would write.
TEST(SequenceEditor, TheViewTablesFormStartsEmpty) {
    // The stored text names a field the form could take and switches the limit off, so keeping any
    // of it would show in the captured text.
    SequenceEditor form("No|false", {AclField("No", "TINYINT", 1, 4)}, false);
    // The captured text has no field, the limit on and 100 as its number. The lookup with at
    // throws if the key is absent.
    EXPECT_EQ(form.captureForViewTables().at("fieldConfig"), "|true|100");
    // The stored field is passed over without the notice used for non-numeric fields, since
    // nothing was removed for its type.
    EXPECT_EQ(form.findChild<QWidget*>("removedFieldsNotice"), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui::testing
