// The View Tables ad-hoc dialogs, opened from the toolbar of a table on view in a 1280x800 window.
#include "../viewer/view_tables_fixture.h"
#include "fit_checks.h"

namespace fernhollow {
namespace {

class AdhocFit : public ViewTablesTest, public ::testing::WithParamInterface<std::string> {
protected:
    // A fixed size gives the fit checks the same limits in each case.
    AdhocFit() { window->setGeometry(0, 0, 1280, 800); }
};

TEST_P(AdhocFit, LiesInsideTheWindowWithItsButtonsAndListsShowing) {
    const std::string kind = GetParam();
    // The viewer may not exist yet, so it is tested before its state; the dialog is opened only
    // once the table has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(viewer() && !viewer()->state().isLoading(), 10000);
    auto* dialog = tap<QDialog>(kind.c_str());
    ASSERT_TRUE(dialog) << kind;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ui::testing::settle();
    QString name = QString::fromStdString(kind).replace(' ', '_');
    testing::saveScreenshot(dialog, QStringLiteral("fit"), QStringLiteral("adhoc_") + name);
    ui::testing::expectInsideWindow(dialog, window.get());
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // Dialogs differ in which of these buttons they have, so the check goes by object name and
        // skips hidden ones. A dialog with none of them passes this loop.
        const QString id = button->objectName();
        if (!button->isHidden() && (id == "adhocRun" || id == "adhocCancel" || id == "saveButton" || id == "cancelButton"))
            ui::testing::expectButtonShowing(dialog, button);
    }
    ui::testing::expectCombosOpenToRows(dialog, QStringLiteral("fit"), QStringLiteral("adhoc_") + name);
    dialog->reject();
}

// Each string serves twice: tap() finds the tool by it, and with blanks turned into underscores it
// names the screenshot. A new kind therefore needs the exact text that tap() looks for.
INSTANTIATE_TEST_SUITE_P(EveryKind, AdhocFit,
                         ::testing::Values("Extract Data", "Sort Data", "Duplicates", "Summarize", "Sequence",
                                           "Crosstab", "Define Field", "Cleanse Fields", "Count", "Total",
                                           "Statistics", "Benford Analysis", "Set Variable", "Comments",
                                           "Running Totals", "Flatten File", "Sample", "Export to Excel",
                                           "Export to Delimited"),
                         ui::testing::caseName);

}  // namespace
}  // namespace fernhollow
