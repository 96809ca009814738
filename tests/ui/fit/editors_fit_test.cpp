/*
 * Runs one fit check over a list of task editors, each as a test case of its own. A case builds a
 * small flow, opens the editor of task "t2" over a laptop-sized window, waits for the layout to
 * settle, and then checks the dialog's place, its buttons and its drop-down lists. The flow has to
 * be complete before the editor opens, since the source fields and the second input are there to
 * fill the form.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>

#include "../editors/editor_test_flow.h"
#include "fit_checks.h"

namespace fernhollow::ui::testing {
namespace {

// Every task editor, opened from the middle task of a small flow in a laptop-sized window.
const std::vector<std::string> kEditorKinds = {
    "Open Table",   "Import Data",    "Append",        "Export to Excel",  "Export to Delimited",
    "Export to PNG", "Comments",      "Set Variable",  "Do SCRIPT",        "Extract Data",
    "Sort Data",    "Define Field",   "Summarize",     "Duplicates",       "Count",
    "Total",        "Statistics",     "Benford Analysis", "Crosstab",      "Sample",
    "Running Totals", "Sequence",     "Join Table",    "Unique",           "Unpivot",
    "Flatten File", "Text to Columns", "Find and Replace", "Cleanse Fields", "Visualization",
};

class EditorFit : public ::testing::TestWithParam<std::string> {};

TEST_P(EditorFit, LiesInsideTheWindowWithItsButtonsAndListsShowing) {
    const std::string kind = GetParam();
    EditorProject project;
    EditorFlow flow(kind);
    // Wide enough sources that the field lists fill.
    std::vector<AclField> fields;
    // Even numbers become Character fields and odd ones Numeric, six of each, so lists restricted
    // to one of these types have more than the five rows asked for below.
    for (int i = 0; i < 12; ++i) fields.emplace_back("Field" + std::to_string(i), i % 2 ? "Numeric" : "Character", 1, 10);
    flow.setup("t1").setOutputFields(fields);
    // The two-table editors show their full form only with a second input.
    if (kind == "Join Table" || kind == "Find and Replace") {
        flow.tasks.push_back(makeTask("Open Table", "t4", "Vendors"));
        // The task was just appended, so back() is the "Vendors" source; one chained assignment
        // gives its input and its output table the same name.
        flow.tasks.back().inputData = flow.tasks.back().outputTableName = "Vendors";
        flow.tasks.back().setOutputFields(fields);
        flow.connect(3, 1);
    }
    placeLaptopWindow(flow.window);
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    ASSERT_NE(dialog, nullptr);
    // The table list is read on the worker.
    if (kind == "Open Table") {
        ASSERT_SOON(dialog->findChild<QComboBox*>("tableChoice") &&
                    dialog->findChild<QComboBox*>("tableChoice")->isVisible());
    }
    settle();
    QString name = QString::fromStdString(kind).replace(' ', '_');
    shoot(dialog, "fit", "editor_" + name);
    expectInsideWindow(dialog, &flow.window);
    for (const char* button : {"saveButton", "cancelButton", "deleteButton"}) {
        // A button that the editor lacks or hides is passed over; one that it offers must be
        // reachable without scrolling.
        auto* found = dialog->findChild<QPushButton*>(button);
        if (found && !found->isHidden()) expectButtonShowing(dialog, found);
    }
    expectCombosOpenToRows(dialog, "fit", "editor_" + name);
    dialog->reject();
}

// caseName is needed because test names may not hold blanks: "Sort Data" runs as "Sort_Data".
INSTANTIATE_TEST_SUITE_P(EveryKind, EditorFit, ::testing::ValuesIn(kEditorKinds),
                         caseName);

}  // namespace
}  // namespace fernhollow::ui::testing
