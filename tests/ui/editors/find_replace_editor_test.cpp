/*
 * Drives the Find and Replace editor through its named widgets and compares the JSON text,
 * connections and output fields that saving leaves in the task. addLookup supplies the second
 * input that the full editor needs; choose and chip then work on the open dialog as a user would.
 * After a save the tests wait for the dialog to hide and only then read the flow's tasks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "transform_editor_helpers.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

// Sales (t1) and a Lookup table (t4) both feed the Find and Replace task (t2).
void addLookup(EditorFlow& flow) {
    flow.tasks.push_back(makeTask("Open Table", "t4", "Lookup"));
    AnalyticsTask& lookup = flow.tasks.back();
    lookup.inputData = lookup.outputTableName = "Vendors";
    // The fields lie end to end: Code fills positions 1 to 10, Name 11 to 40, and Region starts at
    // 41.
    lookup.setOutputFields({AclField("Code", "Character", 1, 10), AclField("Name", "Character", 11, 30),
                            AclField("Region", "Character", 41, 10)});
    // These are positions in the task list, not ids: 3 is the Lookup just pushed and 1 is t2, so a
    // task pushed earlier would shift the wiring.
    flow.connect(3, 1);
}

void choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's own choice, so it is
    // sent by hand for handlers that listen to it.
    emit box->activated(index);
    QApplication::processEvents();
}

// The chips are drawn again after every change: waits for the shown chip of that name.
QPushButton* chip(QDialog* dialog, const QString& name) {
    QPushButton* found = nullptr;
    const bool shown = fernhollow::testing::waitForEvent([&] {
        for (QPushButton* button : dialog->findChildren<QPushButton*>("appendChip")) {
            if (button->text() == name && button->isVisible()) found = button;
        }
        return found != nullptr;
    }, 5000);
    // A fatal ASSERT cannot be used in a function that returns a value, so a chip that never shows
    // is reported here and null is returned.
    EXPECT_TRUE(shown) << "no chip " << name.toStdString();
    return found;
}

TEST(FindReplaceEditor, EveryControlReachesTheStoredTextAndAppendedFieldsFollow) {
    EditorFlow flow("Find and Replace", "Task002");
    addLookup(flow);
    // Marked completed so that the save below can be seen to set this downstream task back to
    // notProcessed.
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_NE(dialog, nullptr);
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    EXPECT_EQ(named<QLabel>(dialog, "findPort")->text(), "F (Find): Source");
    EXPECT_EQ(named<QLabel>(dialog, "replacePort")->text(), "R (Replace): Lookup");
    EXPECT_TRUE(named<QLabel>(dialog, "incompleteHint")->isVisible());
    EXPECT_FALSE(frame->saveButton()->isEnabled());

    choose(named<QComboBox>(dialog, "findWithinField"), "Vendor");
    choose(named<QComboBox>(dialog, "findValueField"), "Code");
    choose(named<QComboBox>(dialog, "replaceWithField"), "Name");
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    EXPECT_FALSE(named<QLabel>(dialog, "incompleteHint")->isVisible());
    named<QAbstractButton>(dialog, "advancedMatchOptions")->click();
    // Opening the advanced options is not enough to show this box; it is clicked further down,
    // once the any-part mode is chosen.
    EXPECT_FALSE(named<QCheckBox>(dialog, "replaceMultipleFound")->isVisible());
    named<QRadioButton>(dialog, "findMode_anyPart")->click();
    EXPECT_EQ(named<QLabel>(dialog, "matchSummary")->text(), "Match: Any part of field");
    EXPECT_TRUE(named<QLabel>(dialog, "substringNote")->isVisible());
    named<QCheckBox>(dialog, "replaceMultipleFound")->click();
    named<QCheckBox>(dialog, "caseInsensitive")->click();
    named<QCheckBox>(dialog, "matchWholeWord")->click();
    shoot(dialog, kTransformSuite, "find_replace_text");

    // Append mode needs a chosen chip; the replace-with choice is kept beside it.
    named<QRadioButton>(dialog, "replaceModeAppend")->click();
    EXPECT_FALSE(named<QCheckBox>(dialog, "replaceMultipleFound")->isVisible());
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    // Region is picked before Name although Lookup declares Name first, so the stored text shows
    // that appended fields keep the order of the clicks.
    chip(dialog, "Region")->click();
    ASSERT_SOON(chip(dialog, "Region")->isChecked());
    chip(dialog, "Name")->click();
    ASSERT_SOON(chip(dialog, "Name")->isChecked() && chip(dialog, "Region")->isChecked());
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    shoot(dialog, kTransformSuite, "find_replace_append");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The comparison is exact, so key order counts too. replaceWithField and replaceMultipleFound
    // keep their values although append mode is the one saved.
    const std::string stored =
        R"({"v":1,"findTaskId":"t1","replaceTaskId":"t4","findWithinField":"Vendor","findValueField":"Code",)"
        R"("findMode":"anyPart","caseInsensitive":true,"matchWholeWord":true,"replaceMode":"append",)"
        R"("replaceWithField":"Name","replaceMultipleFound":true,"appendFields":["Region","Name"]})";
    EXPECT_EQ(flow.task("t2").inputData, stored);
    // The three Sales fields come first, then the appended ones in click order: Region, Name.
    EXPECT_EQ(fieldNames(flow.task("t2").outputFieldList),
              (std::vector<std::string>{"Amount", "Vendor", "Posted", "Region", "Name"}));
    EXPECT_EQ(flow.task("t2").settingsStatus, flow.task("t2").determineSettingsStatus());
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);

    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_TRUE(named<QRadioButton>(again, "replaceModeAppend")->isChecked());
    EXPECT_EQ(named<QComboBox>(again, "findValueField")->currentText(), "Code");
    // Saving without a change must give the same text again, which shows that loading loses none
    // of these settings.
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, stored);
}

TEST(FindReplaceEditor, StoredPortsReorderTheInputsAndAGoneFieldStaysOffered) {
    EditorFlow flow("Find and Replace", "Task002");
    addLookup(flow);
    // The ports are stored the other way round from the wiring, where t1 comes first, and Gone is
    // not a field of t1, the replace input here.
    flow.setup("t2").inputData =
        R"({"v":1,"findTaskId":"t4","replaceTaskId":"t1","findWithinField":"Name","findValueField":"Gone",)"
        R"("replaceWithField":"Vendor"})";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QLabel>(dialog, "findPort")->text(), "F (Find): Lookup");
    auto* value = named<QComboBox>(dialog, "findValueField");
    EXPECT_EQ(value->currentText(), "Gone");
    EXPECT_EQ(value->itemText(1), "Gone");  // after the empty choice, before the R fields
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // Saving writes the port order back to the connections: find (t4) first, then replace (t1).
    EXPECT_EQ(flow.task("t2").inputConnections, (std::vector<std::string>{"t4", "t1"}));

    // With one input the editor only says what to do.
    EditorFlow single("Find and Replace", "Task002");
    QDialog* lone = single.open("t2", AppMode::Fernhollow);
    EXPECT_TRUE(named<QLabel>(lone, "connectTwoInputs")->text().startsWith("Connect two inputs before configuring:"));
    auto* frame = qobject_cast<EditorFrame*>(lone);
    EXPECT_FALSE(frame->saveButton()->isVisible());
    EXPECT_EQ(frame->cancelButton()->text(), "Close");
    shoot(lone, kTransformSuite, "find_replace_one_input");
    lone->reject();
}

}  // namespace
}  // namespace fernhollow::ui::testing
