/*
 * Drives the Cleanse Fields dialog by clicks and key presses and checks the JSON its save leaves
 * in task t2. EditorFlow supplies the fields Amount, Vendor and Posted; a test picks a row of the
 * field list, changes the controls of that field, saves, and reads the task back from the flow
 * model. The row has to be picked first, because the panel holds the controls of the selected
 * field alone. The stored text is compared as a whole string, so key order and default values
 * count as well.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "transform_editor_helpers.h"
#include "ui/formula/date_format_picker_panel.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

// Rows are matched by the source name kept under Qt::UserRole, not by the text shown. A renamed
// field is therefore still found by its old name, as Vendor is after it became Supplier.
void clickRow(QDialog* dialog, const QString& source) {
    auto* list = named<QListWidget>(dialog, "fieldList");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() != source) continue;
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        QApplication::processEvents();
        QApplication::processEvents();
        return;
    }
    ADD_FAILURE() << "no row " << source.toStdString();
}

// The panel is rebuilt after structural changes: wait for the new control.
template <class T>
T* soon(QDialog* dialog, const char* name) {
    // An old control of the same name may still be a child while the panel is rebuilt, so only a
    // visible one counts. If none appears within 5000 ms the failure is recorded and null is
    // returned.
    T* found = nullptr;
    EXPECT_TRUE(fernhollow::testing::waitForEvent([&] {
        for (T* candidate : dialog->findChildren<T*>(name)) {
            if (candidate->isVisible()) found = candidate;
        }
        return found != nullptr;
    }, 5000)) << name;
    return found;
}

void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

TEST(CleanseFieldsEditor, EveryControlOfAFieldReachesTheStoredTextAndVisitedFieldsStayUnchanged) {
    EditorFlow flow("Cleanse Fields", "Task002");
    // Starts as completed, so that the last check on t3 can show that the save reset it.
    flow.setup("t3").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(named<QLabel>(dialog, "cleanseSummary")->text(), "No cleanse actions");
    EXPECT_EQ(named<QLabel>(dialog, "panelTitle")->text(), "Amount");  // the first field is selected

    clickRow(dialog, "Vendor");
    EXPECT_EQ(soon<QLabel>(dialog, "panelTitle")->text(), "Vendor");
    retypeLine(soon<QLineEdit>(dialog, "outputFieldName"), "Supplier");
    soon<QRadioButton>(dialog, "nullReplace")->click();
    settle();
    // Switching replacement on preselects the type's default, here the empty string of a text
    // field.
    EXPECT_TRUE(soon<QRadioButton>(dialog, "nullDefault")->isChecked());
    EXPECT_EQ(soon<QRadioButton>(dialog, "nullDefault")->text(), "Default for type ('')");
    soon<QRadioButton>(dialog, "nullCustom")->click();
    settle();
    QTest::keyClicks(soon<QLineEdit>(dialog, "replacementValue"), "n/a");
    soon<QCheckBox>(dialog, "trim")->click();
    soon<QCheckBox>(dialog, "changeCase")->click();
    settle();
    auto* cases = soon<QComboBox>(dialog, "caseMode");
    cases->setCurrentIndex(2);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit cases->activated(2);
    settle();
    // Trim and changeCase are both on for Vendor, yet they count as one string cleanse.
    EXPECT_EQ(named<QLabel>(dialog, "cleanseSummary")->text(), "NULL replacements, 1 rename, 1 string cleanse");

    clickRow(dialog, "Posted");
    EXPECT_EQ(soon<QLabel>(dialog, "panelTitle")->text(), "Posted");
    EXPECT_FALSE(soon<QCheckBox>(dialog, "convertType")->isChecked());
    soon<QCheckBox>(dialog, "convertType")->click();
    settle();
    auto* type = soon<QComboBox>(dialog, "outputType");
    // Posted is a date already, so ticking the conversion proposes DATE and brings up the format
    // panel.
    EXPECT_EQ(type->currentText(), "DATE");
    EXPECT_NE(soon<DateFormatPickerPanel>(dialog, "dateFormatPanel"), nullptr);
    type->setCurrentIndex(type->findText("TIMESTAMP"));
    emit type->activated(type->currentIndex());
    settle();
    EXPECT_EQ(soon<QComboBox>(dialog, "outputType")->currentText(), "TIMESTAMP");
    named<QCheckBox>(dialog, "removeNullRows")->click();

    // The filter looks at output names too; nothing matched reads "No input fields".
    auto* filter = named<QLineEdit>(dialog, "fieldFilter");
    // No source name contains "suppl"; Vendor matches through its new output name. The next keys
    // are appended, giving "supplzzz", which matches nothing.
    QTest::keyClicks(filter, "suppl");
    EXPECT_EQ(named<QListWidget>(dialog, "fieldList")->count(), 1);
    QTest::keyClicks(filter, "zzz");
    EXPECT_TRUE(named<QLabel>(dialog, "noInputFields")->isVisible());
    filter->clear();
    clickRow(dialog, "Vendor");
    // Vendor's typed value survived the visit to Posted and the filtering.
    EXPECT_EQ(soon<QLineEdit>(dialog, "replacementValue")->text(), "n/a");
    shoot(dialog, kTransformSuite, "cleanse_fields");

    // Auto-numbering goes off while the table name is still empty, so the save is refused and the
    // dialog stays open.
    toggleSwitch(dialog, "autoNumber");
    saveEditor(dialog);
    EXPECT_EQ(named<QLabel>(dialog, "cleanseError")->text(), "Enter an output table name, or turn auto-numbering on.");
    EXPECT_TRUE(dialog->isVisible());
    retypeLine(named<QLineEdit>(dialog, "outputTableName"), " Cleaned ");
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());

    // Amount was never changed and is left out. The actions stand in a fixed order, not that of
    // the clicks: the null replacement was chosen first and is written last.
    const std::string stored =
        R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":true,"removeNullColumns":false,)"
        R"("fields":[{"sourceFieldName":"Vendor","outputFieldName":"Supplier","outputFieldType":{"type":"VARCHAR"},)"
        R"("actions":[{"actionType":"trim","enabled":true},{"actionType":"changeCase","enabled":true,"caseMode":"title"},)"
        R"({"actionType":"replaceNull","enabled":true,"replacementMode":"custom","replacementValue":"n/a"}]},)"
        R"({"sourceFieldName":"Posted","outputFieldName":"Posted","outputFieldType":{"type":"TIMESTAMP"},)"
        R"("actions":[{"actionType":"convertType","enabled":true,"conversionMode":"flexibleDate",)"
        R"("targetType":{"type":"TIMESTAMP"},"dateParse":{"mode":"auto"}}]}]})";
    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.inputData, stored);
    EXPECT_EQ(task.outputTableName, "Cleaned");
    // The output list still holds the untouched Amount, and the rename keeps Vendor's place.
    EXPECT_EQ(fieldNames(task.outputFieldList), (std::vector<std::string>{"Amount", "Supplier", "Posted"}));
    EXPECT_EQ(task.settingsStatus, task.determineSettingsStatus());
    EXPECT_EQ(flow.task("t3").status, TaskStatus::notProcessed);

    // Reopened and saved unchanged, the text is the same.
    QDialog* again = flow.open("t2", AppMode::Fernhollow);
    EXPECT_FALSE(named<QCheckBox>(again, "autoNumber")->isChecked());
    clickRow(again, "Vendor");
    clickRow(again, "Posted");
    saveEditor(again);
    ASSERT_SOON(!again->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, stored);
}

TEST(CleanseFieldsEditor, DuplicateNamesAreRefusedAndAGoneFieldIsKept) {
    EditorFlow flow("Cleanse Fields", "Task002");
    // A short form without version or actions, naming a source field that the input lacks.
    flow.setup("t2").inputData = R"({"fields":[{"sourceFieldName":"Old","outputFieldName":"New"}]})";
    QDialog* dialog = flow.open("t2", AppMode::ACL_Analytics);
    EXPECT_EQ(dialog->findChild<QCheckBox*>("autoNumber"), nullptr);  // no output table section in ACL mode
    auto* list = named<QListWidget>(dialog, "fieldList");
    // Three input fields plus the stored Old, which is listed last.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->data(Qt::UserRole).toString(), "Old");
    clickRow(dialog, "Old");
    EXPECT_FALSE(soon<QLineEdit>(dialog, "outputFieldName")->isEnabled());
    clickRow(dialog, "Vendor");
    // Blanks are trimmed and case is ignored, so this clashes with Amount.
    retypeLine(soon<QLineEdit>(dialog, "outputFieldName"), " amount ");
    EXPECT_EQ(named<QLabel>(dialog, "cleanseError")->text(), "Duplicate output field name: \"amount\".");  // the later entry's name
    shoot(dialog, kTransformSuite, "cleanse_fields_duplicate");
    saveEditor(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // Back under its own name Vendor has no change left to store, so only Old is written, now
    // marked missingSource.
    retypeLine(soon<QLineEdit>(dialog, "outputFieldName"), "Vendor");
    EXPECT_FALSE(named<QLabel>(dialog, "cleanseError")->isVisible());
    saveEditor(dialog);
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData,
              R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":false,"removeNullColumns":false,)"
              R"("fields":[{"sourceFieldName":"Old","outputFieldName":"New","outputFieldType":{"type":"VARCHAR"},)"
              R"("missingSource":true,"actions":[]}]})");
}

}  // namespace
}  // namespace fernhollow::ui::testing
