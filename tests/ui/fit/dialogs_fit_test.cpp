/*
 * Opens the Benford results, the CSV import screen and the task properties over a laptop-sized
 * window and measures whether their contents fit. Each test shows the window first, opens its
 * screen as a child of it, lets the event loop settle so that the layout is final, takes a
 * screenshot and only then compares rectangles. The window lives on the stack and owns its screen,
 * so a screen still alive at the end of the test goes with it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include "../editors/editor_test_flow.h"
#include "core/table_viewer/benford_results.h"
#include "fit_checks.h"
#include "support/gtest_qtry.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/page/task_properties_dialog.h"
#include "ui/viewer/benford_results_viewer.h"

namespace fernhollow::ui::testing {
namespace {

// The results of a leading-digit test of `digits` digits, every value a little off.
BenfordResults benfordResults(int digits) {
    BenfordResults results;
    // The range holds the numbers of that many digits without a leading zero: 1 to 9, 10 to 99,
    // and 100 to 999 for any other argument.
    const int first = digits == 1 ? 1 : digits == 2 ? 10 : 100;
    const int last = digits == 1 ? 9 : digits == 2 ? 99 : 999;
    for (int digit = first; digit <= last; ++digit) {
        BenfordResultRow row;
        row.digit = digit;
        row.actualCount = 10 + digit % 7;
        // An even share for each row: 100 / 9, about 11.1, for one digit and 100 / 90, about 1.11,
        // for two.
        row.expectedPercent = 100.0 / (last - first + 1);
        // Odd digits come out a tenth above the expected share and even ones a tenth below, so the
        // differences carry both signs.
        row.actualPercent = row.expectedPercent * (digit % 2 ? 1.1 : 0.9);
        row.differencePercent = row.actualPercent - row.expectedPercent;
        results.rows.push_back(row);
    }
    // The summary is computed from the rows, so the loop must have filled them first.
    results.summary = BenfordResults::summarize(results.rows, digits, "Amount", "Invoices", 3);
    return results;
}

TEST(DialogFit, BenfordResultsLieInsideTheWindowWithCloseAndCopyShowing) {
    for (int digits : {1, 2}) {
        SCOPED_TRACE(digits);
        QWidget window;
        placeLaptopWindow(window);
        auto* dialog = new BenfordResultsDialog(benfordResults(digits), &window);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        settle();
        shoot(dialog, "fit", "benford_results_" + QString::number(digits));
        expectInsideWindow(dialog, &window);
        expectButtonShowing(dialog, dialog->copyButton());
        auto* close = dialog->findChild<QToolButton*>("benfordClose");
        ASSERT_NE(close, nullptr);
        // The close button is a QToolButton, which expectButtonShowing does not take, so its
        // rectangle is mapped into the dialog and compared here.
        EXPECT_TRUE(dialog->rect().contains(QRect(close->mapTo(dialog, QPoint(0, 0)), close->size())));
        dialog->reject();
    }
}

TEST(DialogFit, CsvWizardColumnTypesOpenToEveryChoice) {
    fernhollow::testing::TempDir dir;
    const std::string csv = (dir / "ledger.csv").string();
    fernhollow::testing::writeFile(csv, "Id,Posted,Amount,Memo\n1,2024-01-31,12.5,first\n2,2024-02-01,7,second\n");
    QWidget window;
    placeLaptopWindow(window);
    CsvImportScreenInputs inputs;
    inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
    inputs.initialPath = csv;
    auto* screen = new CsvImportScreen(inputs, nullptr, &window);
    screen->setGeometry(window.rect());
    screen->show();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
    settle();
    shoot(screen, "fit", "csv_wizard");
    // "Ignore" comes last: the type lists show every choice.
    expectCombosOpenToRows(screen, "fit", "csv_wizard", 100);
}

// Every property's name reads whole, also beside a long configuration text.
TEST(DialogFit, TaskPropertiesShowEveryNameWhole) {
    QWidget window;
    placeLaptopWindow(window);
    AnalyticsTask task = makeTask("Join Table", "t2", "Vendor match");
    task.fieldPropagationStatus = "completed";
    task.inputData = R"({"mode":"advanced","conditions":[{"left":"VendorNumber","op":"=","right":"SupplierNumber"},)"
                     R"({"left":"InvoiceDateTimeStamp","op":">=","right":"ContractStartDateTimeStamp"}]})";
    task.filter = "Amount >= 1000";
    auto* dialog = new TaskPropertiesDialog(task, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    settle();
    shoot(dialog, "fit", "task_properties");
    expectInsideWindow(dialog, &window);
    // Counts the labels checked: without it the loop would pass on a dialog in which no visible
    // label ends with a colon.
    int names = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().endsWith(':') || !label->isVisible()) continue;
        ++names;
        // A label narrower than its size hint has less room than its text asks for.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut off";
    }
    EXPECT_GT(names, 0);
    dialog->reject();
}

}  // namespace
}  // namespace fernhollow::ui::testing
