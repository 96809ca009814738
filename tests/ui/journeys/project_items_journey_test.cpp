// Journeys over the project's items: a chart whose table is gone by its id, a new chart from the
// data view, tables brought in from another project or an Arbutus folder, and the system's own
// working tables kept out of sight.

#include "journey_fixture.h"

#include "core/interchange/interchange_fixture.h"
#include "ui/sidebar/add_table_dialog.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {
namespace {

// A chart whose table id has gone opens on its stored table name when that table is there: the
// editor reads that table's fields and its preview matches DuckDB's own sums. With neither table
// there the editor names the id as the table no longer available.
TEST_F(JourneyTest, AChartWhoseTableIdHasGoneOpensOnItsStoredTableName) {
    // The charts are written by a job on the database worker, so they count as stored only once
    // the completion callback has set this flag; the sidebar is not reloaded before that.
    bool stored = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) {
            // Both records are built from this one bar chart of amount by account, so their ids,
            // table names and chart names are all that tells them apart.
            const VisualizationConfig chart = VisualizationConfig("Ledger").copyWith(
                {.chartType = VisualizationChartType::bar, .categoryField = "account", .valueField = "amount"});
            const auto add = [&](const char* id, const char* tableId, const char* tableName, const char* name) {
                VisualizationRecord record = VisualizationRecord::fromConfig(chart, id, tableId, tableName,
                                                                             VisualizationCreationSource::manualSource());
                record.name = name;
                VisualizationRepository::insert(manager, record);
            };
            // The first record holds a table id that matches no table but a stored name, Ledger,
            // that does. The second has neither, and its id (2022) and stored name (2021) differ
            // on purpose: the message checked at the end can then be seen to quote the id and not
            // the name.
            add("911", "Ledger 2023", "Ledger", "Spend by account");
            add("912", "Ledger 2022", "Ledger 2021", "Spend long gone");
        },
        &app->window(), [&stored] { stored = true; });
    QTRY_VERIFY(stored);
    app->sidebar().reload();
    // Both records come from the same job, so the chart inserted last being listed means that the
    // list has been read since the job ran.
    QTRY_VERIFY_WITH_TIMEOUT(row(SidebarItemKind::visualization, "Spend long gone") >= 0, 10000);
    auto* charts = app->window().findChild<VisualizationWorkspaceView*>();
    ASSERT_NE(charts, nullptr);
    // The spy is connected before the double click, so an editor that opens during the click
    // itself is counted. On a timeout the result is null, which the caller's ASSERT turns into a
    // failure.
    const auto open = [&](const std::string& name) -> CreateVisualizationDialog* {
        QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
        auto* items = list(SidebarItemKind::visualization);
        QTest::mouseDClick(items->viewport(), Qt::LeftButton, {}, items->tileRect(row(SidebarItemKind::visualization, name)).center());
        if (!fernhollow::testing::waitForEvent([&] { return opened.count() == 1; }, 10000)) return nullptr;
        return charts->editor();
    };

    CreateVisualizationDialog* editor = open("Spend by account");
    ASSERT_NE(editor, nullptr);
    // Falling back changes the table that is read, not the reference: the source becomes Ledger
    // while the id keeps its stored value.
    EXPECT_EQ(editor->state().sourceTable(), "Ledger");
    EXPECT_EQ(editor->state().sourceTableId(), "Ledger 2023");
    // The fields are loaded after the editor has opened, so the check waits for them. The absence
    // of an error means something only once they are there.
    QTRY_COMPARE_WITH_TIMEOUT(names(editor->state().fields()), (std::vector<std::string>{"id", "account", "amount"}), 10000);
    EXPECT_FALSE(editor->state().sourceError());
    QTRY_VERIFY_WITH_TIMEOUT(!editor->state().isPreviewLoading() && !editor->state().previewRows().empty(), 10000);
    // Both maps are keyed by account, so the order of the preview's rows does not matter, while a
    // missing or additional category fails the comparison just as a wrong sum does.
    std::map<std::string, double> shown;
    for (const ChartResultRow& r : editor->state().previewRows()) shown[r.category] = r.value;
    std::map<std::string, double> sums;
    for (const char* account : {"ACC-0", "ACC-1", "ACC-2"})
        sums[account] = std::stod(scalar(std::string("SELECT SUM(amount) FROM Ledger WHERE account = '") + account + "'"));
    EXPECT_EQ(shown, sums);
    shot("chart_table_id_gone_01_opened_on_name");

    editor = open("Spend long gone");
    ASSERT_NE(editor, nullptr);
    // With no table to fall back on, the source shown is the stored id itself, the same text that
    // the message puts in quotes.
    EXPECT_EQ(editor->state().sourceTable(), "Ledger 2022");
    // The error is waited for first, because the next check dereferences it and an empty optional
    // must not be read.
    QTRY_VERIFY_WITH_TIMEOUT(editor->state().sourceError().has_value(), 10000);
    EXPECT_NE(editor->state().sourceError()->find("\"Ledger 2022\" is no longer available"), std::string::npos)
        << *editor->state().sourceError();
    shot("chart_table_id_gone_02_neither_there");
}

// The sidebar's "Create Visualization" starts on the table on view in the data view; from any other
// view the editor asks for a source table first.
TEST_F(JourneyTest, ANewChartFromTheSidebarStartsOnTheTableOnView) {
    auto* charts = app->window().findChild<VisualizationWorkspaceView*>();
    ASSERT_NE(charts, nullptr);
    // As with a saved chart, the spy has to exist before the click, and null tells the caller that
    // no editor opened within ten seconds.
    const auto create = [&]() -> CreateVisualizationDialog* {
        QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
        QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Visualizations")),
                          Qt::LeftButton);
        if (!fernhollow::testing::waitForEvent([&] { return opened.count() == 1; }, 10000)) return nullptr;
        return charts->editor();
    };
    // The first half of the test needs a view other than the data view; otherwise the editor could
    // start on a table and the empty source below would prove nothing.
    ASSERT_NE(app->window().pageState().viewMode(), UiViewMode::ViewData);
    CreateVisualizationDialog* editor = create();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->state().sourceTable().empty());
    EXPECT_TRUE(editor->state().needsSourceTable());
    shot("new_chart_01_asks_for_a_table");
    // Closed unsaved, as any editor with changes is left: the question first.
    QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("visualizationEditorClose")), Qt::LeftButton);
    // If no question comes up the click is passed over; in both cases the wait that follows
    // requires the editor to have given way to the blank view before Ledger is opened.
    if (QDialog* question = unsavedQuestion())
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
    QTRY_COMPARE(app->window().pageState().viewMode(), UiViewMode::Blank);

    ASSERT_NE(viewTable("Ledger", 6), nullptr);
    editor = create();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().sourceTable(), "Ledger");
    EXPECT_FALSE(editor->state().needsSourceTable());
    QTRY_COMPARE_WITH_TIMEOUT(names(editor->state().fields()), (std::vector<std::string>{"id", "account", "amount"}), 10000);
    shot("new_chart_02_on_the_table_on_view");
}

// An import from another project and one from an Arbutus folder end as an Add Table import does:
// the first table new to the list comes on view, and the filter kept for the table viewed before is
// gone. Each is done twice, the source changed in between, and the new copy read whole each time.
TEST_F(JourneyTest, ImportsFromAnotherProjectAndFromArbutusShowTheirFirstNewTableUnfiltered) {
    // Both rounds use the same project path and the same folder, so the second round reads changed
    // contents from places that were already imported once.
    const std::filesystem::path source = dir / "Branch Ledger.qxj";
    const std::filesystem::path folder = dir / "Arbutus 2024";
    std::filesystem::create_directories(folder);
    // The grid's rows, sorted, each "cell|cell"; numbers as plain numbers.
    const auto shownRows = [this] {
        // A grid that is missing or hidden gives an empty list and not a failure, so a caller that
        // polls while the view is changing simply tries again.
        std::vector<std::string> rows;
        auto* grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"));
        if (!grid || !grid->isVisible()) return rows;
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                QString cell = model->index(r, c).data().toString();
                bool number = false;
                // Commas are removed before the cell is parsed, so "1,200" becomes 1200 while
                // "A-1" does not parse and stays as text. QString::number writes six significant
                // digits by default, so expected numbers have to stay within that.
                const double value = QString(cell).remove(',').toDouble(&number);
                cells << (number ? QString::number(value) : cell);
            }
            rows.push_back(cells.join('|').toStdString());
        }
        // Sorting takes the grid's own order out of the comparison. The expected rows are compared
        // as they stand and must therefore be listed in the same text order, as "A-1|50", "C-3|9",
        // "D-4|0" are.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Puts a filter on Ledger and confirms that it is both applied and kept. Without that proof,
    // the later check that Ledger's filter is gone would pass even if there had never been one. An
    // ASSERT that fails in here returns from the lambda alone.
    const auto filterLedger = [&] {
        ASSERT_NE(viewTable("Ledger", 6), nullptr);
        auto* edit = app->dataView().viewer()->findChild<QPlainTextEdit*>(QStringLiteral("filterEdit"));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("amount > 30"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app->dataView().viewer()->rowCountText().startsWith(QStringLiteral("Filtered")), 10000);
        ASSERT_TRUE(app->dataView().keptWhere("Ledger").has_value());
    };
    const auto closeCompleteDialog = [&] {
        auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
        ASSERT_NE(complete, nullptr);
        QTest::mouseClick(complete->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!complete->isVisible());
    };
    const auto expectOnView = [&](const std::string& table, const std::vector<std::string>& rows) {
        // Name and rows are awaited together, since the viewed name can change before the grid has
        // the new table's rows. Comparing the contents also tells a fresh copy from the one
        // imported in the round before.
        QTRY_VERIFY_WITH_TIMEOUT(app->window().pageState().viewedTableName() == table && shownRows() == rows, 10000);
        EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::ViewData);
        EXPECT_GE(row(SidebarItemKind::table, table), 0);
        // This asks about the table viewed before the import; the next line asks about the viewer
        // as it now stands, on the imported table.
        EXPECT_FALSE(app->dataView().keptWhere("Ledger").has_value());
        EXPECT_FALSE(app->dataView().viewer()->state().hasActiveFilter());
    };

    // One pass of the test: what each source holds, which table should come on view after each
    // import, and the rows it should show in the form that shownRows gives.
    struct Round {
        std::vector<std::string> sourceTables;  // statements of the other project
        std::string projectFirstNew;
        std::vector<std::string> projectRows;
        std::vector<std::string> arbutusRecords;
        std::string arbutusFirstNew;
        std::vector<std::string> arbutusRows;
    };
    // Zeta is created before Alpha, yet Alpha is expected on view, so creation order does not
    // decide which table is first. In the second round the plain names are taken, and the copies
    // expected are Alpha_2 from the project and Orders_1 from Arbutus. The Arbutus records are
    // fixed in width: "B002  7" is a four-character code followed by a quantity padded to three,
    // read back as "B002|7".
    const Round rounds[] = {
        {{"CREATE TABLE Zeta (code TEXT, qty INTEGER)", "INSERT INTO Zeta VALUES ('Z-1', 1)",
          "CREATE TABLE Alpha (code TEXT, qty INTEGER)", "INSERT INTO Alpha VALUES ('B-2', 7), ('A-1', 5)"},
         "Alpha", {"A-1|5", "B-2|7"}, {"A001 12", "B002  7"}, "Orders", {"A001|12", "B002|7"}},
        {{"CREATE TABLE Zeta (code TEXT, qty INTEGER)", "CREATE TABLE Alpha (code TEXT, qty INTEGER)",
          "INSERT INTO Alpha VALUES ('C-3', 9), ('A-1', 50), ('D-4', 0)"},
         "Alpha_2", {"A-1|50", "C-3|9", "D-4|0"}, {"C003  1", "A001 99", "D004  0"}, "Orders_1",
         {"A001|99", "C003|1", "D004|0"}},
    };
    int round = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(++round));
        // The old file goes first so that the project is built anew, without the tables of the
        // round before. In the first round there is nothing to remove, which filesystem::remove
        // reports by returning false, not by throwing.
        std::filesystem::remove(source);
        testing::makeProject(source, r.sourceTables);
        filterLedger();
        app->window().actions().action(ShellCommand::importFromProject)->trigger();
        auto* chooser = waitFor<QFileDialog>(QStringLiteral("importProjectChooser"));
        ASSERT_NE(chooser, nullptr);
        // Emitting the signal takes the place of picking a file by hand; the chooser is then
        // closed, as it would be after a real choice.
        emit chooser->fileSelected(QString::fromStdString(source.string()));
        chooser->close();
        auto* selection = waitFor<QDialog>(QStringLiteral("importFromProjectDialog"));
        ASSERT_NE(selection, nullptr);
        // Nothing is ticked beforehand, so the import runs with the selection the dialog opens
        // with.
        QTest::mouseClick(selection->findChild<QPushButton*>(QStringLiteral("importSelectedButton")), Qt::LeftButton);
        closeCompleteDialog();
        expectOnView(r.projectFirstNew, r.projectRows);
        shot(QString::fromStdString("import_new_tables_0" + std::to_string(round) + "_from_project"));

        testing::writeArbutusTable(folder, "Orders", r.arbutusRecords);
        // The project import has moved the view to another table and dropped Ledger's filter, so
        // it has to be set again before the second import can be seen to drop it.
        filterLedger();
        auto* grid = new AddTableDialog(&app->window());
        // The dialog deletes itself when it closes, so the pointer must not be used after the
        // tile's click has led on to the file chooser.
        grid->setAttribute(Qt::WA_DeleteOnClose);
        grid->open();
        ASSERT_NE(grid->tile("import_arbutus"), nullptr);
        grid->tile("import_arbutus")->click();
        chooser = waitFor<QFileDialog>(QStringLiteral("arbutusTableChooser"));
        ASSERT_NE(chooser, nullptr);
        emit chooser->fileSelected(QString::fromStdString((folder / "Orders.FIL").string()));
        chooser->close();
        selection = waitFor<QDialog>(QStringLiteral("arbutusImportDialog"));
        ASSERT_NE(selection, nullptr);
        QTest::mouseClick(selection->findChild<QPushButton*>(QStringLiteral("arbutusImportButton")), Qt::LeftButton);
        closeCompleteDialog();
        expectOnView(r.arbutusFirstNew, r.arbutusRows);
        shot(QString::fromStdString("import_new_tables_0" + std::to_string(round) + "_from_arbutus"));
    }
}

// The system's own working tables (__qxj_..., any case) are never the user's: the sidebar does not
// list them, and a new Open Table editor neither offers nor preselects one, though they sort before
// the user's lower-case table.
TEST_F(JourneyTest, TheSystemsWorkingTablesAreNeitherListedNorOfferedToANewOpenTable) {
    bool made = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) {
            // With Ledger dropped, vendors is the one user table left, which lets the checks below
            // compare whole lists and not just search them. The three tables after it cover a
            // lower-case, a mixed-case and an upper-case name with the prefix.
            manager.execute("DROP TABLE Ledger");
            manager.execute("CREATE TABLE vendors AS SELECT range AS vendor_id, 'V' || range AS vendor_name FROM range(3)");
            manager.execute("CREATE TABLE __qxj_define_field_stage AS SELECT range AS id FROM range(5)");
            manager.execute("CREATE TABLE \"__qxj_define_field_source_Task002_F17\" AS SELECT 1 AS x");
            manager.execute("CREATE TABLE \"__QXJ_Scratch\" AS SELECT 1 AS y");
        },
        &app->window(), [&made] { made = true; });
    QTRY_VERIFY(made);
    // Connected before the reload, so its signal cannot be missed. The list is read only after
    // that signal, or it could still show what was there before.
    QSignalSpy reloaded(&app->sidebar(), &SidebarController::reloaded);
    app->sidebar().reload();
    QTRY_VERIFY(reloaded.count() >= 1);
    std::vector<std::string> listed;
    for (const auto& item : list(SidebarItemKind::table)->tileModel()->items()) listed.push_back(item.name);
    EXPECT_EQ(listed, std::vector<std::string>{"vendors"});

    ASSERT_TRUE(createFlow(QStringLiteral("Vendor review")));
    ASSERT_TRUE(dragRibbonTaskToCanvas("Open Table", QPoint(240, 200)));
    ASSERT_EQ(app->flow().tasks().size(), 1u);
    QWidget* editor = openEditor(app->flow().tasks().front().id);
    ASSERT_NE(editor, nullptr);
    auto* tables = editor->findChild<QComboBox*>(QStringLiteral("tableChoice"));
    ASSERT_NE(tables, nullptr);
    // The choices arrive after the editor opens; reading them earlier would compare an empty list.
    QTRY_VERIFY_WITH_TIMEOUT(tables->count() > 0, 10000);
    QStringList offered;
    for (int i = 0; i < tables->count(); ++i) offered << tables->itemText(i);
    EXPECT_EQ(offered, QStringList{QStringLiteral("vendors")});
    EXPECT_EQ(tables->currentText(), QStringLiteral("vendors"));
    auto* fields = editor->findChild<QListWidget*>(QStringLiteral("tableFields"));
    ASSERT_NE(fields, nullptr);
    // The two fields are vendor_id and vendor_name. They appear without the test having chosen
    // anything, so the preselected table is really loaded and not merely displayed in the box.
    QTRY_COMPARE_WITH_TIMEOUT(fields->count(), 2, 10000);
    testing::saveScreenshot(editor, kSuite, QStringLiteral("open_table_offers_no_working_tables"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
}

}  // namespace
}  // namespace fernhollow::ui
