// The table viewer in the application as assembled, driven from the sidebar with the mouse and the
// keyboard: a table takes the number formats and variables of the flow's task that wrote it; the
// quick-sorted and the filtered column headers stand out in the light and the dark theme; a table
// of Benford results carries the Benford Analysis icon in its title.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/records/db_value.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "assembled_table_change.h"
#include "support/gtest_qtry.h"
#include "support/pixel_contrast.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/assembly/application_assembly.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/main_window.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/anchored_popup.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {
namespace {

// Starts the whole application on a small project and works the table viewer through real input,
// once in each theme. The fixture writes the project and closes it, lets the application open it,
// and tears both down in the opposite order. Tests open tables through openFromSidebar, which
// returns once the wanted table's rows are loaded, and compare what the grid shows with values
// read on the application's own database worker. Colour checks grab the rendered header or icon
// and read its pixels against the current theme. Anything the application does in the background
// is polled for, because it finishes after the input that caused it.
const QString kSuite = QStringLiteral("viewer");

// A right-click's context menu event, as the window system sends it after the press.
void rightClickAt(QWidget* widget, const QPoint& local) {
    // QTest's mouse clicks do not produce a context menu event, so one is sent by hand. It carries
    // the global position as well, because a menu is placed on the screen and not within the
    // widget.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

using fernhollow::testing::mostDistinctPixel;

// Each test gets its own temporary project and application, with the theme as its parameter. The
// DuckDB manager and the theme are shared by the whole process, so TearDown must put both back.
class ViewerTaskContext : public ::testing::TestWithParam<ThemeKind> {
protected:
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE ledger (id INTEGER, region VARCHAR, amount DOUBLE)");
        db.execute("INSERT INTO ledger VALUES (1, 'North', 1.5), (2, 'South', 22.25), (3, 'East', 333.125)");
        // range(9) yields 0 to 8, so digit runs from 1 to 9 and the table has the nine rows that
        // its test waits for.
        db.execute("CREATE TABLE digits AS SELECT range + 1 AS digit, 0.1 * (range + 1) AS actual FROM range(9)");
        TableMetadataRegistry::recordCreation("manual_entry", "CREATE TABLE digits AS ...", db, "digits");
        // The tag lives in the project's metadata and names ledger and amount as the source. The
        // table is otherwise an ordinary one filled by hand.
        TableMetadataRegistry::tagBenfordAnalysisTable("amount", db, 1, "ledger", "digits");
        // The application opens the project by its path, so the tables must be written and the
        // project closed before it starts.
        db.closeProject();
        Theme::instance().apply(GetParam());
        // The FakeCrontab keeps the application under test away from the crontab of the user
        // running it.
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        // The project opens in the background; the tests may only touch the sidebar or the flow
        // once its path is known.
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
        Theme::instance().apply(GetParam());  // after the start, which applies the stored setting
    }
    void TearDown() override {
        // The application goes first because it still works on the shared manager; only then is a
        // project that is still open closed. The theme goes back to light so that later tests do
        // not inherit the dark one.
        app.reset();
        if (db.isOpen()) db.closeProject();
        Theme::instance().apply(ThemeKind::light);
    }
    // Both themes run the same test, and without the suffix the second would overwrite the first
    // one's pictures.
    QString shotName(const QString& name) const {
        return name + (GetParam() == ThemeKind::dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }

    void changeAndReload(const std::string& sql) { fernhollow::testing::changeAndReload(*app, sql); }
    // Double-clicks the table's tile in the sidebar and waits for its rows in the data view.
    UnifiedTableViewer* openFromSidebar(const std::string& table, int rows) {
        // Waits for the tile, double-clicks it, then waits for the viewer. The caller names the
        // exact row count, so a table opened again after a change is not taken for ready while it
        // shows its old rows.
        SidebarTileList* tiles = app->sidebar().view()->list(SidebarItemKind::table);
        int row = -1;
        // The macro leaves its function with a plain return on failure, which a function returning
        // a pointer cannot compile, hence the lambda. After a timeout only the lambda ends, so the
        // row is checked again below.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((row = tileRow(tiles, table)) >= 0, 10000);
        }();
        if (row < 0) return nullptr;
        QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, tiles->tileRect(row).center());
        UnifiedTableViewer* viewer = nullptr;
        [&] {
            // The table's name is part of the condition because the viewer of a table opened
            // earlier may still be there, visible and fully loaded.
            QTRY_VERIFY_WITH_TIMEOUT((viewer = app->dataView().viewer()) != nullptr && viewer->isVisible() &&
                                         viewer->options().table == table && !viewer->state().isLoading() &&
                                         viewer->grid()->model()->rowCount() == rows,
                                     10000);
        }();
        return viewer;
    }
    // The position among the model's items is also the row that tileRect expects; -1 means the
    // sidebar does not list the table yet.
    static int tileRow(SidebarTileList* tiles, const std::string& name) {
        const auto& items = tiles->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    static int column(UnifiedTableViewer* viewer, const QString& name) {
        auto* model = viewer->grid()->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            // The header's tooltip begins with the column's name. The first match wins, so a name
            // looked up here must not be the beginning of an earlier column's name.
            if (model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith(name)) return c;
        }
        return -1;
    }
    static QStringList shownColumn(UnifiedTableViewer* viewer, int c) {
        QStringList shown;
        for (int r = 0; r < viewer->grid()->model()->rowCount(); ++r)
            shown << viewer->grid()->model()->index(r, c).data().toString();
        return shown;
    }
    // The amounts as DuckDB holds them, written with `decimals` places (none: DuckDB's own text).
    QStringList amountsRead(const std::string& table, std::optional<int> decimals) {
        QStringList read;
        bool done = false;
        // While the application runs, its worker does the database work, so the query is posted
        // there. The list is returned only after the completion callback has set done.
        app->window().databaseWorker().post(
            [&read, table, decimals](DuckDbManager& manager) {
                // There is no ORDER BY: the rows come in the table's own order, and comparing the
                // lists therefore checks the viewer's row order too.
                for (const auto& row : manager.query("SELECT amount, CAST(amount AS VARCHAR) FROM \"" + table + "\"")) {
                    if (!decimals) {
                        read << QString::fromStdString(dbValueText(row.value(1)));
                        continue;
                    }
                    char text[64];
                    // With three decimals 1.5 becomes "1.500" and 22.25 becomes "22.250".
                    std::snprintf(text, sizeof text, "%.*f", *decimals, std::stod(dbValueText(row.value(0))));
                    read << QString::fromLatin1(text);
                }
            },
            &app->window(), [&done] { done = true; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return read;
    }

    // Declared before the application and so destroyed after it, since the project file lies in
    // here.
    fernhollow::testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_P(ViewerTaskContext, ATableFromTheSidebarTakesTheFormatsAndVariablesOfTheTaskThatWroteIt) {
    auto& state = app->window().pageState();
    state.setCurrentFlow(std::nullopt, std::string("Quarterly"));
    FlowModel& flow = app->flow();
    const std::string open = flow.addTask(*TaskPalette::find("Open Table"), {40, 60});
    flow.editTask(open, [](AnalyticsTask& task) { task.inputData = "ledger"; });
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), {300, 60});
    flow.connectTasks(open, sort);
    flow.editTask(sort, [](AnalyticsTask& task) {
        task.outputTableName = "ledger_sorted";  // a name of its own is listed in the sidebar
        // The Sort hands on three fields, and only amount has decimals: three. These definitions,
        // not the DuckDB column types, are where the viewer must get its format.
        task.setOutputFields({AclField("id", "Numeric", 1, 4, 0), AclField("region", "Character", 5, 10),
                              AclField("amount", "Numeric", 15, 12, 3)});
    });
    TaskScalarVariable total;
    total.baseVariableName = "vTotal";
    total.qualifiedName = "vTotal.Task001";
    // The variable comes from the Open Table but is set on the Sort, the task that writes the
    // table, and that is where the viewer has to find it.
    total.sourceTaskId = open;
    total.sourceTableName = "ledger";
    total.sourceColumnName = "amount";
    total.dataType = "Decimal";
    flow.setTaskScalarVariables(sort, {total});
    const std::string output = flow.task(sort)->outputTableName;
    ASSERT_EQ(output, "ledger_sorted");
    // The table on file still holds a column of an earlier run that the Sort no longer hands on.
    changeAndReload("CREATE OR REPLACE TABLE \"" + output +
                    "\" AS SELECT *, 'old' AS memo FROM ledger ORDER BY amount DESC");

    // The Sort's table: its amounts with the Sort's three decimals, right-aligned.
    UnifiedTableViewer* viewer = openFromSidebar(output, 3);
    ASSERT_TRUE(viewer);
    const int amount = column(viewer, QStringLiteral("amount"));
    ASSERT_GE(amount, 0);
    EXPECT_EQ(shownColumn(viewer, amount), amountsRead(output, 3));
    // The table was written with the largest amount first, so 333.125 is on top and 1.5 comes
    // last.
    EXPECT_EQ(shownColumn(viewer, amount).value(0), QStringLiteral("333.125"));
    EXPECT_EQ(shownColumn(viewer, amount).value(2), QStringLiteral("1.500"));
    // The role holds a combination of flags, so the right-align bit is tested on its own; the
    // vertical part does not matter.
    EXPECT_TRUE(viewer->grid()->model()->index(0, amount).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);

    // F2 in its filter offers the Sort's fields (not the table's columns) and its variable.
    auto* filter = viewer->findChild<QPlainTextEdit*>(QStringLiteral("filterEdit"));
    ASSERT_TRUE(filter);
    // The click gives the filter the focus, without which F2 would go elsewhere.
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {}, QPoint(10, filter->viewport()->height() / 2));
    QTest::keyClick(filter, Qt::Key_F2);
    FieldVariablePickerDialog* picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = app->window().findChild<FieldVariablePickerDialog*>()) != nullptr &&
                                 picker->isVisible(),
                             10000);
    // The rows come once the project's session variables were read.
    QTRY_VERIFY_WITH_TIMEOUT(picker->shownInsertTexts().filter(QStringLiteral("vTotal.Task001")).size() == 1, 10000);
    const QStringList shown = picker->shownInsertTexts();
    // The fields are offered by name, not in the order id, region, amount in which the Sort lists
    // them.
    EXPECT_EQ(shown.mid(0, 3), (QStringList{QStringLiteral("amount"), QStringLiteral("id"), QStringLiteral("region")}))
        << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("memo")).isEmpty()) << shown.join(", ").toStdString();
    fernhollow::testing::saveScreenshot(&app->window(), kSuite, shotName(QStringLiteral("task_table_f2_picker")));
    // The picker has to be closed before the sidebar is used for the next table.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), 5000);

    // The table the Open Table only reads was written by no task: DuckDB's own text, no variable.
    viewer = openFromSidebar("ledger", 3);
    ASSERT_TRUE(viewer);
    // No task's format applies, so the first amount must show as DuckDB writes it and not as
    // 1.500.
    EXPECT_EQ(shownColumn(viewer, column(viewer, QStringLiteral("amount"))), amountsRead("ledger", std::nullopt));
    EXPECT_TRUE(viewer->options().variables.empty());

    // Run twice: the Sort's table written again with another row, opened again, formatted alike.
    changeAndReload("CREATE OR REPLACE TABLE \"" + output +
                    "\" AS SELECT * FROM ledger UNION ALL SELECT 4, 'West', 0.5 ORDER BY amount");
    // Four rows are expected now, so the wait cannot end on the three rows of the earlier version.
    viewer = openFromSidebar(output, 4);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(shownColumn(viewer, column(viewer, QStringLiteral("amount"))), amountsRead(output, 3));
    // This time the smallest amount comes first, and the new row's 0.5 takes the same three
    // decimals.
    EXPECT_EQ(shownColumn(viewer, column(viewer, QStringLiteral("amount"))).value(0), QStringLiteral("0.500"));
}

TEST_P(ViewerTaskContext, TheQuickSortAndFilteredColumnHeadersStandOutAndRead) {
    UnifiedTableViewer* viewer = openFromSidebar("ledger", 3);
    ASSERT_TRUE(viewer);
    QHeaderView* header = viewer->grid()->horizontalHeader();
    const int id = column(viewer, QStringLiteral("id"));
    const int region = column(viewer, QStringLiteral("region"));
    const int amount = column(viewer, QStringLiteral("amount"));
    ASSERT_TRUE(id >= 0 && region >= 0 && amount >= 0);

    // Quick sort from the amount header's menu.
    QSignalSpy loads(viewer, &UnifiedTableViewer::loadFinished);
    // Thirty pixels into the amount section, measured from where it currently lies in the
    // viewport, so a scrolled header would still be hit in the right column.
    rightClickAt(header->viewport(), QPoint(header->sectionViewportPosition(amount) + 30, header->height() / 2));
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = viewer->findChild<QMenu*>(QStringLiteral("quickSortMenu"))) != nullptr &&
                                 menu->isVisible(),
                             5000);
    QAction* ascending = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Quicksort ascending")) ascending = action;
    }
    ASSERT_TRUE(ascending);
    // The entry is clicked at its place inside the menu, so the menu handles a real click instead
    // of a triggered action.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(ascending).center());
    // A finished load alone could belong to something else, so the sort state must be set as well.
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && viewer->state().quickSort().has_value(), 10000);

    // A cell filter from a region cell's menu.
    QTableView* grid = viewer->grid();
    // Row 0 after the ascending sort is the North row with 1.5. Its region becomes the filter
    // value, and since no other row has it, one of three remains.
    const QRect cell = grid->visualRect(grid->model()->index(0, region));
    rightClickAt(grid->viewport(), cell.center());
    AnchoredPopup* popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = app->window().findChild<AnchoredPopup*>(QStringLiteral("filterOperatorPopup"))) !=
                                     nullptr &&
                                 popup->isVisible(),
                             5000);
    QPushButton* equal = nullptr;
    for (auto* entry : popup->findChildren<QPushButton*>()) {
        if (entry->text() == QStringLiteral("Equal (=)")) equal = entry;
    }
    ASSERT_TRUE(equal);
    QTest::mouseClick(equal, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("Filtered 1 of 3 rows"), 10000);
    // The header's pixels are read next, so the filtered load must be over first.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000);
    fernhollow::testing::saveScreenshot(viewer, kSuite, shotName(QStringLiteral("sorted_and_filtered_headers")));

    // Each header's own colours, read off the screen; the text on the two that stand out reads.
    const auto& theme = Theme::instance();
    const QImage image = header->grab().toImage();
    // The grabbed image is in device pixels while the header measures in logical ones. At a ratio
    // of 2 the point (30, 2) is found at (60, 4), so every coordinate below is multiplied.
    const qreal ratio = image.devicePixelRatio();
    const auto pixel = [&](int section, int dx, int y) {
        return image.pixelColor(QPoint(int((header->sectionViewportPosition(section) + dx) * ratio), int(y * ratio)));
    };
    struct Look {
        int section;
        ColorRole background;
        const char* name;
    };
    const Look looks[] = {{amount, ColorRole::errorContainer, "quick sort"},
                          {region, ColorRole::tertiaryContainer, "filtered"},
                          {id, ColorRole::surfaceVariant, "plain"}};
    for (const Look& look : looks) {
        const QColor background = theme.color(look.background);
        // Sampled half way across and two pixels from the top, where the background shows above
        // the text.
        EXPECT_EQ(pixel(look.section, header->sectionSize(look.section) / 2, 2).rgb(), background.rgb()) << look.name;
        // The plain header is only checked for its background; the contrast check is for the two
        // that stand out.
        if (look.background == ColorRole::surfaceVariant) continue;
        // The area leaves out eight pixels on each side and the bottom edge, so neither the
        // four-pixel bar nor a border line can be mistaken for the text.
        const QRect area(int((header->sectionViewportPosition(look.section) + 8) * ratio), 0,
                         int((header->sectionSize(look.section) - 16) * ratio), int(header->height() * ratio) - 2);
        EXPECT_GE(contrastRatio(mostDistinctPixel(image, background, area), background), 4.5) << look.name;
    }
    // The quick-sort column's left bar, four wide, in the error colour; the filtered one has none.
    for (int dx : {0, 3}) EXPECT_EQ(pixel(amount, dx, header->height() / 2).rgb(), theme.color(ColorRole::error).rgb()) << dx;
    // Five pixels in lies just past the bar, where the background must have taken over; on the
    // filtered header the background already shows where a bar would be.
    EXPECT_EQ(pixel(amount, 5, 2).rgb(), theme.color(ColorRole::errorContainer).rgb());
    EXPECT_EQ(pixel(region, 1, 2).rgb(), theme.color(ColorRole::tertiaryContainer).rgb());

    // Quick sort off: the amount header goes back to the plain colours.
    viewer->clearQuickSort();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().quickSort().has_value() && !viewer->state().isLoading(), 10000);
    // The first grab is a fixed picture, so a new one is needed to see the change.
    const QImage after = header->grab().toImage();
    // Two pixels in is where the bar was, so this proves both the bar and the coloured background
    // gone.
    EXPECT_EQ(after.pixelColor(QPoint(int((header->sectionViewportPosition(amount) + 2) * ratio), int(2 * ratio))).rgb(),
              theme.color(ColorRole::surfaceVariant).rgb());
}

TEST_P(ViewerTaskContext, ATableOfBenfordResultsCarriesTheBenfordAnalysisIcon) {
    // A viewer without the icon label gives a null image, which the assertions catch before any
    // comparison. The images are kept as copies, so they stay valid when the next table opens.
    const auto iconImage = [](UnifiedTableViewer* viewer) {
        auto* icon = viewer->findChild<QLabel*>(QStringLiteral("viewerTitleIcon"));
        return icon ? icon->pixmap().toImage() : QImage();
    };
    UnifiedTableViewer* plain = openFromSidebar("ledger", 3);
    ASSERT_TRUE(plain);
    const QImage tableIcon = iconImage(plain);
    ASSERT_FALSE(tableIcon.isNull());

    UnifiedTableViewer* benford = openFromSidebar("digits", 9);
    ASSERT_TRUE(benford);
    auto* button = benford->findChild<QPushButton*>(QStringLiteral("viewBenfordResults"));
    // Showing the Benford button is the sign that the viewer knows what the table is; the icon is
    // read only after that.
    QTRY_VERIFY_WITH_TIMEOUT(button && button->isVisible(), 10000);
    const QImage benfordIcon = iconImage(benford);
    ASSERT_FALSE(benfordIcon.isNull());
    // Both icons come from the same label name and theme, so a difference can only come from the
    // kind of table.
    EXPECT_NE(benfordIcon, tableIcon);
    // The icon is drawn in the title's colour and reads on the header.
    const QColor surface = Theme::instance().color(ColorRole::surface);
    EXPECT_GE(contrastRatio(mostDistinctPixel(benfordIcon, surface), surface), 3.0);
    fernhollow::testing::saveScreenshot(benford, kSuite, shotName(QStringLiteral("benford_table_title")));
}

// Each test above runs once per theme, and the name function ends the test's name in dark or light
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Themes, ViewerTaskContext, ::testing::Values(ThemeKind::light, ThemeKind::dark),
                         [](const auto& info) { return info.param == ThemeKind::dark ? "dark" : "light"; });

}  // namespace
}  // namespace fernhollow::ui
