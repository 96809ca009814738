/*
 * Drives the table viewer through a real main window and checks paging, the filter bar, cell
 * filters, header sorting, cell text and task data against tables in a temporary DuckDB project.
 * Each test builds its own ViewerWindow, opens a viewer in a dialog or in the workspace's data
 * view, and waits for loading to finish before it reads the grid. Filters, sorts and moves reload
 * the viewer while the event loop runs, so an action is followed by a timed wait on the state, a
 * label or a popup. The free helpers find widgets by object name and report missing or hidden ones
 * as null or empty. All database work goes through the one DuckDbManager instance, so a test must
 * drop its window and close the project before the next one opens its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/shell/main_page_state.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "support/visible_top_level.h"
#include "ui/formula/formula_rich_field.h"
#include "ui/sidebar/anchored_popup.h"
#include "ui/sidebar/workspace_view_close_button.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/table_viewer_dialog.h"
#include "ui/viewer/table_viewer_model.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow {
namespace {

const QString kViewerSuite = QStringLiteral("viewer");

// A window on a fresh project with a 1,000-row table whose name needs quotes and a small people table.
class ViewerWindow {
public:
    // The database path lies inside dir_, so dir_ has to be declared before path_. The project
    // must be open before the schema and the sample tables can be created in it, and the window is
    // built once they exist.
    ViewerWindow() : path_((dir_ / "viewer.qxj").string()) {
        auto& manager = DuckDbManager::instance();
        manager.openProject(path_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // Amount is (range * 7919) % 100000 / 100, so id 1 holds 0.00 and id 2 holds 79.19. 7919
        // shares no factor with 100000, so the 1,000 amounts all differ and only id 1 has zero;
        // the "Amount > 0" checks count on that to get 999 rows. Ids run from 1 to 1000 in table
        // order. In People the apostrophe in the first name and the NULL city in the last row are
        // needed by the cell filter test.
        manager.execute(
            "CREATE TABLE \"Sales 2024\" AS SELECT range + 1 AS id, 'Customer ' || (range + 1) AS Customer, "
            "((range * 7919) % 100000 / 100.0)::DECIMAL(18,2) AS Amount, DATE '2024-01-01' + (range % 366)::INTEGER AS "
            "Posted, TIMESTAMP '2024-01-01 08:30:00' + to_minutes(range * 37) AS Stamp, range % 3 = 0 AS Flagged "
            "FROM range(1000);"
            "CREATE TABLE People (Name VARCHAR, City VARCHAR, Age INTEGER);"
            "INSERT INTO People VALUES ('O''Brien', 'Cork', 41), ('Ann Smith', 'Leeds', 35), ('Bo', NULL, 29);");
        window = std::make_unique<ui::MainWindow>(manager);
        window->resize(1600, 900);
        window->pageState().setProject(path_);
        dataView = ui::TableDataView::install(*window);
        window->showMainPage();
        window->show();
        // Checks based on isVisible() and keyboard focus need a window that is really on screen.
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first so that no viewer outlives the open project. The members are destroyed
    // after this body, so the temporary directory is removed only once the database is closed.
    ~ViewerWindow() {
        window.reset();
        DuckDbManager::instance().closeProject();
    }

    testing::TempDir dir_;
    std::string path_;
    std::unique_ptr<ui::MainWindow> window;
    // A plain pointer to the view installed in the window; it must not be used after window is
    // reset.
    ui::TableDataView* dataView = nullptr;
};

// Gives an empty string for a label that is missing or hidden, so comparing the result with real
// text also proves that the label is visible.
QString text(ui::UnifiedTableViewer* viewer, const char* name) {
    auto* label = viewer->findChild<QLabel*>(name);
    return label && label->isVisible() ? label->text() : QString();
}

// Runs the event loop for up to 10 seconds until the load is done. A timeout fails the test but
// leaves only this helper, so the caller carries on with its next line.
void waitLoaded(ui::UnifiedTableViewer* viewer) { QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000); }

// Shows the People table in the workspace's data view; the viewer once it has loaded, or null.
ui::UnifiedTableViewer* showPeopleInline(ViewerWindow& ui) {
    // The table name is set before the mode, so the page already knows which table to show when it
    // switches to the data view.
    ui.window->pageState().setViewedTableName(std::string("People"));
    ui.window->pageState().setViewMode(UiViewMode::ViewData);
    auto* view = ui.dataView;
    // The viewer does not have to exist yet at this point, so the wait covers both its creation
    // and the view becoming visible. After 5 seconds without it the caller gets null and has to
    // assert on that.
    const bool shown = fernhollow::testing::waitForEvent([view] { return view->viewer() && view->isVisible(); }, 5000);
    if (!shown) return nullptr;
    waitLoaded(view->viewer());
    return view->viewer();
}

// Runs the menu entry whose text matches exactly. A null menu, a disabled entry or an absent label
// fails the test, but the fatal checks return only from this helper.
void trigger(QMenu* menu, const QString& label) {
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        if (action->text() == label) {
            ASSERT_TRUE(action->isEnabled()) << label.toStdString();
            // The menu is closed first so that it is not still open over the viewer while the
            // action's handlers run, which trigger() calls directly.
            menu->close();
            action->trigger();
            return;
        }
    FAIL() << "no action " << label.toStdString();
}

// Null stands for both "never created" and "hidden", so the same call can wait for a popup to open
// or to go away.
ui::AnchoredPopup* findPopup(QWidget* window, const char* name) {
    auto* popup = window->findChild<ui::AnchoredPopup*>(name);
    return popup && popup->isVisible() ? popup : nullptr;
}

ui::AnchoredPopup* openedPopup(QWidget* window, const char* name) {
    // The wait sits in a lambda without a result because the QTRY macros leave their function with
    // a bare return on failure, which would not compile in a function that returns a pointer.
    // After a timeout the second lookup returns null.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(findPopup(window, name) != nullptr, 5000); }();
    return findPopup(window, name);
}

// Accepts a null popup so that calls can be chained: a popup that never opened ends as a null
// entry, which choose() reports with the popup's name and the label.
QPushButton* popupEntry(ui::AnchoredPopup* popup, const QString& label) {
    if (popup)
        for (auto* entry : popup->findChildren<QPushButton*>())
            if (entry->text() == label) return entry;
    return nullptr;
}

// Keeps the order in which the buttons are found, so comparing the list checks the order of the
// choices as well as their texts.
QStringList popupEntries(ui::AnchoredPopup* popup) {
    QStringList labels;
    if (popup)
        for (auto* entry : popup->findChildren<QPushButton*>()) labels << entry->text();
    return labels;
}

// Clicks a choice of the popup named `name` in the viewer's window.
void choose(ui::UnifiedTableViewer* viewer, const char* name, const QString& label) {
    auto* entry = popupEntry(openedPopup(viewer->window(), name), label);
    ASSERT_TRUE(entry) << name << ": no entry " << label.toStdString();
    QTest::mouseClick(entry, Qt::LeftButton);
}

// Reads the first column of the first row straight from the database, giving the tests an expected
// value that did not pass through the viewer. No rows gives an empty string.
std::string viewerScalar(const std::string& sql) {
    auto rows = DuckDbManager::instance().query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// Starts at the first record, jumps to the end with the slider and steps back by one, checking the
// row numbers and the move buttons at each stop.
TEST(TableViewerScreen, ADialogPagesALargeTableToItsLastRecords) {
    ViewerWindow ui;
    auto* dialog = ui::openTableViewer(*ui.window, "Sales 2024");
    ASSERT_TRUE(dialog);
    // In a 1600 by 900 window the box ends at x = 188 + 1404 = 1592 and y = 92 + 756 = 848,
    // leaving 8 pixels at the right and 52 at the bottom.
    EXPECT_EQ(ui::TableViewerDialog::boxFor(QSize(1600, 900)), QRect(188, 92, 1404, 756));
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    EXPECT_EQ(text(viewer, "rowCountLabel"), QStringLiteral("1,000 rows"));
    EXPECT_EQ(text(viewer, "viewerTitle"), QStringLiteral("Table: Sales 2024"));
    auto* up = viewer->findChild<QToolButton*>("moveUp");
    auto* down = viewer->findChild<QToolButton*>("moveDown");
    ASSERT_TRUE(up && down && up->isVisible());
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    auto* grid = viewer->grid();
    // The model holds a block of 200 records at first, not the whole table, so a grid row is not
    // in general a record number.
    EXPECT_EQ(grid->model()->rowCount(), 200);
    EXPECT_EQ(grid->horizontalHeader()->height(), 56);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        EXPECT_GE(grid->columnWidth(c), 150);
        EXPECT_LE(grid->columnWidth(c), 750);
    }
    // The amount column is right-aligned with its two decimals.
    EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("79.19"));
    EXPECT_TRUE(grid->model()->index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("dialog_first_page"));

    // The slider's scale runs upwards: 0.0 is the end of the table, not its start. There the model
    // holds just one screen of records, so the last row is record 1000 and the first is 1000 -
    // perScreen + 1.
    viewer->releaseSliderAt(0.0);
    waitLoaded(viewer);
    // The cast is unchecked and relies on the grid using a TableViewerModel. The pointer is used
    // again after the next load, so the grid has to keep the same model object across loads.
    auto* model = static_cast<ui::TableViewerModel*>(grid->model());
    const int shown = model->rowCount();
    const int perScreen = viewer->state().recordsPerScreen();
    EXPECT_EQ(shown, perScreen);
    EXPECT_EQ(model->recordNumber(shown - 1), 1000);
    // Ids equal record numbers in this table, so the cell's text confirms that the rows fetched
    // are the ones the numbering claims.
    EXPECT_EQ(model->displayText(0, 0).toLongLong(), model->recordNumber(0));
    EXPECT_EQ(model->displayText(shown - 1, 0), QStringLiteral("1000"));
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_EQ(viewer->findChild<QSlider*>("navigatorSlider")->value(), 0);
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("dialog_last_page"));
    QTest::mouseClick(up, Qt::LeftButton);
    waitLoaded(viewer);
    // One click moves by a single record, so the last row goes from 1000 to 999 while the number
    // of rows shown stays the same.
    EXPECT_EQ(model->recordNumber(shown - 1), 999);
    dialog->close();
}

// Applies a valid condition, then a text with a second statement, and checks that the refusal
// keeps the previous filter and leaves the table alone.
TEST(TableViewerScreen, TheFilterBarTakesOneConditionAndRefusesMore) {
    ViewerWindow ui;
    auto* dialog = ui::openTableViewer(*ui.window, "Sales 2024");
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    auto* edit = viewer->findChild<QPlainTextEdit*>("filterEdit");
    edit->setFocus();
    QTest::keyClicks(edit, "id > 990");
    QTest::keyClick(edit, Qt::Key_Return);
    // Ids 991 to 1000 match, hence 10 rows; the label keeps the full count beside the filtered
    // one.
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 10 of 1,000 rows"), 10000);
    EXPECT_EQ(viewer->grid()->model()->rowCount(), 10);
    EXPECT_TRUE(viewer->findChild<QToolButton*>("clearFilter")->isVisible());
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("viewer_with_filter"));

    // Emptying the editor applies nothing by itself. The filter of 10 rows stays in force until
    // Return, which is why it can still be seen after the refusal below.
    edit->clear();
    QTest::keyClicks(edit, "1=1; DROP TABLE \"Sales 2024\"");
    QTest::keyClick(edit, Qt::Key_Return);
    auto* band = viewer->findChild<QLabel*>("codeNotValidBand");
    QTRY_VERIFY_WITH_TIMEOUT(band->isVisible(), 10000);
    EXPECT_TRUE(band->text().startsWith(QStringLiteral("Code not valid")));
    EXPECT_TRUE(band->text().contains(QStringLiteral("one condition")));
    EXPECT_EQ(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 10 of 1,000 rows"));
    // Asks the database directly, since the viewer's label could still show an old count if the
    // table were gone.
    EXPECT_EQ(viewerScalar("SELECT count(*) FROM \"Sales 2024\""), "1000");
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("filter_refused"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // The band goes away on the first edit, with no wait and no need to apply again.
    EXPECT_FALSE(band->isVisible());

    QTest::mouseClick(viewer->findChild<QToolButton*>("clearFilter"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("1,000 rows"), 10000);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    dialog->close();
}

// The filter bar is the formula field: its hint says how to use it, typing a column's start offers
// the column and Tab inserts it, and F2 opens the picker with the viewer's columns.
TEST(TableViewerScreen, TheFilterBarCompletesColumnsAndF2PicksThem) {
    ViewerWindow ui;
    auto* dialog = ui::openTableViewer(*ui.window, "Sales 2024");
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    auto* edit = viewer->findChild<QPlainTextEdit*>("filterEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(),
              QStringLiteral("SQL WHERE clause \u2014 Enter to apply, Tab to insert, F2 for fields/variables"));
    auto* field = viewer->findChild<ui::FormulaRichField*>();
    ASSERT_NE(field, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, "Amou");
    QTRY_VERIFY_WITH_TIMEOUT(field->panelVisible(), 5000);
    bool offered = false;
    for (const auto& suggestion : field->shownSuggestions()) offered = offered || suggestion.insertText == "Amount";
    EXPECT_TRUE(offered) << "the viewer's column is offered";
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("filter_bar_completion"));
    // Down to the column in the card's order (function templates that mention amounts come first), then Tab.
    int position = 0;
    // Counts how many Down presses reach the column. Rows without item flags cannot be selected
    // and are not counted: with a heading, one function and then Amount, position ends at 1. Each
    // selectable row keeps in UserRole its index into shownSuggestions(), because list rows and
    // suggestions need not line up.
    for (int row = 0; row < field->suggestionList()->count(); ++row) {
        QListWidgetItem* item = field->suggestionList()->item(row);
        if (item->flags() == Qt::NoItemFlags) continue;
        const int index = item->data(Qt::UserRole).toInt();
        if (field->shownSuggestions()[static_cast<std::size_t>(index)].insertText == "Amount") break;
        ++position;
    }
    for (int i = 0; i < position; ++i) QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Trimmed because the inserted text may carry a space around the name.
    EXPECT_EQ(edit->toPlainText().trimmed(), QStringLiteral("Amount"));
    QTest::keyClicks(edit, " >= 0 AND ");

    QTest::keyClick(edit, Qt::Key_F2);
    auto* picker = testing::waitForVisibleTopLevel<ui::FieldVariablePickerDialog>();
    ASSERT_NE(picker, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(picker->shownInsertTexts().contains(QStringLiteral("id")), 5000);  // after the session's variables
    const QStringList offeredFields = picker->shownInsertTexts();
    for (const char* column : {"id", "Customer", "Amount", "Posted", "Stamp", "Flagged"})
        EXPECT_TRUE(offeredFields.contains(QString::fromLatin1(column))) << column;
    testing::saveScreenshot(picker, kViewerSuite, QStringLiteral("filter_bar_picker"));
    // pickShown() takes a position in the list as currently shown, so the index comes from the
    // same snapshot that was checked above.
    picker->pickShown(static_cast<int>(offeredFields.indexOf(QStringLiteral("id"))));
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), 5000);
    QTest::keyClicks(edit, " > 995");
    QTest::keyClick(edit, Qt::Key_Return);
    // The text is now "Amount >= 0 AND id > 995". No amount is negative, so only the id part
    // narrows, leaving 996 to 1000.
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 5 of 1,000 rows"), 10000);
    dialog->close();
}

// Filters from a cell holding an apostrophe and from a NULL cell, then checks that the data view
// remembers the condition under the table's name.
TEST(TableViewerScreen, ACellFilterInTheDataViewQuotesTheValueAndIsKeptForTheTable) {
    ViewerWindow ui;
    auto* viewer = showPeopleInline(ui);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(text(viewer, "rowCountLabel"), QStringLiteral("3 rows"));
    // Three rows need no paging, so the navigator stays hidden.
    EXPECT_FALSE(viewer->findChild<QWidget*>("navigator")->isVisible());
    viewer->startCellFilter(0, 0, viewer->mapToGlobal(QPoint(200, 200)));
    choose(viewer, "filterOperatorPopup", QStringLiteral("Equal (=)"));
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 1 of 3 rows"), 10000);
    // The cell holds O'Brien; the apostrophe has to be doubled in the SQL literal or the string
    // would end after the O.
    EXPECT_EQ(viewer->findChild<QPlainTextEdit*>("filterEdit")->toPlainText(), QStringLiteral("(Name = 'O''Brien')"));
    EXPECT_TRUE(viewer->grid()->model()->headerData(0, Qt::Horizontal).toString().contains(QStringLiteral("=")));
    // A NULL cell with "Equal" filters IS NULL; added to the existing filter it narrows to nothing.
    viewer->clearFilters();
    // The filtered grid has one row. Row 2, with the NULL city, is there again only after the
    // reload.
    waitLoaded(viewer);
    viewer->startCellFilter(2, 1, viewer->mapToGlobal(QPoint(200, 200)));
    choose(viewer, "filterOperatorPopup", QStringLiteral("Equal (=)"));
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 1 of 3 rows"), 10000);
    EXPECT_EQ(viewer->state().activeWhere(), "(City IS NULL)");
    testing::saveScreenshot(ui.window.get(), kViewerSuite, QStringLiteral("data_view_cell_filter"));
    EXPECT_EQ(ui.dataView->keptWhere("People"), "(City IS NULL)");
}

// The inline viewer's header closes with the workspace's shared close button: the table is let go.
TEST(TableViewerScreen, TheDataViewClosesWithTheWorkspaceCloseButton) {
    ViewerWindow ui;
    auto* viewer = showPeopleInline(ui);
    ASSERT_NE(viewer, nullptr);
    auto* close = viewer->findChild<ui::WorkspaceViewCloseButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing takes effect within the click itself, so the page state is read without waiting.
    EXPECT_EQ(ui.window->pageState().viewedTableName(), std::nullopt);
    EXPECT_EQ(ui.window->pageState().viewMode(), UiViewMode::Blank);
}

// Checks the choices per column type, where the cards are placed, and how a second cell filter is
// combined with one already active.
TEST(TableViewerScreen, CellFilterChoicesAreCardsAtTheCell) {
    ViewerWindow ui;
    auto* dialog = ui::openTableViewer(*ui.window, "Sales 2024");
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    const QPoint anchor = viewer->mapToGlobal(QPoint(260, 240));
    // The area a card must stay in: the dialog less a margin of 8 pixels on each side.
    const QRect inside = dialog->rect().adjusted(8, 8, -8, -8);
    const QStringList tail{QStringLiteral("Is NULL"), QStringLiteral("Is not NULL"), QStringLiteral("Cancel")};
    // One column to try, with the tallest card allowed and the operators expected before the
    // shared tail. Text offers equality only, a number adds the four order comparisons, and a date
    // compares by day.
    struct Case {
        int column;
        const char* name;
        int maxHeight;
        QStringList operators;
    };
    const Case cases[] = {
        {1, "Customer", 230, {QStringLiteral("Equal (=)"), QStringLiteral("Not equal (<>)")}},
        {2, "Amount", 360,
         {QStringLiteral("Equal (=)"), QStringLiteral("Not equal (<>)"), QStringLiteral("Greater (>)"),
          QStringLiteral("Greater or equal (>=)"), QStringLiteral("Less (<)"), QStringLiteral("Less or equal (<=)")}},
        {3, "Posted", 280,
         {QStringLiteral("Same calendar day"), QStringLiteral("Not same day"), QStringLiteral("Before"),
          QStringLiteral("After")}},
    };
    for (const auto& c : cases) {
        viewer->startCellFilter(0, c.column, anchor);
        auto* popup = openedPopup(dialog, "filterOperatorPopup");
        ASSERT_TRUE(popup) << c.name;
        EXPECT_EQ(popupEntries(popup), c.operators + tail) << c.name;
        EXPECT_EQ(popup->findChild<QLabel*>("filterColumnName")->text(), QString::fromUtf8(c.name));
        const QRect card = popup->card()->geometry();
        // The card's position is relative to its popup yet equals the anchor in dialog
        // coordinates, so the popup's origin has to coincide with the dialog's.
        EXPECT_EQ(card.topLeft(), dialog->mapFromGlobal(anchor)) << c.name;
        EXPECT_EQ(card.width(), 248);
        EXPECT_LE(card.height(), c.maxHeight) << c.name;
        testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("operator_popup_") + QString::fromUtf8(c.name).toLower());
        // Escape is sent to whatever has the focus, so this also needs the popup to have taken it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The next round looks for a popup of the same name, so this one has to be gone first or
        // it would be found instead.
        QTRY_VERIFY_WITH_TIMEOUT(findPopup(dialog, "filterOperatorPopup") == nullptr, 2000);
    }
    EXPECT_FALSE(viewer->state().hasActiveFilter());

    // Near the window's bottom right corner the card stays inside.
    viewer->startCellFilter(0, 2, dialog->mapToGlobal(QPoint(dialog->width() - 2, dialog->height() - 2)));
    auto* cornered = openedPopup(dialog, "filterOperatorPopup");
    ASSERT_TRUE(cornered);
    EXPECT_TRUE(inside.contains(cornered->card()->geometry()));
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("operator_popup_at_the_corner"));
    choose(viewer, "filterOperatorPopup", QStringLiteral("Greater (>)"));
    // Row 0 holds amount 0.00, so "Greater" becomes Amount > 0 and drops only id 1.
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 999 of 1,000 rows"), 10000);

    // With a filter on, "Existing filter" asks first; Cancel and a press outside change nothing.
    viewer->startCellFilter(1, 0, anchor);
    auto* existing = openedPopup(dialog, "existingFilterPopup");
    ASSERT_TRUE(existing);
    EXPECT_EQ(popupEntries(existing),
              (QStringList{QStringLiteral("Add to filter"), QStringLiteral("Replace filter"), QStringLiteral("Cancel")}));
    EXPECT_EQ(existing->card()->geometry().topLeft(), dialog->mapFromGlobal(anchor));
    EXPECT_EQ(existing->card()->width(), 288);
    EXPECT_LE(existing->card()->height(), 200);
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("existing_filter_popup"));
    choose(viewer, "existingFilterPopup", QStringLiteral("Cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(findPopup(dialog, "existingFilterPopup") == nullptr, 2000);
    // Cancel must end the whole request: the operator popup, normally the next step, does not
    // follow.
    EXPECT_EQ(findPopup(dialog, "filterOperatorPopup"), nullptr);
    viewer->startCellFilter(1, 0, anchor);
    existing = openedPopup(dialog, "existingFilterPopup");
    ASSERT_TRUE(existing);
    // The popup reaches beyond its card, so a press at (20, 20), up and left of the card at the
    // anchor, counts as a press outside.
    QTest::mouseClick(existing, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(findPopup(dialog, "existingFilterPopup") == nullptr, 2000);
    EXPECT_EQ(findPopup(dialog, "filterOperatorPopup"), nullptr);
    EXPECT_EQ(viewer->state().activeWhere(), "(Amount > 0)");

    // "Add to filter" narrows: the first row now holds id 2 (id 1, with amount 0, is filtered out).
    viewer->startCellFilter(0, 0, anchor);
    choose(viewer, "existingFilterPopup", QStringLiteral("Add to filter"));
    choose(viewer, "filterOperatorPopup", QStringLiteral("Less or equal (<=)"));
    // Of ids 1 and 2, the first fails the amount condition, which leaves one row. Both conditions
    // keep their own parentheses, so joining them with AND cannot change what either means.
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 1 of 1,000 rows"), 10000);
    EXPECT_EQ(viewer->state().activeWhere(), "(Amount > 0) AND (id <= 2)");
    // "Replace filter" starts again from the clicked cell.
    viewer->startCellFilter(0, 1, anchor);
    choose(viewer, "existingFilterPopup", QStringLiteral("Replace filter"));
    choose(viewer, "filterOperatorPopup", QStringLiteral("Not equal (<>)"));
    // Row 0 is still id 2, so every customer but one matches. The label read "Filtered 1" before,
    // so the wait cannot be met by the old text.
    QTRY_COMPARE_WITH_TIMEOUT(text(viewer, "rowCountLabel"), QStringLiteral("Filtered 999 of 1,000 rows"), 10000);
    EXPECT_EQ(viewer->state().activeWhere(), "(Customer <> 'Customer 2')");
    dialog->close();
}

// Sorts by Amount from the header menu, then removes the sort through its chip and expects table
// order again.
TEST(TableViewerScreen, QuickSortFromTheHeaderMenuOrdersTheWholeTable) {
    ViewerWindow ui;
    auto* dialog = ui::openTableViewer(*ui.window, "Sales 2024");
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    auto* menu = viewer->showHeaderMenu(viewer->mapToGlobal(QPoint(300, 200)), 2);
    for (QAction* action : menu->actions()) {
        // No quicksort is active yet, so there is nothing to turn off.
        if (action->text() == QStringLiteral("Turn off quicksort")) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    trigger(menu, QStringLiteral("Quicksort descending"));
    waitLoaded(viewer);
    auto* model = static_cast<ui::TableViewerModel*>(viewer->grid()->model());
    // The expected maximum is taken over all 1,000 rows; sorting only the loaded block of 200
    // could put a smaller amount on top.
    EXPECT_EQ(model->displayText(0, 2).toStdString(), viewerScalar("SELECT max(Amount)::VARCHAR FROM \"Sales 2024\""));
    EXPECT_TRUE(model->headerTitle(2).endsWith(QStringLiteral("\u2193")));
    auto* chip = viewer->findChild<QWidget*>("quickSortChip");
    EXPECT_TRUE(chip->isVisible());
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("quick_sort"));
    QTest::mouseClick(viewer->findChild<QToolButton*>("quickSortChipClose"), Qt::LeftButton);
    waitLoaded(viewer);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_EQ(model->displayText(0, 0), QStringLiteral("1"));
    dialog->close();
}

// Each cell shows what the table holds, as DuckDB writes it: every digit of a wide decimal, the
// infinite dates by name, the fraction of a second; a date-time at midnight shows as its date.
TEST(TableViewerScreen, CellsShowWhatTheTableHoldsAsDuckDbWritesIt) {
    ViewerWindow ui;
    // The second decimal has 21 significant digits, more than a double can carry, so a detour
    // through floating point would change its text.
    DuckDbManager::instance().execute(
        "CREATE TABLE Edges AS SELECT * FROM (VALUES "
        "(1, 0.000000000001::DECIMAL(38,12), DATE 'infinity', TIMESTAMP '2024-03-05 00:00:00'),"
        "(2, 123456789.123456789012::DECIMAL(38,12), DATE '-infinity', TIMESTAMP '2024-03-05 10:15:30.25'),"
        "(3, -1::DECIMAL(38,12), DATE '2024-02-29', TIMESTAMP 'infinity')) t(id, Tiny, Day, Stamp)");
    auto* dialog = ui::openTableViewer(*ui.window, "Edges");
    auto* viewer = dialog->viewer();
    waitLoaded(viewer);
    auto* model = static_cast<ui::TableViewerModel*>(viewer->grid()->model());
    ASSERT_EQ(model->rowCount(), 3);
    const char* const names[] = {"id", "Tiny", "Day", "Stamp"};
    // Column 0 is left out because id serves as the key: grid row 0 is compared with id 1, row 1
    // with id 2, and so on.
    for (int column = 1; column <= 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            const std::string name = names[column];
            // A Stamp equal to its own date is at midnight and is expected as the date alone: row
            // 1 gives 2024-03-05, while row 2 keeps its time and fraction.
            const std::string shown = name == "Stamp" ? "CASE WHEN Stamp = Stamp::DATE THEN Stamp::DATE::VARCHAR ELSE "
                                                        "Stamp::VARCHAR END"
                                                      : "\"" + name + "\"::VARCHAR";
            const std::string expected = viewerScalar("SELECT " + shown + " FROM Edges WHERE id = " + std::to_string(row + 1));
            EXPECT_EQ(model->displayText(row, column).toStdString(), expected) << name << " row " << row + 1;
        }
    }
    dialog->close();
}

// A Comments task gets no dialog, only a message in the window's bar; a task with a result table
// opens that table.
TEST(TableViewerScreen, TaskDataOpensTheTaskTableOrSaysWhyNot) {
    ViewerWindow ui;
    AnalyticsTask comments("t1", "Comments", "", 0, "Note", {});
    EXPECT_EQ(ui::openTaskDataViewer(*ui.window, comments), nullptr);
    auto* bar = ui::MessageBar::current(ui.window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Data viewing is not available for Comments tasks"));
    // The table has to exist before the dialog opens, and its name must match the one handed to
    // the task below. As a copy of People it has 3 rows.
    DuckDbManager::instance().execute("CREATE TABLE Task002 AS SELECT * FROM People");
    AnalyticsTask sort("t2", "Sort Data", "", 0, "Task002", {});
    auto* dialog = ui::openTaskDataViewer(*ui.window, sort);
    ASSERT_TRUE(dialog);
    waitLoaded(dialog->viewer());
    EXPECT_EQ(text(dialog->viewer(), "rowCountLabel"), QStringLiteral("3 rows"));
    testing::saveScreenshot(dialog, kViewerSuite, QStringLiteral("task_data_dialog"));
    dialog->close();
}

}  // namespace
}  // namespace fernhollow
