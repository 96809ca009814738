/*
 * Drives the task editor dialogs with simulated clicks and typing, then checks what a save writes
 * into the task: its settings string, output fields and status. An EditorFlow holds the tasks:
 * setup() prepares one before open() shows its dialog, and task() reads it back once the dialog
 * has closed. Several tests open the same task a second time to show that the stored string fills
 * the form again. Two of them also run the saved tasks in a batch project and query the tables
 * that come out. ASSERT_SOON waits where a dialog answers later; a plain EXPECT needs the answer
 * at once.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "transform_editor_helpers.h"
#include "ui/editors/sort_fields_panel.h"
#include "ui/formula/define_field_condition_dialog.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui::testing {
namespace {

TEST(ExtractDataEditor, EveryControlReachesTheTaskAndTheFieldsFollow) {
    EditorFlow flow("Extract Data", "Task002");
    // t3 starts out completed so that saving t2 can be seen to put it back to notProcessed.
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(named<QCheckBox>(dialog, "allRecords")->isChecked(), true);
    EXPECT_EQ(named<QLabel>(dialog, "allRecordsSubtitle")->text(), "Every matching record is included.");
    retypePlain(named<QPlainTextEdit>(dialog, "expressionText"), "Amount > 1000");
    toggleSwitch(dialog, "allRecords");
    retypeLine(named<QLineEdit>(dialog, "firstCount"), "25");
    toggleSwitch(dialog, "allFields");
    auto* lists = dialog->findChild<FieldPickLists*>();
    // Posted is added before Amount on purpose: the order of the clicks must survive into
    // inputData and the output fields, not the order of the input.
    ASSERT_TRUE(clickAdd(lists, "Posted"));
    ASSERT_TRUE(clickAdd(lists, "Amount"));
    EXPECT_FALSE(clickAdd(lists, "Posted"));  // chosen fields leave the available box
    EXPECT_EQ(chosenNames(lists), (QStringList{"Posted", "Amount"}));
    toggleSwitch(dialog, "autoNumber");
    EXPECT_EQ(named<QLabel>(dialog, "autoNumberSubtitle")->text(),
              "Output is extracted to the custom filename / table name below.");
    // A blank custom name is refused and nothing is stored.
    saveEditor(dialog);
    EXPECT_EQ(qobject_cast<EditorFrame*>(dialog)->currentMessage(),
              "Enter an output table name, or turn auto-numbering on.");
    EXPECT_TRUE(dialog->isVisible());
    // The blanks around the name are trimmed on save, so " BigOnes " is stored as "BigOnes".
    retypeLine(named<QLineEdit>(dialog, "outputTableName"), " BigOnes ");
    shoot(dialog, kTransformSuite, "extract_data");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());

    const AnalyticsTask& task = flow.task("t2");
    // The record limit shares one string with the expression: "Amount > 1000" and 25 become
    // "Amount > 1000 FIRSTX:25". The reopened form has to split them again into its two fields.
    EXPECT_EQ(task.filter, "Amount > 1000 FIRSTX:25");
    EXPECT_EQ(task.inputData, "Posted,Amount");
    EXPECT_EQ(task.outputTableName, "BigOnes");
    EXPECT_EQ(fieldNames(task.outputFieldList), (std::vector<std::string>{"Posted", "Amount"}));
    // The task below had its fields already: it asks for a review of the new list.
    EXPECT_EQ(flow.task("t3").fieldPropagationStatus, kStatusNeedsAttention);
    // The stored status must equal a fresh calculation, so a save that changes the settings has to
    // refresh it as well.
    EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);
    // Save was pressed twice by now, but the refused attempt adds no step.
    EXPECT_EQ(flow.steps, 1);

    // Reopened, the form reads what was stored.
    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QPlainTextEdit>(again, "expressionText")->toPlainText(), "Amount > 1000");
    EXPECT_EQ(named<QLineEdit>(again, "firstCount")->text(), "25");
    EXPECT_FALSE(named<QCheckBox>(again, "allFields")->isChecked());
    EXPECT_EQ(named<QLineEdit>(again, "outputTableName")->text(), "BigOnes");
    // Back to everything: all fields, all records, auto-numbered.
    toggleSwitch(again, "allRecords");
    toggleSwitch(again, "allFields");
    toggleSwitch(again, "autoNumber");
    EXPECT_EQ(named<QLabel>(again, "autoNumberSubtitle")->text(),
              "Output is named \"Task002\" (ACL EXTRACT TO table).");
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    // With all records on again the FIRSTX part goes and the expression stays as it was.
    EXPECT_EQ(flow.task("t2").filter, "Amount > 1000");
    // An empty list stands for all fields, which is why the output has the three input fields
    // again below.
    EXPECT_EQ(flow.task("t2").inputData, "");
    EXPECT_EQ(flow.task("t2").outputTableName, "Task002");
    EXPECT_EQ(flow.task("t2").outputFieldList.size(), 3u);
}

// The semicolon starts a second statement, so the text is more than one expression. The refusal
// shows in three ways: the dialog stays open, a message appears, and the stored filter is still
// empty.
TEST(ExtractDataEditor, AFilterThatIsNotOneExpressionIsRefusedAtSave) {
    EditorFlow flow("Extract Data");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    retypePlain(named<QPlainTextEdit>(dialog, "expressionText"), "Amount > 1; DELETE FROM Sales");
    saveEditor(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(qobject_cast<EditorFrame*>(dialog)->currentMessage().isEmpty());
    EXPECT_EQ(flow.task("t2").filter, "");
    // The refused save left the dialog open, so the test closes it itself, without storing
    // anything.
    dialog->reject();
}

// The entries on view, each as its field and the direction the drop-down shows (A or D).
QStringList sortEntries(SortFieldsPanel* panel) {
    QStringList shown;
    // findChildren also returns hidden rows, which must not count as entries. isVisibleTo(panel)
    // asks whether a row would show if the panel did, so the answer does not depend on the window
    // being on screen. The list keeps the order in which findChildren meets the rows, and the
    // tests read that as the sort order.
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortEntry"))) {
        if (!row->isVisibleTo(panel)) continue;
        shown << row->findChild<QLabel*>(QStringLiteral("sortEntryField"))->text() + QLatin1Char(' ') +
                     row->findChild<QComboBox*>(QStringLiteral("sortDirection"))->currentText();
    }
    return shown;
}

// Counts visible rows only, with the same filter as sortEntries, so an index means the same entry
// in both. An index past the end gives a null pointer, and the callers use the result straight
// away: wait for the expected sortEntries first.
QWidget* sortEntryRow(SortFieldsPanel* panel, int index) {
    QList<QWidget*> rows;
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortEntry")))
        if (row->isVisibleTo(panel)) rows << row;
    return rows.value(index);
}

// Presses one of the two add buttons of an available field; which is the button's object name,
// "addAscending" or "addDescending". The first row with a matching name is clicked and ends the
// search. Without a match the test is marked as failed but runs on.
void clickSortAdd(SortFieldsPanel* panel, const QString& field, const char* which) {
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortAvailableField")))
        if (row->findChild<QLabel*>(QStringLiteral("sortAvailableName"))->text() == field)
            return QTest::mouseClick(row->findChild<QToolButton*>(QString::fromLatin1(which)), Qt::LeftButton);
    ADD_FAILURE() << "no available field " << field.toStdString();
}

TEST(SortDataEditor, EntriesAreAddedEitherWayChangedRemovedAndStoredInOrder) {
    EditorFlow flow("Sort Data", "Task002");
    // "Gone" is stored without a direction, which the panel reads as ascending, hence "Gone A"
    // below.
    flow.setup("t2").inputData = "Amount DESC,Gone";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    auto* panel = dialog->findChild<SortFieldsPanel*>();
    ASSERT_TRUE(panel);
    // A stored field the input no longer has stays in the order.
    ASSERT_SOON(sortEntries(panel) == (QStringList{"Amount D", "Gone A"}));
    clickSortAdd(panel, "Amount", "addAscending");  // already sorted on, and added again
    clickSortAdd(panel, "Vendor", "addDescending");
    // New entries go to the end, and the second Amount does not replace the first. A sort order is
    // therefore a list in which a field may appear more than once.
    ASSERT_SOON(sortEntries(panel) == (QStringList{"Amount D", "Gone A", "Amount A", "Vendor D"}));
    auto* direction = sortEntryRow(panel, 0)->findChild<QComboBox*>(QStringLiteral("sortDirection"));
    direction->setFocus();
    // Up picks the item before the current one, so this relies on ascending standing before
    // descending in the drop-down.
    QTest::keyClick(direction, Qt::Key_Up);  // the first Amount ascending
    ASSERT_SOON(sortEntries(panel) == (QStringList{"Amount A", "Gone A", "Amount A", "Vendor D"}));
    shoot(dialog, kTransformSuite, "sort_data");
    // Row 1 is "Gone", between the two Amount entries; removing it must leave both of them alone.
    QTest::mouseClick(sortEntryRow(panel, 1)->findChild<QToolButton*>(QStringLiteral("removeSortEntry")), Qt::LeftButton);
    ASSERT_SOON(sortEntries(panel) == (QStringList{"Amount A", "Amount A", "Vendor D"}));
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The drop-down shows A and D, but the stored string spells out ASC and DESC.
    EXPECT_EQ(flow.task("t2").inputData, "Amount ASC,Amount ASC,Vendor DESC");
    EXPECT_EQ(flow.task("t2").settingsStatus, flow.task("t2").determineSettingsStatus());

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    auto* reopened = again->findChild<SortFieldsPanel*>();
    ASSERT_TRUE(reopened);
    ASSERT_SOON(sortEntries(reopened) == (QStringList{"Amount A", "Amount A", "Vendor D"}));
    // left is the number of entries expected after each click, so three entries go down to 2, 1
    // and 0. Row 0 is looked up again in each round because the next entry moves up into its
    // place, and the wait keeps a click from landing before the last removal has taken effect.
    for (int left : {2, 1, 0}) {
        QTest::mouseClick(sortEntryRow(reopened, 0)->findChild<QToolButton*>(QStringLiteral("removeSortEntry")),
                          Qt::LeftButton);
        ASSERT_SOON(sortEntries(reopened).size() == left);
    }
    // There can be several labels with this name, so one visible label among them is enough;
    // findChild would look at the first one only.
    ASSERT_SOON([&] {
        for (auto* label : reopened->findChildren<QLabel*>(QStringLiteral("noSortFields")))
            if (label->isVisibleTo(reopened)) return true;
        return false;
    }());
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    // Unlike the key list of the Unique editor, the sort order may be saved empty.
    EXPECT_EQ(flow.task("t2").inputData, "");
}

// Types into the Define Field formula (the rich field in the own mode).
QPlainTextEdit* formulaText(QDialog* dialog) {
    // The formula field is a composite; keystrokes have to go to the text widget inside it.
    return named<FormulaExpressionField>(dialog, "formula")->textWidget();
}

TEST(DefineFieldEditor, DuckDbChecksTheFormulaWhileTypingAndTheSaveStoresItsType) {
    EditorProject project;
    EditorFlow flow("Define Field");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    auto* result = named<QLabel>(dialog, "formulaCheckResult");
    EXPECT_FALSE(result->isVisible());  // an empty formula is not checked on opening
    QTest::keyClicks(named<QLineEdit>(dialog, "fieldName"), "Net");
    QPlainTextEdit* formula = formulaText(dialog);
    formula->setFocus();
    QTest::keyClicks(formula, "Amount * 2");
    ASSERT_SOON(result->isVisible());
    EXPECT_EQ(result->text(), "Formula OK: Numeric");
    // "Amount * 2 +" lacks its right-hand side. The check for the hidden label comes straight
    // after the typing, so the old answer must go with the edit itself and not with the arrival of
    // the new one.
    QTest::keyClicks(formula, " +");  // an edit hides the old answer until the next one
    EXPECT_FALSE(result->isVisible());
    ASSERT_SOON(result->isVisible());
    EXPECT_EQ(result->text(), "Formula not valid.");
    // Save checks again and refuses an invalid formula.
    saveEditor(dialog);
    // This refusal is waited for, because the save has to get an answer to its own check before it
    // can show the message.
    ASSERT_SOON(qobject_cast<EditorFrame*>(dialog)->currentMessage() == "Formula not valid.");
    EXPECT_TRUE(dialog->isVisible());
    // Two backspaces take away the blank and the plus sign, which leaves "Amount * 2" again.
    QTest::keyClick(formula, Qt::Key_Backspace);
    QTest::keyClick(formula, Qt::Key_Backspace);
    // Waits for the text and not for visibility, since a visible label alone would not tell which
    // answer it holds.
    ASSERT_SOON(result->text() == "Formula OK: Numeric");
    shoot(dialog, kTransformSuite, "define_field");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t2");
    // The parts are the name, the formula, the marker DFTYPE and the type found by the check.
    EXPECT_EQ(task.inputData, "Net|Amount * 2|DFTYPE|Numeric");
    // The three input fields come first and the new field is added as the fourth.
    ASSERT_EQ(task.outputFieldList.size(), 4u);
    EXPECT_EQ(task.outputFieldList.back().name, "Net");
    EXPECT_EQ(task.outputFieldList.back().type, "Numeric");
    EXPECT_EQ(flow.task("t3").fieldPropagationStatus, kStatusNeedsAttention);
}

// DuckDB divides decimal amounts in floating point: the answer says the values are not exact.
TEST(DefineFieldEditor, ADivisionIsSaidToBeFloatingPoint) {
    EditorProject project;
    EditorFlow flow("Define Field");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    auto* result = named<QLabel>(dialog, "formulaCheckResult");
    QTest::keyClicks(named<QLineEdit>(dialog, "fieldName"), "Net");
    QPlainTextEdit* formula = formulaText(dialog);
    formula->setFocus();
    // The ROUND around the division does not make the result exact: Amount / 1.2 is already
    // floating point, and rounding it keeps that type.
    QTest::keyClicks(formula, "ROUND(Amount / 1.2, 2)");
    ASSERT_SOON(result->isVisible());
    EXPECT_EQ(result->text(), "Formula OK: Numeric (floating point, not exact)");
}

TEST(DefineFieldEditor, ConditionsRoundTripAndTheFlowRunsInBatch) {
    EditorFlow flow("Define Field", "Task002");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    QTest::keyClicks(named<QLineEdit>(dialog, "fieldName"), "Band");
    // The formula is an expression, so a text value needs its quotes. With conditions on, it
    // becomes the value for rows that meet none of them.
    QTest::keyClicks(formulaText(dialog), "'low'");
    toggleSwitch(dialog, "conditionalField");
    EXPECT_TRUE(named<QLabel>(dialog, "noConditions")->isVisible());
    // No condition yet: the check refuses the save.
    saveEditor(dialog);
    ASSERT_SOON(qobject_cast<EditorFrame*>(dialog)->currentMessage() ==
                "Conditional field is on but no conditions have been added.");
    // The conditions are added in the less useful order, so the move further down has something to
    // put right.
    for (const auto& [condition, value] : {std::pair{"Amount > 100", "'mid'"}, std::pair{"Amount > 1000", "'high'"}}) {
        clickButton(dialog, "addCondition");
        DefineFieldConditionDialog* add = nullptr;
        ASSERT_SOON((add = findVisible<DefineFieldConditionDialog>()) != nullptr);
        QTest::keyClicks(add->conditionField()->textWidget(), condition);
        QTest::keyClicks(add->valueField()->textWidget(), value);
        // condition is a plain character pointer here; wrapping the literal in std::string
        // compares the text instead of two addresses.
        if (condition == std::string("Amount > 100")) shoot(add, kTransformSuite, "define_field_condition");
        ASSERT_TRUE(add->confirm());
        // Without this wait the next round's findVisible could pick up the dialog that was just
        // confirmed.
        ASSERT_SOON(!add->isVisible());
    }
    auto* rows = named<QListWidget>(dialog, "conditionRows");
    ASSERT_SOON(rows->count() == 2);
    // The more specific condition goes first: conditions are tried in order.
    ASSERT_TRUE(rows->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
    // The row may have no widget for a moment after the move, so the condition tests itemWidget
    // before it reads the label.
    ASSERT_SOON(rows->itemWidget(rows->item(0)) &&
                rows->itemWidget(rows->item(0))->findChild<QLabel*>("conditionText")->text() == "Amount > 1000");
    shoot(dialog, kTransformSuite, "define_field_conditions");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // Each condition is followed by its value, in the order of the rows. An amount of 5000 meets
    // both conditions and gets 'high' because "Amount > 1000" is tried first; the other way round
    // it would stop at "Amount > 100" and get 'mid'.
    const std::string config = "Band|'low'|1|Amount > 1000|'high'|Amount > 100|'mid'|DFTYPE|Character";
    EXPECT_EQ(flow.task("t2").inputData, config);

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_TRUE(named<QCheckBox>(again, "conditionalField")->isChecked());
    EXPECT_EQ(named<QListWidget>(again, "conditionRows")->count(), 2);
    // Saving the reopened form untouched must give the same string, so loading may lose neither
    // the quotes nor the order.
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, config);

    // One row for each outcome: 50 meets no condition, 500 only the lower one, and 5000 both.
    BatchProjectFile project({"CREATE TABLE Sales AS SELECT * FROM (VALUES (50.0, 'a', DATE '2024-01-01'), "
                              "(500.0, 'b', DATE '2024-01-02'), (5000.0, 'c', DATE '2024-01-03')) v(Amount, Vendor, Posted)"});
    ASSERT_EQ(project.run(flow.model.tasks(), flow.model.connections()), 0);
    // The field lands in the task's own table; the table it reads keeps its columns.
    EXPECT_EQ(project.rows("SELECT * FROM information_schema.columns WHERE table_name = 'Sales' AND column_name = 'Band'").size(),
              0u);
    // The task's own table and whatever follows it carry the field.
    const DbRows defined = project.rows("SELECT table_name FROM information_schema.columns WHERE column_name = 'Band'");
    // With no table found the loop below would pass without checking anything.
    ASSERT_FALSE(defined.empty());
    for (const auto& table : defined) {
        // Sorting by Amount ties the positions to the rows: 0 is 50, 1 is 500 and 2 is 5000.
        const DbRows bands =
            project.rows("SELECT Band FROM \"" + dbValueText(table.value(0)) + "\" ORDER BY Amount");
        ASSERT_EQ(bands.size(), 3u) << dbValueText(table.value(0));
        EXPECT_EQ(dbValueText(bands[0].value(0)), "low");
        EXPECT_EQ(dbValueText(bands[1].value(0)), "mid");
        EXPECT_EQ(dbValueText(bands[2].value(0)), "high");
    }
}

TEST(DefineFieldEditor, AStaticFieldTakesItsSourcesTypeWithoutACheck) {
    EditorFlow flow("Define Field");
    // The formula part is empty, since a static field names a source field instead; here that
    // source is one the input does not have.
    flow.setup("t2").inputData = "Last||STATIC|Gone|1";
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    EXPECT_FALSE(named<FormulaExpressionField>(dialog, "formula")->isVisible());
    auto* source = named<QComboBox>(dialog, "staticSource");
    EXPECT_EQ(source->currentText(), "Amount");  // a source no input has falls back to the first field
    shoot(dialog, kTransformSuite, "define_field_static");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The save stores the source the form fell back to, so "Gone" is replaced by Amount, and
    // Numeric is the type of Amount.
    EXPECT_EQ(flow.task("t2").inputData, "Last||STATIC|Amount|1|DFTYPE|Numeric");

    // A name without a formula is refused; an empty name saves without a type.
    EditorFlow plain("Define Field");
    QDialog* second = plain.open("t2", AppMode::ACL_Analytics);
    QTest::keyClicks(named<QLineEdit>(second, "fieldName"), "Net");
    saveEditor(second);
    EXPECT_EQ(qobject_cast<EditorFrame*>(second)->currentMessage(), "Enter a formula before saving.");
    named<QLineEdit>(second, "fieldName")->clear();
    QTest::keyClicks(formulaText(second), "Amount");
    saveEditor(second);
    ASSERT_SOON(!second->isVisible());
    // The empty name still keeps its place in front of the bar.
    EXPECT_EQ(plain.task("t2").inputData, "|Amount");
}

TEST(UniqueEditor, KeysInTheirOrderAndTheModeAreStoredAndSaveWaitsForAKey) {
    EditorFlow flow("Unique", "Task002");
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    EXPECT_TRUE(named<QRadioButton>(dialog, "modeAll")->isChecked());
    EXPECT_TRUE(named<QLabel>(dialog, "noKeyFields")->isVisible());
    // Here a missing key disables the button, where other editors let the click through and answer
    // with a message.
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    auto* lists = dialog->findChild<FieldPickLists*>();
    ASSERT_TRUE(clickAdd(lists, "Vendor"));
    ASSERT_TRUE(clickAdd(lists, "Posted"));
    EXPECT_FALSE(clickAdd(lists, "Vendor"));  // a key is not offered again
    // Posted, added second, moves to the front; the order of the keys is part of what is stored.
    moveChosen(lists, 1, 0);
    EXPECT_EQ(chosenNames(lists), (QStringList{"Posted", "Vendor"}));
    named<QRadioButton>(dialog, "modeDuplicatesOnly")->click();
    EXPECT_FALSE(named<QLabel>(dialog, "noKeyFields")->isVisible());
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    shoot(dialog, kTransformSuite, "unique");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Posted,Vendor|duplicates");
    // In this mode the output gets a field of its own after the others.
    EXPECT_EQ(flow.task("t2").outputFieldList.back().name, "UniqueStatus");

    // A stored key the input no longer has stays chosen and is saved again.
    EditorFlow stale("Unique");
    stale.setup("t2").inputData = "Gone|unique";
    QDialog* again = stale.open("t2", AppMode::Fernhollow);
    // The stale key counts as chosen, so Save is available at once although the input cannot offer
    // it.
    EXPECT_EQ(chosenNames(again->findChild<FieldPickLists*>()), (QStringList{"Gone"}));
    EXPECT_TRUE(named<QRadioButton>(again, "modeUniqueOnly")->isChecked());
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(stale.task("t2").inputData, "Gone|unique");
}

TEST(UnpivotEditor, BothChoosersShareTheFieldsAndTheSaveWaitsForDistinctNames) {
    EditorFlow flow("Unpivot", "Task002");
    // Two numeric fields and two character fields allow both a uniform and a mixed choice. The
    // fields lie end to end: 6 + 8 = 14 and 14 + 8 = 22.
    flow.setup("t1").setOutputFields({AclField("Id", "Character", 1, 5), AclField("Jan", "Numeric", 6, 8),
                                      AclField("Feb", "Numeric", 14, 8), AclField("Note", "Character", 22, 20)});
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    EXPECT_EQ(named<QLabel>(dialog, "unpivotIncompleteText")->text(), "Select at least one detail field.");
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    auto* detail = named<FieldPickLists>(dialog, "detailChooser");
    auto* unpivot = named<FieldPickLists>(dialog, "unpivotChooser");
    ASSERT_TRUE(clickAdd(detail, "Id"));
    EXPECT_FALSE(clickAdd(unpivot, "Id"));  // a detail field is not offered for unpivoting
    ASSERT_TRUE(clickAdd(unpivot, "Feb"));
    ASSERT_TRUE(clickAdd(unpivot, "Jan"));
    moveChosen(unpivot, 1, 0);
    EXPECT_EQ(chosenNames(unpivot), (QStringList{"Jan", "Feb"}));
    EXPECT_FALSE(named<QWidget>(dialog, "mixedTypes")->isVisible());
    EXPECT_TRUE(named<QLabel>(dialog, "valueColumnHelp")->text().endsWith("Inferred type: Numeric"));
    // One character field among numeric ones turns the value column into Character, as a single
    // column has to hold them all.
    ASSERT_TRUE(clickAdd(unpivot, "Note"));
    EXPECT_TRUE(named<QWidget>(dialog, "mixedTypes")->isVisible());
    EXPECT_TRUE(named<QLabel>(dialog, "valueColumnHelp")->text().endsWith("Inferred type: Character"));
    // Index 2 is Note, the last one added; without it the choice is all numeric again.
    clickChosen(unpivot, 2, "removeField");
    // " Month " and "month" are the same name once blanks and letter case are ignored, so the pair
    // is refused and Save stays disabled.
    QTest::keyClicks(named<QLineEdit>(dialog, "attributeColumn"), " Month ");
    QTest::keyClicks(named<QLineEdit>(dialog, "valueColumn"), "month");
    EXPECT_TRUE(named<QLabel>(dialog, "unpivotIncompleteText")->text().startsWith(
        "Attribute and value column names must differ in more than letter case"));
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    retypeLine(named<QLineEdit>(dialog, "valueColumn"), "Sales");
    // The box starts out checked, so this click turns it off, as the reopened form confirms.
    named<QCheckBox>(dialog, "presort")->click();
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    shoot(dialog, kTransformSuite, "unpivot");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const std::string stored = "Id|Jan,Feb|Month|Sales|1|0";
    EXPECT_EQ(flow.task("t2").inputData, stored);
    // Jan and Feb are gone from the output: their names move into Month and their values into
    // Sales.
    EXPECT_EQ(fieldNames(flow.task("t2").outputFieldList), (std::vector<std::string>{"Id", "Month", "Sales"}));

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_FALSE(named<QCheckBox>(again, "presort")->isChecked());
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, stored);
}

TEST(FlattenFileEditor, AFieldItsDelimiterAndTheOtherFieldsRunInBatchWithABar) {
    EditorFlow flow("Flatten File", "Task002");
    flow.setup("t1").setOutputFields({AclField("Id", "Character", 1, 5), AclField("Tags", "Character", 6, 40),
                                      AclField("Note", "Character", 46, 20)});
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    auto* field = named<FieldPickLists>(dialog, "flattenFieldChooser");
    auto* others = named<FieldPickLists>(dialog, "otherFieldsChooser");
    EXPECT_TRUE(named<QLabel>(field, "emptyChosen")->isVisible());
    ASSERT_TRUE(clickAdd(field, "Tags"));
    EXPECT_EQ(chosenNames(field), (QStringList{"Tags"}));
    EXPECT_FALSE(clickAdd(others, "Tags"));  // the field to flatten is no other field
    ASSERT_TRUE(clickAdd(others, "Note"));
    ASSERT_TRUE(clickAdd(others, "Id"));
    moveChosen(others, 1, 0);
    // Two bars are typed but only one is kept, as the reopened form shows.
    retypeLine(named<QLineEdit>(dialog, "flattenDelimiter"), "||");
    shoot(dialog, kTransformSuite, "flatten_file");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // A bar separates the parts of this string, so a bar used as the delimiter is stored as %7C;
    // written plainly it would be read as the end of a part.
    EXPECT_EQ(flow.task("t2").inputData, "Tags|Id,Note|%7C|\"");
    EXPECT_EQ(fieldNames(flow.task("t2").outputFieldList),
              (std::vector<std::string>{"Id", "Note", "Tags", "Tags_Flatten"}));

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QLineEdit>(again, "flattenDelimiter")->text(), "|");
    // Closed without saving, so the batch run below uses the settings stored by the first save.
    again->reject();

    BatchProjectFile project({"CREATE TABLE Sales AS SELECT * FROM (VALUES ('1', 'a|b', 'x'), ('2', 'c', 'y')) "
                              "v(Id, Tags, Note)"});
    ASSERT_EQ(project.run(flow.model.tasks(), flow.model.connections()), 0);
    // 'a|b' splits into two rows and 'c' stays one, three in all. The sorting fixes their places:
    // a and b for Id 1, then c for Id 2.
    const DbRows rows = project.rows("SELECT Id, Tags_Flatten FROM Task002_Ff1 ORDER BY Id, Tags_Flatten");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(dbValueText(rows[1].value(1)), "b");
    EXPECT_EQ(dbValueText(rows[2].value(1)), "c");
}

}  // namespace
}  // namespace fernhollow::ui::testing
