/*
 * Drives the Join Table editor in its basic, advanced and ACL forms and checks the pipe-separated
 * text and the connection order it saves. JoinEditorFlow wires Sales and Vendors into the join.
 * Because the editor rebuilds its rows and columns after changes, the helpers look widgets up
 * again by name and visibility rather than trusting earlier pointers. One test also runs the saved
 * flow as a batch and reads the joined rows from the result table.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>

#include "core/models/join_table_config.h"
#include "transform_editor_helpers.h"
#include "ui/editors/join_keys_sql_section.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui::testing {
namespace {

// Sales (t1) and Vendors (t4) -> Join Table (t2) -> Sort Data (t3).
struct JoinEditorFlow : EditorFlow {
    JoinEditorFlow() : EditorFlow("Join Table", "Task002") {
        // Sales gets its own fields here: Region is shared with Vendors for the equality key, and
        // Vendor is what the fuzzy conditions compare with Name and Alias.
        setup("t1").setOutputFields({AclField("Region", "Character", 1, 2), AclField("Vendor", "Character", 3, 20),
                                     AclField("Amount", "Numeric", 23, 8)});
        tasks.push_back(makeTask("Open Table", "t4", "Vendors"));
        tasks.back().inputData = tasks.back().outputTableName = "Vendors";
        tasks.back().setOutputFields({AclField("Region", "Character", 1, 2), AclField("Name", "Character", 3, 20),
                                      AclField("Alias", "Character", 23, 20)});
        connect(3, 1);
    }
};

QComboBox* combo(QWidget* row, const char* name) { return row->findChild<QComboBox*>(name); }

void chooseJoin(QComboBox* box, const QString& text) {
    // An unknown text gives index -1 and clears the box instead of failing here, so a wrong label
    // shows up only in later checks.
    box->setCurrentIndex(box->findText(text));
    emit box->activated(box->currentIndex());
    QApplication::processEvents();
}

// The visible child of that name (rebuilt rows and columns leave hidden ones behind until deleted).
QWidget* visible(QWidget* root, const char* name) {
    for (QWidget* child : root->findChildren<QWidget*>(name)) {
        if (child->isVisible()) return child;
    }
    return nullptr;
}

QString sideTitle(QDialog* dialog, const char* column) {
    QWidget* host = visible(dialog, column);
    // An empty title while no such column is visible lets the waiting checks poll through a
    // rebuild instead of reading a null widget.
    return host ? host->findChild<QLabel*>("sideTitle")->text() : QString();
}

// Waits until the section shows `count` rows and answers them.
QList<QWidget*> waitForRows(QDialog* dialog, int count);

QList<QWidget*> conditionRows(QDialog* dialog) {
    QList<QWidget*> rows;
    for (QWidget* row : dialog->findChildren<QWidget*>("joinConditionRow")) {
        if (row->isVisible()) rows << row;
    }
    return rows;
}

QList<QWidget*> waitForRows(QDialog* dialog, int count) {
    // A missed count is only recorded as a failure and the rows found are still returned, so
    // callers check the size or use value(0) before touching a row.
    EXPECT_SOON(conditionRows(dialog).size() == count);
    return conditionRows(dialog);
}

TEST(JoinTableEditor, BasicKeysAreRequiredAndTheInputsFollowTheSavedOrder) {
    JoinEditorFlow flow;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(named<QAbstractButton>(dialog, "joinTypeINNER")->isChecked());
    EXPECT_TRUE(sideTitle(dialog, "primaryColumn").contains("Source (Sales)"));
    // The first save is meant to be refused: the one condition row is still empty, and the dialog
    // stays open for the steps that follow.
    saveEditor(dialog);
    EXPECT_EQ(qobject_cast<EditorFrame*>(dialog)->currentMessage(), "Add at least one join condition with both sides filled");
    // value(0) answers null for an empty list, where indexing would be out of range.
    QWidget* row = waitForRows(dialog, 1).value(0);
    ASSERT_NE(row, nullptr);
    chooseJoin(combo(row, "leftField"), "Region");
    chooseJoin(combo(row, "rightField"), "Region");
    clickButton(dialog, "joinTypeLEFT");
    // This ticks the fields of Sales while it is still the left table; after the switch the
    // selection must turn up on the right side.
    clickButton(visible(dialog, "primaryColumn"), "selectAllFields");
    shoot(dialog, kTransformSuite, "join_table_basic");
    // Vendors becomes the left input; its column and the condition's sides move with it.
    clickButton(dialog, "switchTables");
    EXPECT_SOON(sideTitle(dialog, "primaryColumn").contains("Vendors (Vendors)"));
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& join = flow.task("t2");
    // The slots are left keys, right keys, join type, left task, right task, left fields and right
    // fields. Vendors (t4) is now left with no fields chosen, Sales (t1) is right with its three,
    // and LEFT is not flipped by the switch.
    EXPECT_EQ(join.inputData, "Region|Region|LEFT|t4|t1||Region,Vendor,Amount");
    EXPECT_EQ(join.inputConnections, (std::vector<std::string>{"t4", "t1"}));
    EXPECT_EQ(join.settingsStatus, join.determineSettingsStatus());
    EXPECT_FALSE(join.outputFieldList.empty());
}

TEST(JoinTableEditor, TwoFuzzyConditionsRoundTripAndRunInBatch) {
    JoinEditorFlow flow;
    JoinTableConfig stored;
    stored.primaryTaskId = "t4";
    stored.secondaryTaskId = "t1";
    stored.primaryFields = "Name";
    stored.secondaryFields = "Region,Vendor,Amount";
    stored.mode = JoinConditionMode::advanced;
    // The conditions are written with Vendors on the left, matching primaryTaskId t4, so Name and
    // Alias are left fields until the tables are switched.
    stored.conditions = {JoinCondition{"Region", "=", "Region", {}}, JoinCondition{"Name", "Fuzzy", "Vendor", FuzzyMatchConfig{}},
                         JoinCondition{"Alias", "Fuzzy", "Vendor", FuzzyMatchConfig{}}};
    flow.setup("t2").inputData = stored.serialize();
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_EQ(waitForRows(dialog, 3).size(), 3);
    // Sales goes left: every condition's sides follow their inputs.
    clickButton(dialog, "switchTables");
    ASSERT_SOON(sideTitle(dialog, "primaryColumn").contains("Source (Sales)"));
    QList<QWidget*> rows = waitForRows(dialog, 3);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1]->findChild<FormulaExpressionField*>("leftFormula")->text(), "Vendor");
    // The second fuzzy condition: Levenshtein, broad, case ignored (the default), with a score.
    chooseJoin(combo(rows[2], "fuzzyMethod"), "Typos / edit distance (Levenshtein)");
    // Three rows are already there, so waitForRows would be satisfied at once by the old ones.
    // Letting pending events run first gives the rebuild its turn, and the rows are then fetched
    // anew because the earlier pointers may belong to replaced widgets.
    QTest::qWait(0);
    rows = waitForRows(dialog, 3);
    ASSERT_EQ(rows.size(), 3);
    chooseJoin(combo(rows[2], "fuzzyStrength"), "Broad (85%)");
    QTest::qWait(0);
    rows = waitForRows(dialog, 3);
    ASSERT_EQ(rows.size(), 3);
    rows[2]->findChild<QCheckBox*>("fuzzyMatchScore")->click();
    QTest::qWait(0);
    rows = waitForRows(dialog, 3);
    shoot(dialog, kTransformSuite, "join_table_fuzzy");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // Only the equality condition fills the two key slots at the front; the JSON after JC1 holds
    // the three conditions with their sides swapped. The untouched fuzzy condition keeps
    // jaro_winkler at 0.9, while the edited one has levenshtein at 0.85 and includeMatchScore
    // true.
    const std::string expected =
        "Region|Region|INNER|t1|t4|Region,Vendor,Amount|Name|JC1|{\"mode\":\"advanced\",\"conditions\":["
        "{\"left\":\"Region\",\"op\":\"=\",\"right\":\"Region\"},"
        "{\"left\":\"Vendor\",\"op\":\"Fuzzy\",\"right\":\"Name\",\"fuzzy\":{\"method\":\"jaro_winkler\","
        "\"strength\":\"recommended\",\"threshold\":0.9,\"ignoreCase\":true,\"trimSpaces\":true,\"includeMatchScore\":false}},"
        "{\"left\":\"Vendor\",\"op\":\"Fuzzy\",\"right\":\"Alias\",\"fuzzy\":{\"method\":\"levenshtein\","
        "\"strength\":\"broad\",\"threshold\":0.85,\"ignoreCase\":true,\"trimSpaces\":true,\"includeMatchScore\":true}}]}";
    EXPECT_EQ(flow.task("t2").inputData, expected);
    EXPECT_EQ(flow.task("t2").inputConnections, (std::vector<std::string>{"t1", "t4"}));

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    ASSERT_EQ(waitForRows(again, 3).size(), 3);
    // A save with no edits must reproduce the text, fuzzy settings included.
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, expected);

    // A pair must agree on Region and pass both fuzzy tests. Globex against Globex Inc scores
    // about 0.92 by the usual Jaro-Winkler formula, above 0.9, and its alias differs only in case.
    // Initech and Umbrella share region S but have unlike names, so the inner join drops them.
    BatchProjectFile project(
        {"CREATE TABLE Sales AS SELECT * FROM (VALUES ('N', 'Acme Corp', 10), ('N', 'Globex', 20), "
         "('S', 'Initech', 30)) v(Region, Vendor, Amount)",
         "CREATE TABLE Vendors AS SELECT * FROM (VALUES ('N', 'Acme Corp.', 'ACME CORP'), ('N', 'Globex Inc', 'GLOBEX'), "
         "('S', 'Umbrella', 'UMBRELLA')) v(Region, Name, Alias)"});
    ASSERT_EQ(project.run(flow.model.tasks(), flow.model.connections()), 0);
    // Ordering by Amount fixes the row order for the checks below: Acme with 10, then Globex with
    // 20. Column 1 is the name from Vendors.
    const DbRows rows2 = project.rows("SELECT Vendor, Name, Amount FROM Task002_Ff1 ORDER BY Amount");
    ASSERT_EQ(rows2.size(), 2u);
    EXPECT_EQ(dbValueText(rows2[0].value(1)), "Acme Corp.");
    EXPECT_EQ(dbValueText(rows2[1].value(1)), "Globex Inc");
}

TEST(JoinTableEditor, AclKeysMustPairAndOneInputOnlyAsksForASecond) {
    JoinEditorFlow flow;
    // Two primary keys against one secondary key, so the editor opens already showing the
    // mismatch.
    flow.setup("t2").inputData = "Region,Vendor|Region|INNER|t1|t4||";
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    auto* mismatch = named<QLabel>(dialog, "keyCountMismatch");
    EXPECT_TRUE(mismatch->isVisible());
    EXPECT_EQ(mismatch->text(),
              "Primary and Secondary must have the same number of join keys selected (2 on primary, 1 on secondary).");
    shoot(dialog, kTransformSuite, "join_table_acl");
    saveEditor(dialog);
    EXPECT_EQ(qobject_cast<EditorFrame*>(dialog)->currentMessage(),
              "Select the same number of join keys on both tables (2 primary, 1 secondary).");
    auto* keys = visible(dialog, "secondaryColumn")->findChild<QListWidget*>("keyFields");
    // Item 1 is Name because the list follows the field order of Vendors: Region, Name, Alias.
    // Ticking it makes two keys on each side.
    keys->item(1)->setCheckState(Qt::Checked);  // Name
    QApplication::processEvents();
    ASSERT_SOON(!named<QLabel>(dialog, "keyCountMismatch")->isVisible());
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Region,Vendor|Region,Name|INNER|t1|t4||");

    EditorFlow lonely("Join Table");
    QDialog* single = lonely.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QLabel>(single, "joinNeedsInputs")->text(),
              "Close this editor, then drag and drop a second table onto this Join task.");
    EXPECT_FALSE(qobject_cast<EditorFrame*>(single)->saveButton()->isVisible());
    shoot(single, kTransformSuite, "join_table_one_input");
    single->reject();
}

TEST(JoinTableEditor, BasicModeAsksBeforeDroppingAdvancedConditions) {
    JoinEditorFlow flow;
    JoinTableConfig stored;
    stored.primaryTaskId = "t1";
    stored.secondaryTaskId = "t4";
    stored.mode = JoinConditionMode::advanced;
    // Amount > 100 compares with a literal and is not an equality of two fields, so Basic Mode
    // cannot hold it; Region = Region can stay. Hence the question counts one condition.
    stored.conditions = {JoinCondition{"Amount", ">", "100", {}}, JoinCondition{"Region", "=", "Region", {}}};
    flow.setup("t2").inputData = stored.serialize();
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    named<QCheckBox>(dialog, "advancedMode")->click();
    QMessageBox* ask = nullptr;
    ASSERT_SOON((ask = findVisible<QMessageBox>("switchToBasic")) != nullptr);
    EXPECT_TRUE(ask->text().startsWith("Advanced Mode has 1 condition that Basic Mode cannot keep"));
    QTest::mouseClick(ask->findChild<QPushButton*>("confirmSwitchToBasic"), Qt::LeftButton);
    // The size test comes first so that index 0 is read only when a row exists. A leftField combo
    // in that row shows that it is a basic row again.
    ASSERT_SOON(conditionRows(dialog).size() == 1 && combo(conditionRows(dialog)[0], "leftField") &&
                !named<QCheckBox>(dialog, "advancedMode")->isChecked());
    EXPECT_EQ(combo(conditionRows(dialog)[0], "leftField")->currentText(), "Region");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // Amount > 100 is gone, and with Basic Mode saved no JC1 part follows the seven slots.
    EXPECT_EQ(flow.task("t2").inputData, "Region|Region|INNER|t1|t4||");
}

}  // namespace
}  // namespace fernhollow::ui::testing
