/*
 * Opens the Summarize, Duplicates, Count and Total dialogs, works their widgets by object name and
 * compares the stored task with exact text. A test builds an EditorFlow for one kind of task, may
 * change t1 (the source of the fields) and t2 (the task being edited), and then opens the dialog
 * on t2. After Save it waits until the dialog is hidden before it reads t2 again, and some tests
 * read t3 to see what reaches the task below. The last test runs through ten kinds of editor to
 * check Cancel and Delete.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "editor_test_controls.h"
#include "editor_test_flow.h"
#include "ui/editors/duplicates_rules_list.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui::testing {
namespace {

// Passed to shoot together with a name for each picture. The audit editor tests pass the same
// value, so the names have to differ across both sets of tests.
const QString kAggregateEditorsSuite = "editors";
using Names = std::vector<std::string>;

// Keeps the order of the output fields, so a test can compare a leading run of names and not just
// look for one.
Names outputNames(const AnalyticsTask& task) {
    Names names;
    for (const auto& field : task.getOutputFields()) names.push_back(field.name);
    return names;
}

// Replaces the fields t1 hands down, and has to run before open so that the lists are filled from
// them. Tests that skip it work with the flow's own fields, which show up below as Amount
// (Numeric), Vendor (Character) and Posted (Date).
void fieldsForSource(EditorFlow& flow, std::vector<AclField> fields) { flow.setup("t1").setOutputFields(std::move(fields)); }

// The stored text has four parts split by bars: group fields with their date parts, subtotals,
// other fields and the presort flag. The test fills each part through its own control.
TEST(SummarizeEditor, EveryControlReachesTheStoredTextAndTheOutputFieldsFollow) {
    EditorFlow flow("Summarize");
    fieldsForSource(flow, {AclField("Amount", "Numeric", 1, 10, 2), AclField("Region", "Character", 11, 20),
                           AclField("Stamp", "TIMESTAMP", 31, 20), AclField("Fee", "PRINT", 51, 8)});
    // Starts t3 as completed so that the fall back to notProcessed after the save can be seen.
    // Without this the status check at the end could pass with no change at all.
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(control<QWidget>(dialog, "noGroupWarning")->isVisible());
    auto* groupAvailable = control<QListWidget>(dialog, "groupAvailable");
    auto* groupChosen = control<QListWidget>(dialog, "groupChosen");
    // A date-time field can be grouped twice, by two date parts.
    clickRowButton(groupAvailable, 2, "addField");
    ASSERT_SOON(groupChosen->count() == 1 && groupChosen->item(0)->text() == "Stamp (Datetime)");
    // The group list keeps its four rows after a choice, so row 2 is still Stamp for the second
    // click. The label reads Datetime for a TIMESTAMP field, while PRINT is shown as it stands.
    EXPECT_EQ(rowTexts(groupAvailable), (QStringList{"Amount (Numeric)", "Region (Character)", "Stamp (Datetime)",
                                                     "Fee (PRINT)"}));
    clickRowButton(groupAvailable, 2, "addField");
    ASSERT_SOON(groupChosen->count() == 2);
    // The boxes are told apart by position: the first belongs to the first Stamp row, which is why
    // year comes before month in the stored text.
    auto parts = dialog->findChildren<QComboBox*>("datePart");
    ASSERT_EQ(parts.size(), 2);
    parts[0]->setCurrentIndex(parts[0]->findText("Year"));
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test emits it by
    // hand. Without it the box would show Year but the editor would not be told.
    emit parts[0]->activated(parts[0]->currentIndex());
    parts[1]->setCurrentIndex(parts[1]->findText("Month"));
    emit parts[1]->activated(parts[1]->currentIndex());
    // PRINT counts as a number for the subtotals.
    auto* subtotalAvailable = control<QListWidget>(dialog, "subtotalAvailable");
    EXPECT_EQ(rowTexts(subtotalAvailable), (QStringList{"Amount (Numeric)", "Fee (PRINT)"}));
    // Row numbers count within this filtered list, so 1 is Fee. Fee goes in before Amount to give
    // the later move an order to reverse: Fee, Amount becomes Amount, Fee.
    clickRowButton(subtotalAvailable, 1, "addField");
    ASSERT_SOON(control<QListWidget>(dialog, "subtotalChosen")->item(0)->text() == "Fee (PRINT)");
    clickRowButton(subtotalAvailable, 0, "addField");
    ASSERT_SOON(control<QListWidget>(dialog, "subtotalChosen")->count() == 2);
    clickRowButton(control<QListWidget>(dialog, "otherAvailable"), 0, "addField");  // Region
    ASSERT_SOON(control<QListWidget>(dialog, "otherChosen")->item(0)->text() == "Region (Character)");
    // Dragging the second subtotal to the top.
    qobject_cast<ChosenFieldList*>(control<QListWidget>(dialog, "subtotalChosen"))->moveEntry(1, 0);
    ASSERT_SOON(control<QListWidget>(dialog, "subtotalChosen")->item(0)->text() == "Amount (Numeric)");
    // Presort starts switched on, so this one click turns it off and the stored text ends in 0.
    control<QCheckBox>(dialog, "presort")->click();
    EXPECT_FALSE(control<QWidget>(dialog, "noGroupWarning")->isVisible());
    shoot(dialog, kAggregateEditorsSuite, "summarize");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    // Read by part: two groups from the same field, the subtotals in their order after the move,
    // Region as the other field, and 0 for presort.
    EXPECT_EQ(task.inputData, "Stamp:year,Stamp:month|Amount,Fee|Region|0");
    const Names out = outputNames(task);
    // Guards the iterator arithmetic on the next line, which would run past the end of a shorter
    // list. Further output fields may follow the five, and their names are left open.
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(Names(out.begin(), out.begin() + 5), (Names{"Stamp_Year", "Stamp_Month", "Amount", "Fee", "Region"}));
    // The save passes the new output fields on, so t3 takes in as many fields as t2 now gives out.
    EXPECT_EQ(flow.task("t3").getPrimaryInputFields().size(), task.getOutputFields().size());
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);
    // One save counts as one step, however many controls were touched before it. A cancelled
    // dialog adds none, as the delete test checks.
    EXPECT_EQ(flow.steps, 1);
}

// Vendor is a text field, so it gets no date part box, yet its quarter token has to survive a
// save. Of the empty tokens, the one among the groups is dropped and the one after Amount stays:
// "Vendor:quarter,,Gone|Amount,,|" becomes "Vendor:quarter,Gone|Amount,,||1".
TEST(SummarizeEditor, StoredTokensTheEditorHasNoControlForAreWrittenBack) {
    EditorFlow flow("Summarize");
    flow.setup("t2").inputData = "Vendor:quarter,,Gone|Amount,,|";
    QDialog* dialog = flow.open("t2");
    auto* chosen = control<QListWidget>(dialog, "groupChosen");
    // Gone is not among the source fields, so its row has a name and an empty type. It is kept in
    // the list and so is not lost on save.
    EXPECT_EQ(rowTexts(chosen), (QStringList{"Vendor (Character)", "Gone ()"}));
    EXPECT_TRUE(dialog->findChildren<QComboBox*>("datePart").isEmpty());
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The stored text had no presort part. The save adds it as 1, the state the editor starts in.
    EXPECT_EQ(flow.task("t2").inputData, "Vendor:quarter,Gone|Amount,,||1");
}

// The plain form is "keys|references". Opening it turns each key into an exact rule, and saving
// writes the longer form: keys, references, the DR mark and the rules as JSON.
TEST(DuplicatesEditor, APlainConfigurationSavedUnchangedBecomesTheRulesForm) {
    EditorFlow flow("Duplicates");
    fieldsForSource(flow, {AclField("a", "Character", 1, 10), AclField("b", "Numeric", 11, 10),
                           AclField("c", "Character", 21, 10)});
    flow.setup("t2").inputData = "a,b|c";
    QDialog* dialog = flow.open("t2");
    auto* rules = dialog->findChild<DuplicatesRulesList*>();
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->count(), 2);
    EXPECT_EQ(rules->compareBox(0)->currentText(), "Exact Match");
    EXPECT_EQ(rowTexts(control<QListWidget>(dialog, "referenceChosen")), (QStringList{"c (Character)"}));
    EXPECT_FALSE(control<QCheckBox>(dialog, "includeFieldMatchScores")->isChecked());
    EXPECT_FALSE(control<QWidget>(dialog, "noRulesWarning")->isVisible());
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The rule fields are written twice, as the plain list in front and inside the JSON, and both
    // have to agree in names and order.
    EXPECT_EQ(flow.task("t2").inputData,
              R"(a,b|c|DR|{"rules":[{"field":"a","compareType":"exact"},{"field":"b","compareType":"exact"}],"includeFieldMatchScores":false})");
}

TEST(DuplicatesEditor, RulesFuzzyOptionsAndReferencesReachTheStoredText) {
    EditorFlow flow("Duplicates");
    fieldsForSource(flow, {AclField("Vendor", "Character", 1, 30), AclField("Amount", "TINYINT", 31, 4),
                           AclField("Posted", "Date", 35, 10), AclField("InvoiceNo", "Character", 45, 10)});
    QDialog* dialog = flow.open("t2");
    EXPECT_TRUE(control<QWidget>(dialog, "noRulesWarning")->isVisible());
    auto* available = control<QListWidget>(dialog, "ruleAvailable");
    auto* rules = dialog->findChild<DuplicatesRulesList*>();
    // Amount is added first so that it becomes rule 0 and Vendor rule 1. The row indexes used on
    // the rules below depend on this order.
    clickRowButton(available, 1, "addField");  // Amount
    ASSERT_SOON(rules->rules().size() == 1u);
    clickRowButton(available, 0, "addField");  // Vendor
    ASSERT_SOON(rules->rules().size() == 2u);
    // Vendor becomes a fuzzy rule with the default options.
    rules->compareBox(1)->setCurrentIndex(2);
    // In the compare box index 0 is the exact match, 1 is no match and 2 is fuzzy. The signal is
    // again emitted by hand, and the options panel for the rule appears only after it.
    emit rules->compareBox(1)->activated(2);
    ASSERT_SOON(rules->optionsPanel(1) != nullptr);
    FuzzyOptionsPanel* panel = rules->optionsPanel(1);
    EXPECT_EQ(panel->methodBox()->currentText(), "Name / short text (Jaro\u2013Winkler) (most commonly used)");
    EXPECT_EQ(panel->methodBox()->count(), 3);  // a text field: the three string methods
    EXPECT_EQ(panel->minMatchField()->text(), "90");
    QLineEdit* minMatch = panel->minMatchField();
    minMatch->setFocus();
    minMatch->selectAll();
    QTest::keyClicks(minMatch, "150");
    // Keys arrive one at a time: 1 and 15 are within range and stay, then 150 passes the top of
    // the range and is replaced by 100.
    EXPECT_EQ(minMatch->text(), "100");  // clamped while typing
    minMatch->selectAll();
    QTest::keyClicks(minMatch, "85");
    QTest::keyClick(minMatch, Qt::Key_Home);
    QTest::keyClicks(minMatch, "0");
    // The text and the number part ways here: the box keeps the leading zero, while the rule holds
    // 85.
    EXPECT_EQ(minMatch->text(), "085");  // reads as 85: left as typed
    EXPECT_EQ(rules->rules()[1].fuzzy->minMatchPercent, 85);
    // Switched on for Vendor alone. The stored text then has true for Vendor and false for Amount,
    // which shows that each rule carries its own options.
    control<QCheckBox>(panel, "ignoreCompanySuffixes")->click();
    // Amount (TINYINT) is numeric: it can match within a tolerance.
    rules->compareBox(0)->setCurrentIndex(2);
    emit rules->compareBox(0)->activated(2);
    ASSERT_SOON(rules->optionsPanel(0) != nullptr);
    QComboBox* method = rules->optionsPanel(0)->methodBox();
    // Two more methods than a text field gets.
    EXPECT_EQ(method->count(), 5);
    method->setCurrentIndex(method->findText("Within percent variance"));
    emit method->activated(method->currentIndex());
    // The panel is asked for again after the method has changed, so the test does not rely on the
    // earlier panel still being there.
    QLineEdit* variance = rules->optionsPanel(0)->withinPercentField();
    EXPECT_TRUE(variance->isVisibleTo(dialog));
    variance->setFocus();
    variance->selectAll();
    QTest::keyClicks(variance, "-2.50x");  // "-" and letters are refused
    // The trailing zero stays while the user types. Return then settles the text to 2.5, the same
    // form the number has in the stored JSON.
    EXPECT_EQ(variance->text(), "2.50");
    QTest::keyClick(variance, Qt::Key_Return);
    EXPECT_EQ(variance->text(), "2.5");
    // Reference fields: the available list offers what no rule takes.
    auto* referenceAvailable = control<QListWidget>(dialog, "referenceAvailable");
    EXPECT_EQ(rowTexts(referenceAvailable), (QStringList{"Posted (Date)", "InvoiceNo (Character)"}));
    clickRowButton(referenceAvailable, 1, "addField");
    ASSERT_SOON(control<QListWidget>(dialog, "referenceChosen")->item(0)->text() == "InvoiceNo (Character)");
    control<QCheckBox>(dialog, "includeFieldMatchScores")->click();
    // The rules box shows the list whole up to its height, then scrolls.
    shoot(dialog, kAggregateEditorsSuite, "duplicates");
    // Turns Amount, Vendor into Vendor, Amount. Options have to move with their rule: 85 percent
    // stays with Vendor and the 2.5 percent variance with Amount.
    rules->moveRule(1, 0);
    ASSERT_SOON(rules->rules()[0].field == "Vendor");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    // A fuzzy rule is written with its full set of options, used or not. Amount still carries
    // minMatchPercent 90, although it is compared by percent variance.
    EXPECT_EQ(task.inputData,
              R"(Vendor,Amount|InvoiceNo|DR|{"rules":[{"field":"Vendor","compareType":"fuzzy","fuzzy":{"method":"jaro_winkler","minMatchPercent":85,"withinAbs":1.0,"withinPercent":1.0,"withinDays":1,"ignoreCase":true,"trimSpaces":true,"ignoreRepeatedSpaces":true,"ignorePunctuation":true,"ignoreCompanySuffixes":true}},{"field":"Amount","compareType":"fuzzy","fuzzy":{"method":"numeric_pct","minMatchPercent":90,"withinAbs":1.0,"withinPercent":2.5,"withinDays":1,"ignoreCase":true,"trimSpaces":true,"ignoreRepeatedSpaces":true,"ignorePunctuation":true,"ignoreCompanySuffixes":false}}],"includeFieldMatchScores":true})");
    // The score columns reach the output fields.
    const Names out = outputNames(task);
    EXPECT_NE(std::find(out.begin(), out.end(), "Vendor_Score"), out.end());
}

// A rule made fuzzy starts with the default options on every field, a date field too: Jaro-Winkler,
// with the date method offered beside the string methods.
TEST(DuplicatesEditor, ARuleMadeFuzzyOnADateFieldStartsWithTheDefaultOptions) {
    EditorFlow flow("Duplicates");
    fieldsForSource(flow, {AclField("Posted", "Date", 1, 10), AclField("Stamp", "TIMESTAMP", 11, 20)});
    // The plain form gives two exact rules, one on a Date and one on a TIMESTAMP field, so both
    // date types go through the same change.
    flow.setup("t2").inputData = "Posted,Stamp|";
    QDialog* dialog = flow.open("t2");
    auto* rules = dialog->findChild<DuplicatesRulesList*>();
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->count(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        rules->compareBox(row)->setCurrentIndex(2);
        emit rules->compareBox(row)->activated(2);
        ASSERT_SOON(rules->optionsPanel(row) != nullptr);
        QComboBox* method = rules->optionsPanel(row)->methodBox();
        EXPECT_EQ(method->currentText(), "Name / short text (Jaro\u2013Winkler) (most commonly used)");
        // The three string methods of a text field plus the date method looked up on the next
        // line.
        EXPECT_EQ(method->count(), 4);
        EXPECT_NE(method->findData(QStringLiteral("date_within_days")), -1);
        // Stops the test if the rule has no fuzzy options, because the next line dereferences the
        // optional.
        ASSERT_TRUE(rules->rules()[static_cast<size_t>(row)].fuzzy.has_value());
        EXPECT_EQ(*rules->rules()[static_cast<size_t>(row)].fuzzy, DuplicateFuzzyOptions::defaults());
    }
}

// A single no match rule leaves nothing that has to agree between records. The editor warns of
// this but does not block Save, not even once the last rule is gone.
TEST(DuplicatesEditor, NoMatchOnlyWarnsAndRemovingTheLastRuleWarnsOfNoRules) {
    EditorFlow flow("Duplicates");
    flow.setup("t2").inputData = "Vendor|";
    QDialog* dialog = flow.open("t2");
    auto* rules = dialog->findChild<DuplicatesRulesList*>();
    rules->compareBox(0)->setCurrentIndex(1);
    emit rules->compareBox(0)->activated(1);
    ASSERT_SOON(control<QWidget>(dialog, "noMatchOnlyWarning")->isVisible());
    shoot(dialog, kAggregateEditorsSuite, "duplicates_no_match_only");
    QWidget* row = rules->itemWidget(rules->item(0));
    QTest::mouseClick(row->findChild<QToolButton*>("removeRule"), Qt::LeftButton);
    ASSERT_SOON(rules->rules().empty());
    EXPECT_TRUE(control<QWidget>(dialog, "noRulesWarning")->isVisible());
    // The two warnings exclude each other here: with no rules left, the no match warning gives way
    // to the one for an empty list.
    EXPECT_FALSE(control<QWidget>(dialog, "noMatchOnlyWarning")->isVisible());
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // With no rules and no references the first two parts are empty, so the text begins with two
    // bars before DR.
    EXPECT_EQ(flow.task("t2").inputData, R"(||DR|{"rules":[],"includeFieldMatchScores":false})");
}

TEST(DuplicatesEditor, AclModeEditsTwoPlainLists) {
    EditorFlow flow("Duplicates");
    flow.setup("t2").inputData = "Amount,,Gone|";
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    // The empty token between the commas is a row of its own with an empty name and type, shown as
    // " ()". Dropping it would change the stored "Amount,,Gone".
    EXPECT_EQ(rowTexts(control<QListWidget>(dialog, "onChosen")), (QStringList{"Amount (Numeric)", " ()", "Gone ()"}));
    auto* otherAvailable = control<QListWidget>(dialog, "otherAvailable");
    EXPECT_EQ(rowTexts(otherAvailable), (QStringList{"Vendor (Character)", "Posted (Date)"}));
    clickRowButton(otherAvailable, 1, "addField");
    ASSERT_SOON(control<QListWidget>(dialog, "otherChosen")->item(0)->text() == "Posted (Date)");
    shoot(dialog, kAggregateEditorsSuite, "duplicates_acl");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // In this mode the text stays in the plain two-part form, without the DR mark or any JSON.
    EXPECT_EQ(flow.task("t2").inputData, "Amount,,Gone|Posted");
}

TEST(CountEditor, TheRecordLimitSurvivesAnEditedExpression) {
    EditorFlow flow("Count");
    // The filter holds the expression and the record limit in one string. The editor shows the
    // expression alone and has to put the limit back on save.
    flow.setup("t2").filter = "AMOUNT > 5 FIRSTX:010";
    QDialog* dialog = flow.open("t2");
    auto* field = control<FormulaExpressionField>(dialog, "filterExpression");
    EXPECT_EQ(field->text(), "AMOUNT > 5");
    typeFilter(dialog, "  Vendor = 'ACME'  ");
    shoot(dialog, kAggregateEditorsSuite, "count");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    // The limit moves from the end to the front and the typed expression loses its outer spaces.
    // The limit is carried over as text, so 010 keeps its leading zero.
    EXPECT_EQ(task.filter, "FIRSTX:010 Vendor = 'ACME'");
    EXPECT_EQ(task.inputData, "");
    EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());
    // The count reaches the task below as a variable.
    EXPECT_TRUE(hasVariable(flow.task("t3"), "vCount"));
}

TEST(TotalEditor, ChosenNumericFieldsAndTheTrimmedFilterAreStored) {
    EditorFlow flow("Total");
    fieldsForSource(flow, {AclField("Amount", "Numeric", 1, 10, 2), AclField("Vendor", "Character", 11, 30),
                           AclField("Units", "UHUGEINT", 41, 18)});
    flow.setup("t2").inputData = "Gone";
    QDialog* dialog = flow.open("t2");
    auto* available = control<QListWidget>(dialog, "totalAvailable");
    // Vendor is left out as text, while UHUGEINT counts as numeric.
    EXPECT_EQ(rowTexts(available), (QStringList{"Amount (Numeric)", "Units (UHUGEINT)"}));
    auto* chosen = control<QListWidget>(dialog, "totalChosen");
    // A stored field that the source no longer has is still listed, with Unknown as its type, and
    // the user has to remove it by hand.
    EXPECT_EQ(rowTexts(chosen), (QStringList{"Gone (Unknown)"}));
    clickRowButton(available, 1, "addField");
    ASSERT_SOON(chosen->count() == 2);
    // A chosen field stays listed but cannot be added twice.
    EXPECT_EQ(available->itemWidget(available->item(1))->findChild<QToolButton*>("addField"), nullptr);
    clickRowButton(available, 0, "addField");
    ASSERT_SOON(chosen->count() == 3);
    // Row 0 is Gone. The other two keep the order in which they were added, Units before Amount,
    // and are stored that way.
    clickRowButton(chosen, 0, "removeField");
    ASSERT_SOON(chosen->count() == 2);
    typeFilter(dialog, "  Amount > 5 ");
    shoot(dialog, kAggregateEditorsSuite, "total");
    pressSave(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.inputData, "Units,Amount");
    EXPECT_EQ(task.filter, "Amount > 5");
    // The variables are numbered, one for each field chosen, so two fields give vTotal1 and
    // vTotal2.
    EXPECT_TRUE(hasVariable(flow.task("t3"), "vTotal1"));
    EXPECT_TRUE(hasVariable(flow.task("t3"), "vTotal2"));
}

// Every aggregate editor asks once before deleting, and Cancel keeps the task.
TEST(AggregateEditors, DeleteAsksOnceAndCancelKeepsTheTask) {
    for (const std::string kind : {"Summarize", "Duplicates", "Count", "Total", "Statistics", "Benford Analysis",
                                   "Crosstab", "Sample", "Running Totals", "Sequence"}) {
        SCOPED_TRACE(kind);
        // A new flow for each kind, so that the deletion in one round does not reach the next.
        EditorFlow flow(kind);
        QDialog* dialog = flow.open("t2");
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(control<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
        ASSERT_SOON(!dialog->isVisible());
        EXPECT_EQ(flow.steps, 0);
        dialog = flow.open("t2");
        QTest::mouseClick(control<QPushButton>(dialog, "deleteButton"), Qt::LeftButton);
        QMessageBox* question = nullptr;
        // The assignment sits inside the condition so that the box found while waiting is kept for
        // the click that follows.
        ASSERT_SOON((question = findVisible<QMessageBox>("deleteTaskConfirmation")) != nullptr);
        QTest::mouseClick(question->findChild<QPushButton*>("confirmDelete"), Qt::LeftButton);
        // Goes through the model, which gives a pointer that is null once the task is gone.
        // flow.task gives the task itself and suits only a task that exists.
        ASSERT_SOON(flow.model.task("t2") == nullptr);
        ASSERT_SOON(findVisible<EditorFrame>() == nullptr);
        // A second question would show up here, after the editor has closed.
        EXPECT_EQ(findVisible<QMessageBox>("deleteTaskConfirmation"), nullptr);
    }
}

}  // namespace
}  // namespace fernhollow::ui::testing
