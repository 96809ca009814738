/*
 * Drives the Text to Columns editor through its controls and compares the text it stores in the
 * task. The first test goes from a new task through wrong and right entries to a save, then
 * reopens the editor to show that the stored text reads back unchanged. The second covers a blank
 * column count, a stored part that the save drops, and an input without any text-like field.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "transform_editor_helpers.h"

namespace fernhollow::ui::testing {
namespace {

TEST(TextToColumnsEditor, SourceSuffixCountAndCustomDelimiterAreStoredAndTheFieldsFollow) {
    EditorFlow flow("Text to Columns", "Task002");
    flow.setup("t1").setOutputFields({AclField("Amount", "Numeric", 1, 10, 2), AclField("Vendor", "Character", 11, 30),
                                      AclField("Posted", "Date", 41, 10), AclField("Address", "", 51, 60)});
    // Set to completed beforehand, so that the check after the save can see it fall back to
    // notProcessed.
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_NE(dialog, nullptr);
    auto* frame = qobject_cast<EditorFrame*>(dialog);
    auto* source = named<QComboBox>(dialog, "sourceField");
    // Only the text-like fields are offered; the first is chosen for a new task.
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(0), "Vendor (Character)");
    // A field with a blank type counts as text-like and shows empty parentheses, while the Numeric
    // and Date fields are left out.
    EXPECT_EQ(source->itemText(1), "Address ()");
    EXPECT_EQ(named<QLabel>(dialog, "previewNames")->text(), "New columns: Vendor_1, Vendor_2, Vendor_3");
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    EXPECT_FALSE(named<QLineEdit>(dialog, "customDelimiter")->isVisible());

    source->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test sends it itself.
    emit source->activated(1);
    retypeLine(named<QLineEdit>(dialog, "suffix"), "-");
    // 25 lies above the limit of 20: the message appears and Save is barred until the 5 below puts
    // it right.
    retypeLine(named<QLineEdit>(dialog, "numColumns"), "25");
    EXPECT_EQ(named<QLabel>(dialog, "validationMessage")->text(), "Number of columns must be 1\u201320, or a {{variable}}.");
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    retypeLine(named<QLineEdit>(dialog, "numColumns"), "5");
    // The preview names the first three columns and the last, with an ellipsis for those between;
    // three columns are shown in full.
    EXPECT_EQ(named<QLabel>(dialog, "previewNames")->text(),
              "New columns: Address-1, Address-2, Address-3, \u2026 Address-5");
    named<QRadioButton>(dialog, "delimiter_custom")->click();
    EXPECT_EQ(named<QLabel>(dialog, "validationMessage")->text(), "Enter a custom delimiter.");
    EXPECT_FALSE(frame->saveButton()->isEnabled());
    // The spaces at both ends belong to the delimiter and must survive; in the stored text they
    // appear as %20.
    QTest::keyClicks(named<QLineEdit>(dialog, "customDelimiter"), " --> ");
    // Left for another preset and picked again, the custom delimiter is still there.
    named<QRadioButton>(dialog, "delimiter_pipe")->click();
    EXPECT_FALSE(named<QLineEdit>(dialog, "customDelimiter")->isVisible());
    named<QRadioButton>(dialog, "delimiter_custom")->click();
    EXPECT_EQ(named<QLineEdit>(dialog, "customDelimiter")->text(), " --> ");
    EXPECT_TRUE(frame->saveButton()->isEnabled());
    shoot(dialog, kTransformSuite, "text_to_columns");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    // The parts are source field, suffix, delimiter choice, column count, an empty fifth part and
    // the custom delimiter. The last is percent-encoded: a space becomes %20 and > becomes %3E,
    // while the hyphens stay.
    const std::string stored = "Address|-|custom|5||%20--%3E%20";
    EXPECT_EQ(flow.task("t2").inputData, stored);
    // The new columns follow the input's own fields, four plus five, and the source field is kept.
    EXPECT_EQ(fieldNames(flow.task("t2").outputFieldList),
              (std::vector<std::string>{"Amount", "Vendor", "Posted", "Address", "Address-1", "Address-2", "Address-3",
                                        "Address-4", "Address-5"}));
    // The save must leave the stored status equal to what the task works out afresh from its
    // settings.
    EXPECT_EQ(flow.task("t2").settingsStatus, flow.task("t2").determineSettingsStatus());
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);

    // Reopened, every control shows what was stored, and an unchanged save writes the same text.
    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QComboBox>(again, "sourceField")->currentText(), "Address ()");
    EXPECT_EQ(named<QLineEdit>(again, "suffix")->text(), "-");
    EXPECT_TRUE(named<QRadioButton>(again, "delimiter_custom")->isChecked());
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, stored);
}

TEST(TextToColumnsEditor, ABlankCountIsSavedAsThreeAndAStoredRootIsDropped) {
    EditorFlow flow("Text to Columns", "Task002");
    // A count of 7 and the fifth part "Old" are stored; after the save the count is 3 and the
    // fifth part is empty.
    flow.setup("t2").inputData = "Vendor|_|tab|7|Old|";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    EXPECT_EQ(named<QLabel>(dialog, "previewNames")->text(),
              "New columns: Vendor_1, Vendor_2, Vendor_3, \u2026 Vendor_7");
    named<QLineEdit>(dialog, "numColumns")->clear();
    // A blank count is no error: it falls back to three, both in the preview and in the text
    // saved.
    EXPECT_EQ(named<QLabel>(dialog, "previewNames")->text(), "New columns: Vendor_1, Vendor_2, Vendor_3");
    EXPECT_FALSE(named<QLabel>(dialog, "validationMessage")->isVisible());
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "Vendor|_|tab|3||");

    // Without a text-like input field the list is disabled and Save waits for a source.
    EditorFlow numbers("Text to Columns", "Task002");
    numbers.setup("t1").setOutputFields({AclField("Amount", "Numeric", 1, 10, 2), AclField("Posted", "Date", 11, 10)});
    QDialog* none = numbers.open("t2", AppMode::Fernhollow);
    EXPECT_FALSE(named<QComboBox>(none, "sourceField")->isEnabled());
    EXPECT_TRUE(named<QLabel>(none, "noTextFields")->isVisible());
    EXPECT_EQ(named<QLabel>(none, "validationMessage")->text(), "Select a source field.");
    EXPECT_FALSE(qobject_cast<EditorFrame*>(none)->saveButton()->isEnabled());
    shoot(none, kTransformSuite, "text_to_columns_no_text_field");
    // Closes the dialog without saving, before the flow it edits goes out of scope.
    none->reject();
}

}  // namespace
}  // namespace fernhollow::ui::testing
