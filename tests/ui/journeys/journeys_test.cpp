// The application as main() builds it, walked the way an auditor works: every step through real
// input and the drag data the source widget itself produces, with a screenshot per step.

#include <QHeaderView>

#include "benford_results_seed.h"
#include "journey_fixture.h"
#include "support/open_list_choice.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/page/page_dialogs.h"
#include "ui/importers/preview_column_rename.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {
namespace {

TEST_F(JourneyTest, TheAssembledApplicationLeavesNoHookUnassigned) {
    EXPECT_EQ(app->unassignedHooks(), std::vector<std::string>{});
}

TEST_F(JourneyTest, ATableDraggedFromTheSidebarOpensWithItsFieldsAndARunRefreshesTheSidebar) {
    shot("01_project_open");

    // A new visual flow from the sidebar's "+" shows the empty canvas, and the stored flow is listed at once.
    ASSERT_TRUE(createFlow(QStringLiteral("Ledger review"), QStringLiteral("02_new_flow_name")));
    shot("03_new_flow");

    // The canvas takes the sidebar's own drag data.
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(260, 200)));
    FlowModel& flow = app->flow();
    ASSERT_EQ(flow.tasks().size(), 1u);
    const std::string id = flow.tasks().front().id;
    EXPECT_EQ(flow.tasks().front().inputData, "Ledger");

    // Its fields arrive from the table's layout and the task counts as completed.
    QTRY_VERIFY(!flow.task(id)->outputFieldList.empty());
    std::vector<std::string> names;
    for (const AclField& field : flow.task(id)->outputFieldList) names.push_back(field.name);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "account", "amount"}));
    EXPECT_EQ(flow.task(id)->status, TaskStatus::completed);
    shot("04_open_table_placed");

    // A run reloads the sidebar by itself.
    QSignalSpy reloaded(&app->sidebar(), &SidebarController::reloaded);
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    auto* run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY(finished.count() == 1);
    QTRY_VERIFY(reloaded.count() >= 1);
    shot("05_after_run");
}

TEST_F(JourneyTest, ACsvImportedThroughAddTableIsConfirmedAndShown) {
    const std::string csv = (dir / "vendors.csv").string();
    testing::writeFile(csv, "vendor,country\nAcme,NL\nBolt,DE\nCrane,FR\n");
    QPushButton* importButton = openCsvWizardOn(csv, QStringLiteral("import_01_add_table"));
    ASSERT_NE(importButton, nullptr);
    testing::saveScreenshot(importButton->window(), kSuite, QStringLiteral("import_02_wizard"));
    QTest::mouseClick(importButton, Qt::LeftButton);

    // Confirmed, listed and shown, without a refresh.
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() == QStringLiteral("Table \"vendors\" imported (3 rows)"));
    EXPECT_GE(row(SidebarItemKind::table, "vendors"), 0);
    QTRY_VERIFY(app->window().pageState().viewedTableName() == std::optional<std::string>("vendors"));
    EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::ViewData);
    QTableView* grid = nullptr;
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 3);
    shot("import_03_imported");
}

// Amounts partly no numbers, through the assembled window: the wizard says which values did not
// convert, and the table kept is confirmed and opened with every other value as the file wrote it.
TEST_F(JourneyTest, ACsvThatLosesValuesSaysSoThenIsConfirmedAndShown) {
    const std::string csv = (dir / "payments.csv").string();
    testing::writeFile(csv, "Doc,Amount\nA1,12.50\nA2,n/a\nA3,\"1,234.05\"\nA4,-3\nA5,(7.10)\n");
    auto* importButton = openCsvWizardOn(csv);
    ASSERT_NE(importButton, nullptr);
    // The user makes the amounts Numeric.
    auto* preview = importButton->window()->findChild<ImportPreviewTable*>();
    ASSERT_NE(preview, nullptr);
    QComboBox* type = preview->typePicker(1);
    QTest::mouseClick(type, Qt::LeftButton);
    QAbstractItemView* list = type->view();
    QTRY_VERIFY(list->isVisible());
    ASSERT_TRUE(fernhollow::testing::clickOpenListRow(list, 2));
    QTRY_COMPARE(type->currentText(), QStringLiteral("Numeric"));
    QTest::mouseClick(importButton, Qt::LeftButton);

    // Told before the table is made, the user imports anyway.
    auto* anyway = waitFor<QPushButton>(QStringLiteral("csvContradictionsAnyway"));
    ASSERT_NE(anyway, nullptr);
    QTest::mouseClick(anyway, Qt::LeftButton);
    auto* keep = waitFor<QPushButton>(QStringLiteral("csvConversionKeep"));
    ASSERT_NE(keep, nullptr);
    auto* question = qobject_cast<QMessageBox*>(keep->window());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), "1 value did not convert:\nAmount: 1 became empty (row 2 \"n/a\")");
    testing::saveScreenshot(question, kSuite, QStringLiteral("import_lossy_01_conversion_check"));
    QTest::mouseClick(keep, Qt::LeftButton);

    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() == QStringLiteral("Table \"payments\" imported (5 rows)"));
    QTRY_VERIFY(app->window().pageState().viewedTableName() == std::optional<std::string>("payments"));
    QTableView* grid = nullptr;
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 5);
    EXPECT_EQ(scalar("SELECT string_agg(Doc || '=' || coalesce(CAST(Amount AS VARCHAR), 'NULL'), ' ' ORDER BY Doc) "
                     "FROM payments"),
              "A1=12.50 A2=NULL A3=1234.05 A4=-3.00 A5=-7.10");
    shot("import_lossy_02_imported");
}

using testing::renamePreviewColumn;

// A Stop pressed while nothing ran does not refuse the next import. Columns renamed in the
// wizard's grid, one of them first to a name another column has (refused, with the reason): the
// table holds every value of the file under the new names, compared with the file read as text;
// the import's one command-log row, replayed on the file grown, reads it again.
TEST_F(JourneyTest, ACsvWithRenamedColumnsImportsAfterAStopPressedWhileNothingRan) {
    const std::string csv = (dir / "suppliers.csv").string();
    testing::writeFile(csv, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n3,Crane,2.25\n");
    app->window().databaseWorker().stop();  // what the Stop pill sends, with no statement running
    QPushButton* importButton = openCsvWizardOn(csv);
    ASSERT_NE(importButton, nullptr);
    QWidget* wizard = importButton->window();
    auto* preview = wizard->findChild<ImportPreviewTable*>();
    ASSERT_NE(preview, nullptr);

    renamePreviewColumn(preview, 1, QStringLiteral("amount"));
    QTRY_VERIFY(MessageBar::current(wizard) && MessageBar::current(wizard)->isVisible());
    EXPECT_EQ(MessageBar::current(wizard)->text(),
              QStringLiteral("Another column is already named \"Amount\": choose a name no other column has."));
    EXPECT_EQ(preview->headerName(1), QStringLiteral("Vendor"));
    testing::saveScreenshot(wizard, QStringLiteral("importers"), QStringLiteral("csv_rename_refused"));
    renamePreviewColumn(preview, 1, QStringLiteral("Supplier"));
    QTRY_VERIFY(!MessageBar::current(wizard) || !MessageBar::current(wizard)->isVisible());  // gone once a name is taken
    renamePreviewColumn(preview, 2, QStringLiteral("Total"));
    QTRY_COMPARE(preview->headerName(2), QStringLiteral("Total"));
    EXPECT_EQ(preview->headerName(1), QStringLiteral("Supplier"));
    EXPECT_EQ(preview->headerSubtitle(1), QStringLiteral("from \u201cVendor\u201d"));
    EXPECT_EQ(preview->headerSubtitle(0), QString());
    testing::saveScreenshot(wizard, QStringLiteral("importers"), QStringLiteral("csv_renamed"));
    QTest::mouseClick(importButton, Qt::LeftButton);

    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() == QStringLiteral("Table \"suppliers\" imported (3 rows)"));
    const std::string asTable = "SELECT string_agg(CAST(Id AS VARCHAR) || '|' || Supplier || '|' || "
                                "CAST(CAST(Total AS DOUBLE) AS VARCHAR), ';' ORDER BY rowid) FROM suppliers";
    const std::string asFile = "SELECT string_agg(Id || '|' || Vendor || '|' || CAST(CAST(Amount AS DOUBLE) AS VARCHAR), "
                               "';' ORDER BY CAST(Id AS INTEGER)) FROM read_csv('" + csv +
                               "', all_varchar=true, header=true)";
    EXPECT_EQ(scalar(asFile), "1|Acme|10.5;2|Bolt|7.0;3|Crane|2.25");
    EXPECT_EQ(scalar(asTable), scalar(asFile));
    EXPECT_EQ(scalar("SELECT string_agg(status || ' ' || rows_affected, ';') FROM qxj_meta.command_log WHERE source = "
                     "'csv_import'"),
              "success 3");

    const std::string logged = scalar("SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import'");
    testing::writeFile(csv, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n3,Crane,2.25\n4,Dune,0.75\n");
    app->window().databaseWorker().post([logged](DuckDbManager& manager) { manager.execute(logged); }, &app->window(), {});
    QTRY_COMPARE(scalar("SELECT count(*) FROM suppliers"), std::string("4"));
    EXPECT_EQ(scalar(asTable), scalar(asFile));
}

TEST_F(JourneyTest, AGoogleSheetLoadedByItsLinkThroughAddTableIsImported) {
    testing::LoopbackServer server;
    ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", server.url("").c_str(), 1);
    server.answer("/spreadsheets/d/V1/edit", 200,
                  R"(<meta property="og:title" content="Vendors"><script>x="[0,0,\"0\",[{\"1\":[[0,0,\"List\"]]}]]"</script>)",
                  "text/html");
    server.answer("/spreadsheets/d/V1/export", 200, "vendor,spend\nAcme,\"1,200.50\"\nBolt,80\n", "text/csv");
    QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    auto* choice = waitFor<QToolButton>(QStringLiteral("addTableChoice_google_sheets"));
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->isEnabled());
    QTest::mouseClick(choice, Qt::LeftButton);
    auto* link = waitFor<QLineEdit>(QStringLiteral("gsheetsLink"));
    ASSERT_NE(link, nullptr);
    QTest::keyClicks(link, QString::fromStdString(server.url("/spreadsheets/d/V1/edit#gid=0")));
    QTest::keyClick(link, Qt::Key_Return);
    auto* importButton = waitFor<QPushButton>(QStringLiteral("gsheetsPrimary"));
    ASSERT_NE(importButton, nullptr);
    QTRY_VERIFY(importButton->isEnabled());
    EXPECT_EQ(waitFor<QLineEdit>(QStringLiteral("gsheetsTableName"))->text(), "Vendors_List");
    testing::saveScreenshot(importButton->window(), kSuite, QStringLiteral("gsheets_01_wizard"));
    QTest::mouseClick(importButton, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() == QStringLiteral("Table \"Vendors_List\" imported (2 rows)"));
    EXPECT_GE(row(SidebarItemKind::table, "Vendors_List"), 0);
    if (!db.isOpen()) db.openProject(path);
    const auto spend = db.query("SELECT CAST(spend AS VARCHAR) FROM Vendors_List ORDER BY vendor");
    ASSERT_EQ(spend.size(), 2u);
    EXPECT_EQ(dbValueText(spend.front().value(0)), "1200.5");
    ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
    QTableView* grid = nullptr;
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 2);
    shot("gsheets_02_imported");
}

TEST_F(JourneyTest, TheRestApiTileOpensItsWizardOnTheOpenProject) {
    testing::LoopbackServer server;
    server.answer("/v1/vendors", 200, R"({"vendors":[{"name":"Acme","spend":12},{"name":"Bolt","spend":7}]})");
    QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    auto* choice = waitFor<QToolButton>(QStringLiteral("addTableChoice_rest_api"));
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->isEnabled());
    QTest::mouseClick(choice, Qt::LeftButton);
    auto* importButton = fetchRestPreview(server.url("/v1/vendors"));
    ASSERT_NE(importButton, nullptr);
    testing::saveScreenshot(importButton->window(), kSuite, QStringLiteral("rest_01_wizard"));
    QTest::mouseClick(importButton, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Table \"t_127_0_0_1_vendors\" imported (2 rows)"));
    EXPECT_GE(row(SidebarItemKind::table, "t_127_0_0_1_vendors"), 0);
}

TEST_F(JourneyTest, AScriptRunsOnASelectionThenWholeAndAFailureShowsItsDialog) {
    ASSERT_GE(row(SidebarItemKind::script, "Big amounts"), 0);
    auto* scripts = list(SidebarItemKind::script);
    QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {}, scripts->tileRect(row(SidebarItemKind::script, "Big amounts")).center());
    auto* text = waitFor<QPlainTextEdit>(QStringLiteral("sqlText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE TABLE Big")));

    // Only the first line is highlighted: the statement below it must not run.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
    const QPoint at = text->cursorRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
    QApplication::sendEvent(text->viewport(), &menuEvent);
    QAction* runThis = nullptr;
    QTRY_VERIFY((runThis = text->findChild<QAction*>(QStringLiteral("runSelectionAction"))) != nullptr);
    shot("script_01_selection");
    runThis->trigger();
    QWidget* results = nullptr;
    QTRY_VERIFY((results = topLevel(QStringLiteral("manualSqlResultsDialog"))) != nullptr);
    EXPECT_NE(results->findChild<QLabel*>(QStringLiteral("manualSqlResultLine")), nullptr);
    testing::saveScreenshot(results->window(), kSuite, QStringLiteral("script_02_results"));
    QTRY_VERIFY(row(SidebarItemKind::table, "Big") >= 0);
    EXPECT_LT(row(SidebarItemKind::table, "Small"), 0);
    results->close();

    // The code view's Run pill runs the whole script, as edited.
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);  // no selection left
    QTest::keyClicks(text, QStringLiteral("CREATE OR REPLACE TABLE Mid AS SELECT 1 AS x;"));
    QTest::keyClick(text, Qt::Key_Return);
    // The toolbar is rebuilt as the page changes: the pill is looked up as it stands.
    QAbstractButton* run = nullptr;
    QTRY_VERIFY((run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runScript"))) != nullptr &&
                run->isEnabled());
    shot("script_03_edited");
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY(row(SidebarItemKind::table, "Mid") >= 0 && row(SidebarItemKind::table, "Small") >= 0);
    shot("script_04_run");

    // A failing statement is shown in its dialog, not passed off as a one-line bar.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("SELECT * FROM NoSuchTable;"));
    QTRY_VERIFY((run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runScript"))) != nullptr &&
                run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    QWidget* failed = nullptr;
    QTRY_VERIFY((failed = topLevel(QStringLiteral("scriptFailedDialog"))) != nullptr);
    auto* heading = failed->findChild<QLabel*>(QStringLiteral("scriptFailedHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Script failed at statement 4"));
    // The script is named as the user named it, not by the run's label for scripts.
    auto* error = failed->findChild<QLabel*>(QStringLiteral("scriptFailedError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Script \"Big amounts\" failed at global statement #4")))
        << error->text().toStdString();
    EXPECT_FALSE(error->text().contains(QStringLiteral("\"SQL Script\""))) << error->text().toStdString();
    testing::saveScreenshot(failed, kSuite, QStringLiteral("script_05_failed"));
    QTest::mouseClick(failed->findChild<QPushButton*>(), Qt::LeftButton);

    // Closing the project with the edit unsaved: Save keeps the script's text.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral(" -- checked"));
    QTRY_VERIFY(!app->window().pageState().isSaved());
    app->window().actions().action(ShellCommand::closeProject)->trigger();
    QWidget* ask = nullptr;
    QTRY_VERIFY((ask = topLevel(QStringLiteral("saveChangesDialog"))) != nullptr);
    testing::saveScreenshot(ask, kSuite, QStringLiteral("script_06_close_unsaved"));
    QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(!app->window().pageState().projectDbPath());
    db.openProject(path);
    const auto body = db.query("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '100'");
    ASSERT_EQ(body.size(), 1u);
    EXPECT_NE(dbValueText(body.front().value(0)).find("NoSuchTable; -- checked"), std::string::npos);
}

// The script editor's Close asks about an unsaved edit as the page does: Cancel stays on the
// script, Save stores the edit, Don't Save leaves the stored script as it was.
TEST_F(JourneyTest, TheScriptEditorsCloseAsksAboutAnUnsavedEdit) {
    const auto open = [this]() -> QPlainTextEdit* {
        auto* scripts = list(SidebarItemKind::script);
        QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {},
                           scripts->tileRect(row(SidebarItemKind::script, "Big amounts")).center());
        auto* text = waitFor<QPlainTextEdit>(QStringLiteral("sqlText"));
        if (text) {
            [&] { QTRY_VERIFY(text->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE TABLE Big"))); }();
        }
        return text;
    };
    const auto edit = [this](QPlainTextEdit* text, const QString& words) {
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, words);
        [&] { QTRY_VERIFY(!app->window().pageState().isSaved()); }();
    };
    // The editor's Close clicked; the question it raises, or none.
    const auto closeAsks = [this]() -> QDialog* {
        auto* close = app->sidebar().scriptEditor()->findChild<WorkspaceViewCloseButton*>();
        if (!close || !close->isVisible()) return nullptr;
        QTest::mouseClick(close, Qt::LeftButton);
        return unsavedQuestion();
    };
    const auto stored = [this] { return scalar("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '100'"); };
    const std::string before = stored();
    MainPageState& state = app->window().pageState();

    QPlainTextEdit* text = open();
    ASSERT_NE(text, nullptr);
    edit(text, QStringLiteral("-- reviewed"));
    QDialog* question = closeAsks();
    ASSERT_NE(question, nullptr) << "closed without asking";
    shot("script_close_01_question");
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!question->isVisible());
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewCode);
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("-- reviewed")));
    EXPECT_EQ(stored(), before);

    question = closeAsks();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(state.viewMode(), UiViewMode::Blank);
    QTRY_COMPARE(stored(), before + "\n-- reviewed");
    EXPECT_FALSE(state.currentSqlScript().has_value());

    // Opened again: the saved text; an edit dropped with Don't Save is neither stored nor shown.
    text = open();
    ASSERT_NE(text, nullptr);
    QTRY_COMPARE(text->toPlainText().toStdString(), before + "\n-- reviewed");
    edit(text, QStringLiteral("-- dropped"));
    question = closeAsks();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
    QTRY_COMPARE(state.viewMode(), UiViewMode::Blank);
    EXPECT_EQ(stored(), before + "\n-- reviewed");
    text = open();
    ASSERT_NE(text, nullptr);
    QTRY_COMPARE(text->toPlainText().toStdString(), before + "\n-- reviewed");
    EXPECT_TRUE(state.isSaved());
}

TEST_F(JourneyTest, ACompletedBenfordTaskOffersItsResultsFromItsMenu) {
    FlowModel& flow = app->flow();
    const std::string id = flow.addTask(*TaskPalette::find("Benford Analysis"), Point{300, 200});
    const auto menuEntry = [this, &id]() -> QAction* {
        QSignalSpy opened(&app->page().operations(), &FlowPageController::dialogOpened);
        app->page().operations().showTaskContextMenu(id, app->window().mapToGlobal(QPoint(400, 300)));
        if (opened.count() != 1) return nullptr;
        auto* menu = qobject_cast<TaskContextMenu*>(opened.at(0).at(0).value<QWidget*>());
        return menu ? menu->actionFor("view_results") : nullptr;
    };
    QAction* results = menuEntry();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->isEnabled()) << "not run yet";
    qobject_cast<QMenu*>(results->parent())->close();

    flow.setTaskStatus(id, TaskStatus::completed);
    results = menuEntry();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isEnabled());
    auto* menu = qobject_cast<QMenu*>(results->parent());
    QTRY_VERIFY(menu->isVisible());
    testing::saveScreenshot(menu, kSuite, QStringLiteral("benford_01_view_results_offered"));
    menu->close();
}

// A results table recorded as Benford results leads back to its results view from the sidebar's menu
// and from the button of the table view.
TEST_F(JourneyTest, ABenfordResultsTableOpensItsResultsFromTheSidebarAndTheTableView) {
    ASSERT_TRUE(seedLedgerBenfordResults(
        app->window(), "Ledger_digits",
        "WITH c AS (SELECT left((id + 1)::VARCHAR, 1)::INTEGER AS digit, count(*) AS n FROM Ledger GROUP BY 1) SELECT "
        "digit, n AS actual_count, (n / 6.0 * 100)::DOUBLE AS actual_percent, (log10(1 + 1.0 / digit) * 100)::DOUBLE AS "
        "expected_percent, 0.0::DOUBLE AS difference_percent, 0.0::DOUBLE AS chi_square_component, 'Low' AS risk_flag "
        "FROM c"));
    app->sidebar().reload();
    QTRY_VERIFY(row(SidebarItemKind::table, "Ledger_digits") >= 0);

    auto* tables = list(SidebarItemKind::table);
    const QPoint at = tables->tileRect(row(SidebarItemKind::table, "Ledger_digits")).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tables->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tables->viewport(), &menuEvent);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = app->sidebar().view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr);
    QAction* results = menu->findChild<QAction*>(QStringLiteral("menuViewBenford"));
    ASSERT_NE(results, nullptr);
    testing::saveScreenshot(menu, kSuite, QStringLiteral("benford_02_sidebar_menu"));
    results->trigger();
    menu->close();
    BenfordResultsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = app->window().findChild<BenfordResultsDialog*>()) != nullptr && dialog->isVisible());
    dialog->close();
    QTRY_VERIFY(!dialog->isVisible());
    delete dialog;

    // A plain table's menu has no such entry.
    const QPoint plain = tables->tileRect(row(SidebarItemKind::table, "Ledger")).center();
    QContextMenuEvent plainEvent(QContextMenuEvent::Mouse, plain, tables->viewport()->mapToGlobal(plain));
    QApplication::sendEvent(tables->viewport(), &plainEvent);
    QTRY_VERIFY((menu = app->sidebar().view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr &&
                menu->isVisible());
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("menuViewBenford")), nullptr);
    menu->close();

    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, at);
    QPushButton* button = nullptr;
    QTRY_VERIFY((button = app->dataView().findChild<QPushButton*>(QStringLiteral("viewBenfordResults"))) != nullptr &&
                button->isVisible());
    shot("benford_03_table_view_button");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY((dialog = app->window().findChild<BenfordResultsDialog*>()) != nullptr && dialog->isVisible());
    dialog->close();
}

// A script run from the sidebar sets the page's busy flag itself: nothing else may clear it, and the
// workspace stays as it is until the run ends.
TEST_F(JourneyTest, WhileAScriptRunsTheWorkspaceStaysAndTheBusyFlagHolds) {
    MainPageState& state = app->window().pageState();
    const UiViewMode before = state.viewMode();
    const auto command = [this](ShellCommand which) {
        const auto handler = app->window().actions().handler(which);
        ASSERT_TRUE(handler);
        handler();
    };
    state.setScriptRunning(true);
    app->flow().addTask(*TaskPalette::find("Extract Data"), Point{300, 200});
    command(ShellCommand::clearTaskStatus);
    EXPECT_TRUE(state.isRunning()) << "a canvas edit or Clear Task Status cleared the flag";

    command(ShellCommand::openAiExplorer);
    EXPECT_EQ(state.viewMode(), before);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("A flow or SQL script is still running. Stop it before opening AI Explorer."));
    shot("busy_01_ai_explorer_refused");

    state.setScriptRunning(false);
    command(ShellCommand::openAiExplorer);
    QTRY_VERIFY(state.viewMode() == UiViewMode::AI_Explorer);
    // The refusal's bar has had its time: the screenshot shows the explorer alone.
    QTRY_VERIFY_WITH_TIMEOUT(!MessageBar::current(&app->window()) || !MessageBar::current(&app->window())->isVisible(),
                             10000);
    shot("busy_02_ai_explorer_open");
}

TEST_F(JourneyTest, ATableOnViewFollowsItsSavedSchema) {
    auto* tables = list(SidebarItemKind::table);
    QTableView* grid = viewTable("Ledger", 6);
    ASSERT_NE(grid, nullptr);
    const auto headers = [&grid] {
        QStringList names;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            names << grid->model()->headerData(c, Qt::Horizontal).toString().section('\n', 0, 0);
        return names;
    };
    EXPECT_TRUE(headers().contains(QStringLiteral("account")));
    shot("schema_01_viewed");

    // Table Properties from the tile's menu; the account column renamed and the schema saved.
    const QPoint at = tables->tileRect(row(SidebarItemKind::table, "Ledger")).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tables->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tables->viewport(), &menuEvent);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = app->sidebar().view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr);
    QAction* properties = menu->findChild<QAction*>(QStringLiteral("menuProperties"));
    ASSERT_NE(properties, nullptr);
    properties->trigger();
    menu->close();
    TablePropertiesDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = app->window().findChild<TablePropertiesDialog*>(QStringLiteral("tablePropertiesDialog"))) !=
                    nullptr &&
                dialog->isVisible());
    ASSERT_EQ(dialog->schemaGrid()->item(1, 0)->text(), QStringLiteral("account"));
    dialog->editColumn(1);
    auto* name = waitFor<QLineEdit>(QStringLiteral("fieldNameField"));
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("acct"));
    auto* edit = qobject_cast<EditColumnDialog*>(name->window());
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit->okButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    if (auto* confirm = waitFor<QPushButton>(QStringLiteral("confirmButton"))) QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(!dialog->saveButton()->isEnabled());
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("schema_02_saved"));

    // The viewer shows the new layout without being reopened.
    QTRY_VERIFY(headers().contains(QStringLiteral("acct")));
    dialog->close();
    shot("schema_03_viewer_followed");
}

// A table dropped and connected before its layout is read (the read answers through the event
// loop): the fields, once read, reach the Sort below it as well.
TEST_F(JourneyTest, ATableConnectedBeforeItsFieldsArriveHandsThemDown) {
    ASSERT_TRUE(createFlow(QStringLiteral("Ledger review")));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Sort Data", QPoint(520, 220)));
    FlowModel& flow = app->flow();
    ASSERT_EQ(flow.tasks().size(), 1u);
    const std::string sort = flow.tasks().front().id;
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(200, 220)));
    const std::string table = flow.tasks().back().id;
    ASSERT_TRUE(flow.task(table)->outputFieldList.empty()) << "the layout was read before the connection";
    ASSERT_TRUE(flow.connectTasks(table, sort));
    const std::vector<std::string> ledger{"id", "account", "amount"};
    QTRY_COMPARE(names(flow.task(sort)->getPrimaryInputFields()), ledger);
    EXPECT_EQ(names(flow.task(sort)->outputFieldList), ledger);
    EXPECT_EQ(flow.task(table)->status, TaskStatus::completed);
    shot("late_fields_reached_the_sort");
}

// A script run from the sidebar rewrites the rows of the table on view in place (same rows, same
// columns): the view shows the new values, twice over. Manual SQL with the log on view: the log
// shows the statement it logged, twice over.
TEST_F(JourneyTest, AScriptRunReloadsTheTableOnViewAndManualSqlTheLogOnView) {
    QTableView* grid = viewTable("Ledger", 6);
    ASSERT_NE(grid, nullptr);
    // Every row the grid shows, as "id|account|amount" by id, and the same read from the table.
    const auto shown = [&grid] {
        QAbstractItemModel* model = grid->model();
        std::map<std::string, int> column;
        for (int c = 0; c < model->columnCount(); ++c)
            column[model->headerData(c, Qt::Horizontal).toString().section('\n', 0, 0).toStdString()] = c;
        std::map<long long, std::string> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            const auto cell = [&](const char* name) { return model->index(r, column.at(name)).data().toString(); };
            rows[cell("id").toLongLong()] = cell("account").toStdString() + "|" +
                                            QString::number(cell("amount").remove(',').toDouble(), 'f', 2).toStdString();
        }
        std::string text;
        for (const auto& [id, values] : rows) {
            if (!text.empty()) text += ';';
            text.append(std::to_string(id)).append("|").append(values);
        }
        return text;
    };
    const auto stored = [this] {
        return scalar("SELECT string_agg(printf('%d|%s|%.2f', id, account, amount), ';' ORDER BY id) FROM Ledger");
    };
    QTRY_COMPARE(shown(), stored());
    const auto runScript = [&](const std::string& body) {
        ASSERT_EQ(scalar("UPDATE qxj_meta.sql_scripts SET body = '" + body + "' WHERE script_id = '100' RETURNING script_id"),
                  "100");
        QSignalSpy finished(&app->sidebar(), &SidebarController::scriptRunFinished);
        ASSERT_TRUE(chooseFromSidebarMenu(SidebarItemKind::script, "Big amounts", QStringLiteral("menuRun")));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        EXPECT_TRUE(finished.at(0).at(0).toBool());
    };
    runScript("UPDATE Ledger SET amount = amount * 2;");
    EXPECT_EQ(scalar("SELECT CAST(sum(amount) AS INTEGER) FROM Ledger"), "315");
    QTRY_COMPARE(shown(), stored());
    EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::ViewData);
    shot("rerun_01_table_after_first_script");
    runScript("UPDATE Ledger SET account = ''X-'' || account WHERE id % 2 = 0; UPDATE Ledger SET amount = amount + 1;");
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger WHERE account LIKE 'X-%'"), "3");
    QTRY_COMPARE(shown(), stored());
    EXPECT_EQ(grid->model()->rowCount(), 6);
    shot("rerun_02_table_after_second_script");

    // The command log on view, then manual SQL from the Fernhollow Tasks menu, twice.
    auto* logs = list(SidebarItemKind::log);
    QTest::mouseDClick(logs->viewport(), Qt::LeftButton, {}, logs->tileRect(0).center());
    CommandLogInlineView* log = nullptr;
    QTRY_VERIFY((log = app->window().findChild<CommandLogInlineView*>()) != nullptr && log->isVisible() &&
                !log->isLoading());
    const auto logged = [&log] {
        QStringList commands;
        for (int r = 0; r < log->panel()->model()->rowCount(); ++r) commands << log->panel()->commandText(r).trimmed();
        commands.sort();
        return commands.join('\n').toStdString();
    };
    const auto storedLog = [this] {
        return scalar("SELECT string_agg(trim(command_text), chr(10) ORDER BY trim(command_text)) "
                      "FROM qxj_meta.command_log WHERE status != 'pending'");
    };
    for (const char* sql : {"CREATE TABLE Manual1 AS SELECT 1 AS x", "CREATE TABLE Manual2 AS SELECT 2 AS x"}) {
        SCOPED_TRACE(sql);
        app->window().actions().action(ShellCommand::manualSqlCode)->trigger();
        auto* editor = waitFor<QPlainTextEdit>(QStringLiteral("manualSqlEditor"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromLatin1(sql));
        QTest::mouseClick(editor->window()->findChild<QPushButton*>(QStringLiteral("manualSqlExecute")), Qt::LeftButton);
        QWidget* results = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((results = topLevel(QStringLiteral("manualSqlResultsDialog"))) != nullptr, 20000);
        results->close();
        QTRY_VERIFY(QString::fromStdString(logged()).contains(QString::fromLatin1(sql)));
        QTRY_COMPARE(logged(), storedLog());
        EXPECT_EQ(app->window().pageState().workspaceView(), UiViewMode::ViewLog);
    }
    shot("rerun_03_log_after_manual_sql");
}

// A chart opens while a flow runs: no busy refusal, though unsaved work on the canvas is still
// asked about first, and the run goes on.
TEST_F(JourneyTest, AVisualizationOpensDuringARunAfterTheUnsavedQuestion) {
    ASSERT_TRUE(createFlow(QStringLiteral("Ledger review")));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(300, 200)));
    MainPageState& state = app->window().pageState();
    QTRY_VERIFY(!state.isSaved());
    state.setFlowRunning(true);
    auto* charts = app->window().findChild<VisualizationWorkspaceView*>();
    ASSERT_NE(charts, nullptr);
    QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
    const auto askedToLeave = [this]() -> QDialog* {
        QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Visualizations")),
                          Qt::LeftButton);
        return unsavedQuestion();
    };
    QDialog* question = askedToLeave();
    ASSERT_NE(question, nullptr) << "refused as busy instead of asking";
    testing::saveScreenshot(question, kSuite, QStringLiteral("chart_during_run_01_question"));
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!question->isVisible());
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewFlow);
    EXPECT_EQ(opened.count(), 0);

    question = askedToLeave();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
    QTRY_VERIFY(opened.count() == 1);
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewVisualization);
    EXPECT_TRUE(state.isFlowRunning());
    const auto* bar = MessageBar::current(&app->window());
    EXPECT_FALSE(bar && bar->isVisible() && bar->text().contains(QStringLiteral("still running"))) << bar->text().toStdString();
    shot("chart_during_run_02_editor_open");
    state.setFlowRunning(false);
}

// A chart listed in the sidebar but deleted meanwhile (by another window on the project) says so
// when it is opened, and the workspace stays where it was.
TEST_F(JourneyTest, AChartDeletedMeanwhileSaysItCouldNotBeLoaded) {
    bool stored = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) {
            const VisualizationConfig chart = VisualizationConfig("Ledger").copyWith(
                {.chartType = VisualizationChartType::bar, .categoryField = "account", .valueField = "amount"});
            VisualizationRecord record = VisualizationRecord::fromConfig(chart, "901", "Ledger", "Ledger",
                                                                         VisualizationCreationSource::manualSource());
            record.name = "Spend by account";
            VisualizationRepository::insert(manager, record);
        },
        &app->window(), [&stored] { stored = true; });
    QTRY_VERIFY(stored);
    app->sidebar().reload();
    QTRY_VERIFY_WITH_TIMEOUT(row(SidebarItemKind::visualization, "Spend by account") >= 0, 10000);
    ASSERT_EQ(scalar("DELETE FROM qxj_meta.visualizations WHERE visualization_id = '901' RETURNING visualization_id"), "901");

    auto* charts = list(SidebarItemKind::visualization);
    QTest::mouseDClick(charts->viewport(), Qt::LeftButton, {},
                       charts->tileRect(row(SidebarItemKind::visualization, "Spend by account")).center());
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() == QStringLiteral("Visualization could not be loaded."));
    EXPECT_NE(app->window().pageState().viewMode(), UiViewMode::ViewVisualization);
}

// The editor reopened after Update Field Flow is followed by a refresh of the whole flow's fields:
// at once for a Unique task, whose editor is not waited for; after the editor closes for Extract
// Data. The Sort beside it, left without its fields, shows the refresh.
TEST_F(JourneyTest, AReopenedEditorIsFollowedByTheFlowsFieldRefresh) {
    ASSERT_TRUE(createFlow(QStringLiteral("Ledger review")));
    FlowModel& flow = app->flow();
    const std::vector<std::string> ledger{"id", "account", "amount"};
    struct Case {
        const char* kind;
        bool refreshedAtOnce;
    };
    for (const Case& c : {Case{"Unique", true}, Case{"Extract Data", false}}) {
        SCOPED_TRACE(c.kind);
        flow.deleteAll();
        const std::string open = flow.addTableTask("Ledger", Point{40, 40});
        QTRY_COMPARE(names(flow.task(open)->outputFieldList), ledger);
        const std::string target = flow.addTask(*TaskPalette::find(c.kind), Point{320, 40});
        const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), Point{320, 300});
        ASSERT_TRUE(flow.connectTasks(open, target) && flow.connectTasks(open, sort));
        ASSERT_EQ(names(flow.task(sort)->outputFieldList), ledger);
        // The target's input lacks a field (its Update Field Flow offers it); the Sort lost its output.
        flow.editTask(target, [](AnalyticsTask& task) {
            task.setPrimaryInputFields({task.getPrimaryInputFields().front()});
            task.fieldPropagationStatus = kStatusNeedsAttention;
        });
        flow.editTask(sort, [](AnalyticsTask& task) { task.outputFieldList.clear(); });

        QPointer<QWidget> editor = openEditor(target);
        ASSERT_TRUE(editor);
        auto* update = editor->findChild<QPushButton*>(QStringLiteral("updateFieldFlowButton"));
        ASSERT_TRUE(update && update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        QPushButton* ok = waitFor<QPushButton>(QStringLiteral("okButton"));
        ASSERT_TRUE(ok && ok->window()->objectName() == QStringLiteral("fieldFlowUpdateDialog"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(names(flow.task(target)->getPrimaryInputFields()), ledger);
        // The editor closes and opens again on the updated task.
        QPushButton* cancel = nullptr;
        QTRY_VERIFY((cancel = waitFor<QPushButton>(QStringLiteral("cancelButton"))) != nullptr &&
                    cancel->window() != editor.data() && cancel->window()->findChild<QPushButton*>(QStringLiteral("saveButton")));
        QWidget* reopened = cancel->window();
        if (c.refreshedAtOnce) {
            QTRY_COMPARE(names(flow.task(sort)->outputFieldList), ledger);
            EXPECT_TRUE(reopened->isVisible());
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(flow.task(sort)->outputFieldList.empty()) << "refreshed before the editor closed";
        }
        testing::saveScreenshot(reopened, kSuite, QStringLiteral("reopened_editor_") + QString::fromLatin1(c.kind).remove(' '));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!reopened->isVisible());
        QTRY_COMPARE(names(flow.task(sort)->outputFieldList), ledger);
    }
}

// Every text a widget shows: its labels and the cells of its item views.
QStringList shownTexts(QWidget* root) {
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->isVisible()) texts << label->text();
    }
    for (auto* view : root->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || !view->isVisible()) continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) texts << model->index(r, c).data().toString();
        }
    }
    return texts;
}

// The application killed (kill -9) during a long batch run, then started again on the project.
TEST(RestartJourney, AStatementCutOffByAKillShowsInTheCommandLogAfterARestart) {
    testing::TempDir dir;
    const std::string path = (dir / "Night run.qxj").string();
    DuckDbManager& db = DuckDbManager::instance();
    db.openProject(path);
    FernhollowSchemaInitializer::initializeFernhollowSchema(db);
    db.execute("CREATE TABLE Ledger AS SELECT range AS id FROM range(5)");
    db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
               "VALUES ('300', 'Slow', 'duckdb', 'CREATE TABLE slow AS SELECT sum(a.range * b.range) AS s "
               "FROM range(300000) a, range(300000) b;', now(), now(), false)");
    db.closeProject();

    QProcess child;
    child.start(QStringLiteral(FERNHOLLOW_BINARY_DIR "/src/app/fernhollow"),
                {QString::fromStdString(path), QStringLiteral("--run-script"), QStringLiteral("Slow"),
                 QStringLiteral("--batch"), QStringLiteral("--exit-on-complete")});
    ASSERT_TRUE(child.waitForStarted());
    // The statement is under way once its journal entry is written.
    const std::string journal = CommandLogJournal::pathFor(path);
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(journal) && std::filesystem::file_size(journal) > 0, 30000);
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The project closes once the window has gone, so the journeys after this one open their own.
    struct ClosedAtEnd {
        DuckDbManager& db;
        ~ClosedAtEnd() { db.closeProject(); }
    } closedAtEnd{db};
    ApplicationAssembly app({db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
    app.window().resize(1280, 800);
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    auto* logs = app.sidebar().view()->list(SidebarItemKind::log);
    QTRY_VERIFY(logs->tileModel()->rowCount() == 1);
    // The window says that the last session was cut off.
    QTRY_VERIFY(MessageBar::current(&app.window()) &&
                MessageBar::current(&app.window())->text().contains(QStringLiteral("ended before 1 statement(s) finished")));
    // The project's tables are whole.
    const auto& tables = app.sidebar().view()->list(SidebarItemKind::table)->tileModel()->items();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables.front().name, "Ledger");
    // The start page greets a project that has a table: it offers no first table to load.
    const auto startPage = [&app]() -> QString {
        for (auto* view : app.window().findChildren<BlankWorkspaceView*>())
            if (view->isVisible()) return view->contentName();
        return QString();
    };
    QTRY_COMPARE(startPage(), QStringLiteral("gettingStarted"));

    QTest::mouseDClick(logs->viewport(), Qt::LeftButton, {}, logs->tileRect(0).center());
    QWidget* view = nullptr;
    QTRY_VERIFY((view = app.window().findChild<QWidget*>(QStringLiteral("commandLogInlineView"))) != nullptr &&
                view->isVisible());
    QTRY_VERIFY(shownTexts(view).filter(QStringLiteral("CREATE TABLE slow")).size() >= 1);
    // Its status column says so in a word that fits; the tooltip has the whole message.
    EXPECT_TRUE(shownTexts(view).contains(QStringLiteral("Interrupted")));
    // Shown as a failed entry that says why.
    const DbRows newest = CommandLogQuery::fetchNewestWindow(path, 1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(dbValueText(newest.front().get("status")), "error");
    EXPECT_EQ(dbValueText(newest.front().get("error_message")), CommandLogJournal::kInterruptedMessage);
    testing::saveScreenshot(&app.window(), kSuite, QStringLiteral("restart_01_command_log"));
}

// The guided tour from its welcome to its completion dialog, with the user's own clicks,
// double-clicks, typing and drops wherever a step asks for one.
TEST_F(JourneyTest, TheGuidedTourIsWalkedFromItsWelcomeToItsEnd) {
    FtxController& tour = FtxController::instance();
    // The one controller outlives the window: a walk cut short leaves no tour for the next test.
    struct EndsTheTour {
        ~EndsTheTour() { FtxController::instance().completeWalkthrough(); }
    } endsTheTour;
    const auto click = [this](const QString& name) {
        auto* button = waitFor<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // The panel's Next once the step's action is done, or its Skip step; the tour goes on to `then`.
    const auto next = [&](FtxStepId then) {
        QTRY_VERIFY_WITH_TIMEOUT(tour.stepSucceeded(), 10000);
        click(QStringLiteral("ftxNext"));
        EXPECT_EQ(tour.currentStep(), then);
    };
    const auto skip = [&](FtxStepId then) {
        click(QStringLiteral("ftxSkip"));
        EXPECT_EQ(tour.currentStep(), then);
    };
    const auto doubleClickTile = [this](SidebarItemKind kind, const std::string& name) {
        auto* tiles = list(kind);
        QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, tiles->tileRect(row(kind, name)).center());
    };
    const auto taskOfType = [this](const std::string& type) {
        for (const auto& task : app->flow().tasks()) {
            if (task.type == type) return task.id;
        }
        return std::string();
    };
    // The offer at the first opening, or Help > Build your first analysis.
    QWidget* welcome = nullptr;
    (void)fernhollow::testing::waitForEvent([&] { return (welcome = topLevel(QStringLiteral("ftxWelcomeDialog"))) != nullptr; }, 1000);
    if (!welcome) {
        app->window().actions().action(ShellCommand::buildFirstAnalysis)->trigger();
        QTRY_VERIFY((welcome = topLevel(QStringLiteral("ftxWelcomeDialog"))) != nullptr);
    }
    QTest::mouseClick(welcome->findChild<QPushButton*>(QStringLiteral("ftxWelcomeStart")), Qt::LeftButton);
    ASSERT_EQ(tour.currentStep(), FtxStepId::importData);

    // 1: Add Table imports the sample file; the sidebar lists the new table.
    click(QStringLiteral("sidebarAdd_Tables"));
    auto* wizard = waitFor<CsvImportScreen>(QString());
    ASSERT_NE(wizard, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isLoading() && wizard->primaryButton()->isEnabled(), 5000);
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tour.stepSucceeded(), 10000);
    QTRY_VERIFY(app->window().pageState().viewedTableName().has_value());
    const std::string sample = *app->window().pageState().viewedTableName();
    QTRY_VERIFY(row(SidebarItemKind::table, sample) >= 0);
    shot(QStringLiteral("tour_01_sample_imported_and_listed"));
    next(FtxStepId::viewTable);

    // 2: a double-click on the listed table.
    doubleClickTile(SidebarItemKind::table, sample);
    next(FtxStepId::tableQuickFilter);

    // 3: the filter bar.
    QPlainTextEdit* filter = nullptr;
    QTRY_VERIFY([&] {
        for (auto* edit : app->window().findChildren<QPlainTextEdit*>(QStringLiteral("filterEdit"))) {
            if (edit->isVisible()) filter = edit;
        }
        return filter != nullptr;
    }());
    QTest::mouseClick(filter, Qt::LeftButton);
    QTest::keyClicks(filter, QStringLiteral("Salary > 80000"));
    QTest::keyClick(filter, Qt::Key_Return);
    shot(QStringLiteral("tour_03_quick_filter"));
    next(FtxStepId::tableQuickSort);
    {
        // The card names the entries as the header's menu shows them, and leaves the column headers
        // it asks the user to right-click (Salary's among them) in view.
        QLabel* said = nullptr;
        QTRY_VERIFY([&] {
            for (auto* label : app->window().findChildren<QLabel*>(QStringLiteral("ftxStepText")))
                if (label->isVisible()) said = label;
            return said != nullptr;
        }());
        EXPECT_TRUE(said->text().contains(QStringLiteral("Quicksort ascending or Quicksort descending"))) << said->text().toStdString();
        QTableView* grid = nullptr;
        for (auto* view : app->window().findChildren<QTableView*>(QStringLiteral("viewerGrid")))
            if (view->isVisible()) grid = view;
        ASSERT_NE(grid, nullptr);
        QHeaderView* header = grid->horizontalHeader();
        int salary = -1;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            if (grid->model()->headerData(i, Qt::Horizontal).toString().contains(QStringLiteral("Salary"))) salary = i;
        ASSERT_GE(salary, 0);
        const QRect column(header->mapTo(&app->window(), QPoint(0, 0)), header->size());
        QWidget* card = said->parentWidget();
        while (card->parentWidget() && card->parentWidget() != &app->window() && !card->inherits("fernhollow::ui::FtxStepPanel"))
            card = card->parentWidget();
        const QRect cardArea(card->mapTo(&app->window(), QPoint(0, 0)), card->size());
        EXPECT_FALSE(cardArea.intersects(column)) << "the card covers the column headers";
        shot(QStringLiteral("tour_04_quick_sort"));
    }
    skip(FtxStepId::createFlow);

    // 6: a new flow from the sidebar's "+".
    click(QStringLiteral("sidebarAdd_VisualFlows"));
    auto* name = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Employee Analysis"));
    QTest::mouseClick(name->window()->findChild<QPushButton*>(QStringLiteral("createButton")), Qt::LeftButton);
    QTRY_VERIFY(row(SidebarItemKind::flow, "Employee Analysis") >= 0);
    next(FtxStepId::addTableToFlow);

    // 7: the sample table dragged from the sidebar onto the canvas.
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, sample, QPoint(160, 160)));
    const std::string open = taskOfType("Open Table");
    ASSERT_FALSE(open.empty());
    shot(QStringLiteral("tour_07_table_on_flow"));
    next(FtxStepId::addExtractTask);

    // 8 and 9: Extract Data placed from the task bar, then joined to Open Table.
    FlowModel& flow = app->flow();
    const std::string extract = flow.addTask(*TaskPalette::find("Extract Data"), {380, 160});
    next(FtxStepId::connectExtractTask);
    ASSERT_TRUE(flow.connectTasks(open, extract));
    next(FtxStepId::configureExtractTask);
    skip(FtxStepId::addSort);

    // 10: the sort counts once it follows Extract Data and sorts by a field.
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), {600, 160});
    EXPECT_FALSE(tour.stepSucceeded()) << "a sort merely placed";
    ASSERT_TRUE(flow.connectTasks(extract, sort));
    EXPECT_FALSE(tour.stepSucceeded()) << "a sort without a field";
    flow.editTask(sort, [](AnalyticsTask& task) { task.inputData = "Salary DESC"; });
    EXPECT_TRUE(tour.stepSucceeded());
    shot(QStringLiteral("tour_10_sort_connected_and_configured"));
    next(FtxStepId::flowAutoLayout);

    // 11 to 16: the toolbar.
    click(QStringLiteral("toolButton_autoLayout"));
    next(FtxStepId::flowUndoRedo);
    click(QStringLiteral("toolButton_undo"));
    next(FtxStepId::flowSave);
    click(QStringLiteral("saveButton_saveFlow"));
    next(FtxStepId::flowViewSql);
    click(QStringLiteral("toolButton_generateCode"));
    QTRY_VERIFY(tour.stepSucceeded());
    // The code dialog may show only after the step counted, on a loaded machine.
    QTRY_VERIFY([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("sqlCodeDialog")) return true;
        return false;
    }());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
    }
    for (auto* dialog : app->window().findChildren<QDialog*>()) {
        if (dialog->isVisible()) dialog->reject();
    }
    next(FtxStepId::runIndividualTask);
    click(QStringLiteral("pill_runFlow"));
    next(FtxStepId::viewTaskData);
    skip(FtxStepId::viewLog);

    // 18 and 19: the Command Log from the sidebar, and a script saved from it.
    // The sidebar reloads after the run: its lists show again once the reload is done. On a loaded
    // machine a reload can still replace the tiles under the double-click, which is then repeated.
    // When the auto layout's movement ended after the save, leaving the workspace asks first: the
    // flow is saved again.
    const auto answerUnsavedQuestion = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QStringLiteral("unsavedChangesDialog")) {
                if (auto* saveAgain = top->findChild<QPushButton*>(QStringLiteral("saveButton"))) QTest::mouseClick(saveAgain, Qt::LeftButton);
            }
        }
    };
    bool logOpened = false;
    for (int attempt = 0; attempt < 20 && !logOpened; ++attempt) {
        QTRY_VERIFY(row(SidebarItemKind::log, "Command Log") >= 0 && list(SidebarItemKind::log)->isVisible());
        doubleClickTile(SidebarItemKind::log, "Command Log");
        logOpened = fernhollow::testing::waitForEvent(
            [&] {
                answerUnsavedQuestion();
                return tour.stepSucceeded();
            },
            1000);
    }
    ASSERT_TRUE(logOpened);
    next(FtxStepId::createScriptFromLog);
    auto* save = waitFor<QPushButton>(QStringLiteral("commandLogSave"));
    ASSERT_NE(save, nullptr);
    // Nothing lies over the button the step points at: the setup guide rises above it.
    const QPoint centre = save->mapTo(&app->window(), save->rect().center());
    QTRY_COMPARE(app->window().childAt(centre), save);
    shot(QStringLiteral("tour_18_command_log_save_button_free"));
    auto* tickAll = waitFor<QCheckBox>(QStringLiteral("commandLogTickAll"));
    ASSERT_NE(tickAll, nullptr);
    QTest::mouseClick(tickAll, Qt::LeftButton);
    QTRY_VERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    auto* scriptName = waitFor<QLineEdit>(QStringLiteral("saveScriptName"));
    ASSERT_NE(scriptName, nullptr);
    QTest::keyClicks(scriptName, QStringLiteral("From the log"));
    click(QStringLiteral("saveScriptSave"));
    next(FtxStepId::reopenFlow);

    // 20: the flow reopened from the sidebar.
    doubleClickTile(SidebarItemKind::flow, "Employee Analysis");
    QTRY_VERIFY_WITH_TIMEOUT(tour.stepSucceeded(), 10000);
    EXPECT_EQ(flow.tasks().size(), 3u);
    shot(QStringLiteral("tour_20_flow_reopened"));
    next(FtxStepId::exportAddExcel);

    // 21 to 23: the export placed, its settings left as they are, the run.
    // The export placed completes its step once it is connected after the last task.
    const std::string excel = flow.addTask(*TaskPalette::find("Export to Excel"), {820, 160});
    QApplication::processEvents();
    EXPECT_FALSE(tour.stepSucceeded());
    ASSERT_TRUE(flow.connectTasks(sort, excel));
    next(FtxStepId::exportConfigureExcel);
    skip(FtxStepId::exportRunFlow);
    click(QStringLiteral("pill_runFlow"));
    next(FtxStepId::complete);
    QDialog* done = nullptr;
    QTRY_VERIFY((done = qobject_cast<QDialog*>(topLevel(QStringLiteral("ftxCompletionDialog")))) != nullptr);
    testing::saveScreenshot(done, kSuite, QStringLiteral("tour_23_completion"));
    QTest::mouseClick(done->findChild<QPushButton*>(QStringLiteral("ftxCompletionContinue")), Qt::LeftButton);
    EXPECT_FALSE(tour.active());
    EXPECT_TRUE(app->shell().rootState().settings().ftxCompleted);
}


// The week's main road: a flow built from a sidebar table and a ribbon task, configured in its
// editor, run, saved; an undo after the run keeps the tasks it left alone done; the flow is renamed,
// duplicated and opened again from the sidebar with its settings.
TEST_F(JourneyTest, AFlowFromTheRibbonIsConfiguredRunSavedRenamedDuplicatedAndReopened) {
    ASSERT_TRUE(createFlow(QStringLiteral("Ledger review")));
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(200, 220)));
    ASSERT_TRUE(dragRibbonTaskToCanvas("Extract Data", QPoint(480, 220)));
    FlowModel& flow = app->flow();
    ASSERT_EQ(flow.tasks().size(), 2u);
    const std::string open = flow.tasks()[0].id, extract = flow.tasks()[1].id;
    EXPECT_EQ(flow.tasks()[1].type, "Extract Data");
    flow.connectTasks(open, extract);

    // A click on the tile opens its editor; the filter typed there is stored with the task.
    QTest::mouseClick(app->workspace().canvas()->viewport(), Qt::LeftButton, {}, tileCentre(extract));
    // With a project open the filter is the rich formula field.
    auto* expression = waitFor<QPlainTextEdit>(QStringLiteral("formulaText"));
    ASSERT_NE(expression, nullptr);
    expression->setFocus();
    QTest::keyClicks(expression, QStringLiteral("amount > 30"));
    testing::saveScreenshot(expression->window(), kSuite, QStringLiteral("road_01_extract_editor"));
    auto* save = expression->window()->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 30"));

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    auto* run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"));
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    const auto flowId = app->window().pageState().currentFlowId();
    ASSERT_TRUE(flowId);
    EXPECT_EQ(rowsOf(extract), "3") << "amounts 31.5, 42 and 52.5";
    shot("road_02_run");

    // A move and its undo leave the run as it was.
    const Point placed = flow.task(extract)->position;
    flow.moveTasks({extract}, 40, 40);
    ASSERT_NE(flow.task(extract)->position, placed);
    app->window().actions().action(ShellCommand::undo)->trigger();
    QTRY_COMPARE(flow.task(extract)->position, placed);
    EXPECT_EQ(flow.task(extract)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(open)->status, TaskStatus::completed);

    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());

    ASSERT_TRUE(renameFlowFromSidebar("Ledger review", QStringLiteral("Ledger review Q4")));
    EXPECT_EQ(app->window().pageState().currentFlowName(), std::optional<std::string>("Ledger review Q4"));

    const std::size_t before = list(SidebarItemKind::flow)->tileModel()->items().size();
    ASSERT_TRUE(chooseFromSidebarMenu(SidebarItemKind::flow, "Ledger review Q4", QStringLiteral("menuDuplicate")));
    QTRY_COMPARE(list(SidebarItemKind::flow)->tileModel()->items().size(), before + 1);
    shot("road_03_renamed_and_duplicated");

    // Another flow, then the first one again from the sidebar: its tasks and filter come back.
    ASSERT_TRUE(createFlow(QStringLiteral("Scratch")));
    ASSERT_TRUE(flow.tasks().empty());
    auto* flows = list(SidebarItemKind::flow);
    QTest::mouseDClick(flows->viewport(), Qt::LeftButton, {},
                       flows->tileRect(row(SidebarItemKind::flow, "Ledger review Q4")).center());
    QTRY_COMPARE(flow.tasks().size(), 2u);
    ASSERT_NE(flow.task(extract), nullptr);
    EXPECT_EQ(flow.task(extract)->filter, "amount > 30");
    EXPECT_EQ(app->window().pageState().currentFlowId(), flowId);
    // Its tables are still the ones its run made: the tasks show completed, with their counts, and
    // their data and a run from them are offered.
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(open)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(extract)->outputRecordCount, std::optional<long long>(3));
    TaskContextMenu* menu = taskMenu(extract);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->actionFor("view_data"), nullptr);
    EXPECT_TRUE(menu->actionFor("view_data")->isEnabled());
    ASSERT_NE(menu->actionFor("run_from_here"), nullptr);
    EXPECT_TRUE(menu->actionFor("run_from_here")->isEnabled());
    QTRY_VERIFY(menu->isVisible());
    testing::saveScreenshot(menu, kSuite, QStringLiteral("road_04_reopened_menu"));
    menu->close();
    shot("road_04_reopened");
}

// Extract, Sort and Summarize dragged from the ribbon and joined with the mouse, each configured in
// its editor; one run shows every status and result table, and the sidebar follows without a refresh.
TEST_F(JourneyTest, RibbonTasksJoinedWithTheMouseAreConfiguredInTheirEditorsAndRun) {
    ASSERT_TRUE(createFlow(QStringLiteral("Accounts")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(110, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(320, 200), QStringLiteral("chain_00_extract_opens_its_editor")));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Sort Data", QPoint(530, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Summarize", QPoint(740, 200)));
    ASSERT_EQ(flow.tasks().size(), 4u);
    const std::string open = flow.tasks()[0].id, extract = flow.tasks()[1].id, sort = flow.tasks()[2].id,
                      summarize = flow.tasks()[3].id;
    EXPECT_EQ(flow.task(summarize)->type, "Summarize");
    shot("chain_01_placed");

    connectWithMouse(open, extract);
    connectWithMouse(extract, sort);
    connectWithMouse(sort, summarize);
    EXPECT_TRUE(flow.hasConnector({open, extract}));
    EXPECT_TRUE(flow.hasConnector({extract, sort}));
    ASSERT_TRUE(flow.hasConnector({sort, summarize}));
    shot("chain_02_connected");

    QWidget* editor = openEditor(extract);
    ASSERT_NE(editor, nullptr);
    auto* expression = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_NE(expression, nullptr);
    expression->setFocus();
    QTest::keyClicks(expression, QStringLiteral("amount > 20"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 20"));

    editor = openEditor(sort);
    ASSERT_NE(editor, nullptr);
    QToolButton* add = nullptr;
    for (QWidget* field : editor->findChildren<QWidget*>(QStringLiteral("sortAvailableField"))) {
        auto* name = field->findChild<QLabel*>(QStringLiteral("sortAvailableName"));
        if (name && name->text() == QStringLiteral("amount")) add = field->findChild<QToolButton*>(QStringLiteral("addAscending"));
    }
    ASSERT_NE(add, nullptr) << "the sort lists the fields that reach it";
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(editor->findChildren<QWidget*>(QStringLiteral("sortEntry")).size() == 1);
    testing::saveScreenshot(editor, kSuite, QStringLiteral("chain_03_sort_editor"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(sort)->inputData.find("amount") != std::string::npos);

    editor = openEditor(summarize);
    ASSERT_NE(editor, nullptr);
    add = addButtonFor(editor->findChild<QListWidget*>(QStringLiteral("groupAvailable")), "account");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(editor->findChild<QListWidget*>(QStringLiteral("groupChosen"))->count() == 1);
    add = addButtonFor(editor->findChild<QListWidget*>(QStringLiteral("subtotalAvailable")), "amount");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(editor->findChild<QListWidget*>(QStringLiteral("subtotalChosen"))->count() == 1);
    testing::saveScreenshot(editor, kSuite, QStringLiteral("chain_04_summarize_editor"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(summarize)->inputData.find("account") != std::string::npos);

    QSignalSpy reloaded(&app->sidebar(), &SidebarController::reloaded);
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    for (const std::string& id : {open, extract, sort, summarize}) {
        QTRY_COMPARE(flow.task(id)->status, TaskStatus::completed);
    }
    // Amounts 21, 31.5, 42 and 52.5 pass; they fall in all three accounts.
    EXPECT_EQ(rowsOf(extract), "4");
    EXPECT_EQ(rowsOf(sort), "4");
    EXPECT_EQ(rowsOf(summarize), "3");
    QTRY_VERIFY(reloaded.count() >= 1);
    QTRY_VERIFY(row(SidebarItemKind::log, "Command Log") >= 0);
    shot("chain_05_run");
}

// Saved, closed, reopened from the recent list: the run still shows; undo and redo step over an
// edit; closing with the edit unsaved keeps, drops or saves it as answered.
TEST_F(JourneyTest, AFlowSurvivesClosingAndReopeningTheProjectUnderEveryAnswer) {
    ASSERT_TRUE(createFlow(QStringLiteral("Year end")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(150, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(420, 200)));
    const std::string open = flow.tasks()[0].id, extract = flow.tasks()[1].id;
    connectWithMouse(open, extract);
    flow.editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 30"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    const Point saved = flow.task(extract)->position;

    ASSERT_TRUE(closeProject());
    shot("reopen_01_closed");
    ASSERT_TRUE(reopenFromRecents("Year end"));
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(extract)->outputRecordCount, std::optional<long long>(3));
    EXPECT_EQ(flow.task(extract)->filter, "amount > 30");
    shot("reopen_02_reopened_with_its_run");

    // Undo and redo from the toolbar step over a move; the run stays.
    flow.moveTasks({extract}, 80, 40);
    const Point moved = flow.task(extract)->position;
    auto* undo = waitFor<QAbstractButton>(QStringLiteral("toolButton_undo"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    QTRY_COMPARE(flow.task(extract)->position, saved);
    auto* redo = waitFor<QAbstractButton>(QStringLiteral("toolButton_redo"));
    ASSERT_NE(redo, nullptr);
    QTest::mouseClick(redo, Qt::LeftButton);
    QTRY_COMPARE(flow.task(extract)->position, moved);
    EXPECT_EQ(flow.task(extract)->status, TaskStatus::completed);
    EXPECT_FALSE(app->window().pageState().isSaved());
    shot("reopen_03_redone");

    // Cancel: nothing closes and the edit is still there, unsaved.
    ASSERT_TRUE(closeProject(QStringLiteral("cancelButton")));
    QTRY_VERIFY(!app->window().findChild<QDialog*>(QStringLiteral("saveChangesDialog")));
    EXPECT_TRUE(app->window().mainPage()->isVisible());
    EXPECT_EQ(flow.task(extract)->position, moved);
    EXPECT_FALSE(app->window().pageState().isSaved());

    // Don't Save: the project closes and the stored flow is as it was saved.
    ASSERT_TRUE(closeProject(QStringLiteral("discardButton")));
    ASSERT_TRUE(reopenFromRecents("Year end"));
    QTRY_COMPARE(flow.task(extract)->position, saved);

    // Save: the edit is what the flow holds when it is opened again.
    flow.moveTasks({extract}, 80, 40);
    ASSERT_TRUE(closeProject(QStringLiteral("saveButton")));
    ASSERT_TRUE(reopenFromRecents("Year end"));
    QTRY_COMPARE(flow.task(extract)->position, moved);
    // A move leaves the run standing.
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    shot("reopen_04_saved_edit_reopened");
}

// A new auditor's first hour: a CSV added and viewed, Open Table, Extract, Summarize and Export to
// Delimited dragged in, joined and configured, run; each task's data viewed, the export on disk,
// undo and redo, saved, the project closed and reopened.
TEST_F(JourneyTest, TheFirstHourOfANewAuditor) {
    const auto shoot = [](QWidget* widget, const char* step) {
        testing::saveScreenshot(widget, QStringLiteral("walk"), QLatin1String(step));
    };
    const std::string table = "payments";
    const std::string csv = (dir / (table + ".csv")).string();
    testing::writeFile(csv, "vendor,country,amount\nAcme,NL,120.5\nBolt,DE,80\nCrane,FR,310\nAcme,NL,45\n");
    QPushButton* importButton = openCsvWizardOn(csv);
    ASSERT_NE(importButton, nullptr);
    shoot(importButton->window(), "01_csv_wizard");
    QTest::mouseClick(importButton, Qt::LeftButton);
    QTRY_VERIFY(app->window().pageState().viewedTableName() == std::optional<std::string>(table));
    QTableView* grid = nullptr;
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 4);
    shoot(&app->window(), "02_table_viewed");

    ASSERT_TRUE(createFlow(QStringLiteral("First hour")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, table, QPoint(110, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(320, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Summarize", QPoint(530, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Export to Delimited", QPoint(740, 200)));
    ASSERT_EQ(flow.tasks().size(), 4u);
    const std::string open = flow.tasks()[0].id, extract = flow.tasks()[1].id, summarize = flow.tasks()[2].id,
                      exported = flow.tasks()[3].id;
    connectWithMouse(open, extract);
    connectWithMouse(extract, summarize);
    connectWithMouse(summarize, exported);
    ASSERT_TRUE(flow.hasConnector({summarize, exported}));
    shoot(&app->window(), "03_flow_connected");

    QWidget* editor = openEditor(extract);
    ASSERT_NE(editor, nullptr);
    auto* expression = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_NE(expression, nullptr);
    expression->setFocus();
    QTest::keyClicks(expression, QStringLiteral("amount > 50"));
    shoot(editor, "04_extract_editor");
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 50"));

    editor = openEditor(summarize);
    ASSERT_NE(editor, nullptr);
    QToolButton* add = addButtonFor(editor->findChild<QListWidget*>(QStringLiteral("groupAvailable")), "vendor");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    add = addButtonFor(editor->findChild<QListWidget*>(QStringLiteral("subtotalAvailable")), "amount");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    shoot(editor, "05_summarize_editor");
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(summarize)->inputData.find("vendor") != std::string::npos);

    editor = openEditor(exported);
    ASSERT_NE(editor, nullptr);
    const std::string target = (dir / "vendor_totals").string();
    auto* exportPath = editor->findChild<QLineEdit*>(QStringLiteral("delimitedPath"));
    ASSERT_NE(exportPath, nullptr);
    exportPath->setFocus();
    exportPath->selectAll();
    QTest::keyClicks(exportPath, QString::fromStdString(target));
    shoot(editor, "06_export_editor");
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(exported)->inputData.rfind(target, 0) == 0);

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    for (const std::string& id : {open, extract, summarize, exported}) {
        QTRY_COMPARE(flow.task(id)->status, TaskStatus::completed);
    }
    EXPECT_EQ(rowsOf(extract), "3");
    EXPECT_EQ(rowsOf(summarize), "3");
    const std::string written = testing::readFile(target + ".csv");
    EXPECT_NE(written.find("Crane"), std::string::npos) << written;
    EXPECT_EQ(written.find("45"), std::string::npos) << written;
    shoot(&app->window(), "07_run");

    // Each task's data from its menu, in the table viewer.
    const struct {
        const std::string& id;
        int rows;
        const char* step;
    } viewed[] = {{open, 4, "08_open_table_data"}, {extract, 3, "09_extract_data"}, {summarize, 3, "10_summarize_data"}};
    for (const auto& v : viewed) {
        TaskContextMenu* menu = taskMenu(v.id);
        ASSERT_NE(menu, nullptr);
        QAction* viewData = menu->findChild<QAction*>(QStringLiteral("view_data"));
        ASSERT_NE(viewData, nullptr);
        ASSERT_TRUE(viewData->isEnabled());
        menu->close();
        viewData->trigger();
        auto* dialog = qobject_cast<QDialog*>(topLevel(QStringLiteral("tableViewerDialog")));
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(topLevel(QStringLiteral("tableViewerDialog")))) != nullptr);
        QTableView* rows = nullptr;
        QTRY_VERIFY((rows = dialog->findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                    rows->model()->rowCount() == v.rows);
        shoot(dialog, v.step);
        dialog->reject();
        QTRY_VERIFY(!topLevel(QStringLiteral("tableViewerDialog")));
    }

    // Undo and redo of a move from the toolbar; the run stays; then saved.
    const Point before = flow.task(summarize)->position;
    flow.moveTasks({summarize}, 0, 120);
    const Point moved = flow.task(summarize)->position;
    QTest::mouseClick(waitFor<QAbstractButton>(QStringLiteral("toolButton_undo")), Qt::LeftButton);
    QTRY_COMPARE(flow.task(summarize)->position, before);
    QTest::mouseClick(waitFor<QAbstractButton>(QStringLiteral("toolButton_redo")), Qt::LeftButton);
    QTRY_COMPARE(flow.task(summarize)->position, moved);
    EXPECT_EQ(flow.task(exported)->status, TaskStatus::completed);
    QTest::mouseClick(waitFor<QAbstractButton>(QStringLiteral("saveButton_saveFlow")), Qt::LeftButton);
    QTRY_VERIFY(app->window().pageState().isSaved());
    shoot(&app->window(), "11_redone_and_saved");

    ASSERT_TRUE(closeProject());
    shoot(&app->window(), "12_start_screen");
    ASSERT_TRUE(reopenFromRecents("First hour"));
    QTRY_COMPARE(flow.task(summarize)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(summarize)->position, moved);
    EXPECT_EQ(flow.task(extract)->filter, "amount > 50");
    // The toolbar is back, laid out, and runs the reopened flow.
    QAbstractButton* run = nullptr;
    QTRY_VERIFY((run = pill("runFlow")) && run->isVisible() && run->isEnabled() && run->width() > 0 &&
                app->window().childAt(run->mapTo(&app->window(), run->rect().center())) == run);
    shoot(&app->window(), "13_reopened");
    QSignalSpy again(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(again.count() == 1, 30000);
    QTRY_COMPARE(flow.task(exported)->status, TaskStatus::completed);

    // The theme switched after editors, viewers and wizards came and went: the window restyles.
    Theme::instance().apply(ThemeKind::dark);
    QTRY_VERIFY(app->window().isVisible() && pill("runFlow") && pill("runFlow")->isVisible());
    shoot(&app->window(), "14_switched_to_dark");
    Theme::instance().apply(ThemeKind::light);
}

// A long run stopped midway keeps what it finished; Continue runs the rest, and a run from a task
// runs that task alone.
TEST_F(JourneyTest, ARunStoppedMidwayIsContinuedAndRunAgainFromATask) {
    bool created = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) {
            manager.execute("CREATE TABLE Wide AS SELECT range AS id, 'ACC-' || (range % 7) AS account FROM range(3000000)");
        },
        &app->window(), [&created] { created = true; });
    QTRY_VERIFY_WITH_TIMEOUT(created, 30000);
    app->window().actions().action(ShellCommand::refreshSidebar)->trigger();
    QTRY_VERIFY(row(SidebarItemKind::table, "Wide") >= 0);
    ASSERT_TRUE(createFlow(QStringLiteral("Long run")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Wide", QPoint(110, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(330, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Sort Data", QPoint(550, 200)));
    const std::string open = flow.tasks()[0].id, slow = flow.tasks()[1].id, sort = flow.tasks()[2].id;
    connectWithMouse(open, slow);
    connectWithMouse(slow, sort);
    ASSERT_TRUE(flow.hasConnector({slow, sort}));
    // Work enough to be stopped in: every id spelled out a hundred times.
    flow.editTask(slow, [](AnalyticsTask& task) {
        task.filter = "length(repeat(CAST(id AS VARCHAR), 100)) > 0 AND id % 2 = 0";
    });
    flow.editTask(sort, [](AnalyticsTask& task) { task.inputData = "id DESC"; });

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(flow.task(slow)->status == TaskStatus::inProgress, 20000);
    shot("stop_01_running");
    ASSERT_NE(pill("stopRun"), nullptr);
    QTRY_VERIFY(pill("stopRun")->isEnabled());
    QTest::mouseClick(pill("stopRun"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    EXPECT_EQ(flow.task(open)->status, TaskStatus::completed);
    EXPECT_NE(flow.task(slow)->status, TaskStatus::completed);
    EXPECT_NE(flow.task(sort)->status, TaskStatus::completed);
    shot("stop_02_stopped");

    QTRY_VERIFY(pill("continueRun") && pill("continueRun")->isEnabled());
    QTest::mouseClick(pill("continueRun"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 120000);
    QTRY_COMPARE(flow.task(slow)->status, TaskStatus::completed);
    QTRY_COMPARE(flow.task(sort)->status, TaskStatus::completed);
    EXPECT_EQ(rowsOf(sort), "1500000");
    shot("stop_03_continued");

    // Run from here on the sort: the sort alone runs, over the table the extract left.
    TaskContextMenu* menu = taskMenu(sort);
    ASSERT_NE(menu, nullptr);
    QAction* fromHere = menu->actionFor("run_from_here");
    ASSERT_NE(fromHere, nullptr);
    ASSERT_TRUE(fromHere->isEnabled());
    QTRY_VERIFY(menu->isVisible());
    testing::saveScreenshot(menu, kSuite, QStringLiteral("stop_04_run_from_here"));
    fromHere->trigger();
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 3, 60000);
    QTRY_COMPARE(flow.task(sort)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(slow)->status, TaskStatus::completed);
    EXPECT_EQ(rowsOf(sort), "1500000");
    shot("stop_05_run_from_here");
}

// Three Import Data tasks dropped from the ribbon, each set to its kind in its editor and configured
// in that kind's wizard, then run as one flow: each table holds what its source holds.
TEST_F(JourneyTest, WebAndDatabaseImportTasksAreConfiguredInTheirWizardsAndRunInAFlow) {
    testing::OdbcRegistry::shared();
    testing::SqlitePeer payments;
    payments.run("CREATE TABLE payments (id INTEGER, amount TEXT, paid TEXT); INSERT INTO payments VALUES "
                 "(1, '10.50', '2024-03-01'), (2, '-3', '2024-02-29'), (3, NULL, NULL);");
    testing::OdbcRegistry::shared().addDataSource("Journey Payments", "Driver=FH SQLite3\nDatabase=" + payments.path());
    testing::LoopbackServer server;
    ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", server.url("").c_str(), 1);
    server.answer("/v1/orders", 200, R"({"orders":[{"id":1,"total":"1,200.50"},{"id":2,"total":7}]})");
    server.answer("/spreadsheets/d/V1/edit", 200,
                  R"(<meta property="og:title" content="Vendors"><script>x="[0,0,\"0\",[{\"1\":[[0,0,\"List\"]]}]]"</script>)",
                  "text/html");
    server.answer("/spreadsheets/d/V1/export", 200, "vendor,spend\nAcme,\"1,200.50\"\nBolt,80\n", "text/csv");
    ASSERT_TRUE(createFlow(QStringLiteral("Pulls")));
    FlowModel& flow = app->flow();

    // The editor a dropped Import Data task opens, set to `kind`; its Settings open the wizard.
    auto dropImportTask = [&](QPoint at, const QString& kind) -> QDialog* {
        bool asked = false;
        if (!dropFromRibbon("Import Data", at, asked)) return nullptr;
        auto* kinds = asked ? waitFor<QComboBox>(QStringLiteral("importKind")) : nullptr;
        if (!kinds) {
            openEditor(flow.tasks().back().id);
            kinds = waitFor<QComboBox>(QStringLiteral("importKind"));
        }
        if (!kinds || kinds->findText(kind) < 0) return nullptr;
        kinds->setCurrentIndex(kinds->findText(kind));
        emit kinds->activated(kinds->currentIndex());
        QTest::mouseClick(kinds->window()->findChild<QPushButton*>(QStringLiteral("importSettings")), Qt::LeftButton);
        return qobject_cast<QDialog*>(kinds->window());
    };
    auto summaryOf = [](QDialog* editor) {
        return editor->findChild<QLabel*>(QStringLiteral("importSummary"))->text();
    };
    // The wizard's Save, once it can be pressed; the editor then says what it keeps and is saved.
    auto saveWizardThenEditor = [&](QPushButton* save, QDialog* editor, const QString& summary, const QString& shots) {
        if (!save || !fernhollow::testing::waitForEvent([&] { return save->isEnabled(); }, 10000)) return false;
        testing::saveScreenshot(save->window(), kSuite, QStringLiteral("import_tasks_%1_wizard").arg(shots));
        QTest::mouseClick(save, Qt::LeftButton);
        if (!fernhollow::testing::waitForEvent([&] { return summaryOf(editor) == summary; })) {
            ADD_FAILURE() << summaryOf(editor).toStdString();
            return false;
        }
        testing::saveScreenshot(editor, kSuite, QStringLiteral("import_tasks_%1_editor").arg(shots));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        return fernhollow::testing::waitForEvent([&] { return !editor->isVisible(); });
    };

    QDialog* editor = dropImportTask(QPoint(110, 200), QStringLiteral("REST API"));
    ASSERT_NE(editor, nullptr);
    auto* save = fetchRestPreview(server.url("/v1/orders"));
    ASSERT_NE(save, nullptr);
    auto* table = waitFor<QLineEdit>(QStringLiteral("restTableName"));
    table->selectAll();
    QTest::keyClicks(table, QStringLiteral("orders_in"));
    ASSERT_TRUE(saveWizardThenEditor(
        save, editor, QStringLiteral("REST API configured (table: orders_in). Use Settings to change."), "01_rest"));

    editor = dropImportTask(QPoint(330, 200), QStringLiteral("Google Sheets"));
    ASSERT_NE(editor, nullptr);
    auto* link = waitFor<QLineEdit>(QStringLiteral("gsheetsLink"));
    ASSERT_NE(link, nullptr);
    QTest::keyClicks(link, QString::fromStdString(server.url("/spreadsheets/d/V1/edit#gid=0")));
    QTest::keyClick(link, Qt::Key_Return);
    ASSERT_TRUE(saveWizardThenEditor(
        waitFor<QPushButton>(QStringLiteral("gsheetsPrimary")), editor,
        QStringLiteral("Google Sheets configured (table: Vendors_List). Use Settings to change."), "02_gsheets"));

    editor = dropImportTask(QPoint(550, 200), QStringLiteral("ODBC"));
    ASSERT_NE(editor, nullptr);
    auto* drivers = waitFor<QListWidget>(QStringLiteral("odbcDriverList"));
    ASSERT_NE(drivers, nullptr);
    QWidget* wizard = drivers->window();
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    const auto sqlite = drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly);
    ASSERT_EQ(sqlite.size(), 1);
    QTest::mouseClick(drivers->viewport(), Qt::LeftButton, {}, drivers->visualItemRect(sqlite.front()).center());
    QTest::mouseClick(next, Qt::LeftButton);
    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    QTRY_COMPARE(dsn->currentText(), QStringLiteral("Journey Payments"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))
                                 ->text()
                                 .startsWith(QString::fromUtf8("\u2714 Connected \u2014 ")),
                             10000);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(tables->count() == 1, 10000);
    // The one table listed is ticked already.
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(mapping->rowCount() == 3, 10000);
    auto* destination = wizard->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName"));
    destination->setFocus();
    destination->selectAll();
    QTest::keyClicks(destination, QStringLiteral("payments_in"));
    for (const auto& [rowIndex, type] : {std::pair{1, QStringLiteral("Decimal")}, std::pair{2, QStringLiteral("Date")}}) {
        auto* picker = qobject_cast<QComboBox*>(mapping->cellWidget(rowIndex, 3));
        ASSERT_NE(picker, nullptr);
        ASSERT_GE(picker->findText(type), 0) << type.toStdString();
        picker->setCurrentIndex(picker->findText(type));
        emit picker->activated(picker->currentIndex());
    }
    testing::saveScreenshot(wizard, kSuite, QStringLiteral("import_tasks_03_odbc_mapping"));
    QTest::mouseClick(next, Qt::LeftButton);
    save = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    ASSERT_TRUE(saveWizardThenEditor(
        save, editor, QStringLiteral("ODBC configured (table: payments_in). Use Settings to change."), "04_odbc"));
    ASSERT_EQ(flow.tasks().size(), 3u);
    shot("import_tasks_05_placed");

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    for (const AnalyticsTask& task : flow.tasks()) {
        EXPECT_EQ(task.status, TaskStatus::completed) << task.name;
    }
    EXPECT_EQ(scalar("SELECT string_agg(CAST(id AS VARCHAR) || '|' || CAST(total AS VARCHAR), ';' ORDER BY id) "
                     "FROM orders_in"),
              "1|1200.5;2|7.0");
    EXPECT_EQ(scalar("SELECT string_agg(vendor || '|' || CAST(spend AS VARCHAR), ';' ORDER BY vendor) FROM Vendors_List"),
              "Acme|1200.5;Bolt|80.0");
    EXPECT_EQ(scalar("SELECT string_agg(concat_ws('|', id, coalesce(CAST(amount AS VARCHAR), 'NULL'), "
                     "coalesce(CAST(paid AS VARCHAR), 'NULL')), '\n' ORDER BY id) || '\n' FROM payments_in"),
              payments.read("SELECT id, CASE WHEN amount IS NULL THEN 'NULL' ELSE printf('%.2f', amount) END, "
                            "coalesce(paid, 'NULL') FROM payments ORDER BY id"));
    ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
    shot("import_tasks_06_run");
}

// The switch to another project runs on the database worker before a read the page still asked
// for the first project (it has not heard of the switch yet): the read ends without a word and
// the project the user now holds stays open and untouched.
TEST_F(JourneyTest, AStaleReadAfterASwitchLeavesTheOtherProjectOpenAndUntouched) {
    const std::string other = (dir / "Other.qxj").string();
    {
        DuckDbManager create;
        create.openProject(other);
        FernhollowSchemaInitializer::initializeFernhollowSchema(create);
        create.execute("CREATE TABLE Kept AS SELECT 42 AS answer");
        create.closeProject();
    }
    ASSERT_TRUE(createFlow(QStringLiteral("Stale")));
    auto& worker = app->window().databaseWorker();
    worker.post([other](DuckDbManager& manager) { manager.ensureOpen(other); }, &app->window());
    ASSERT_TRUE(DuckDbManager::samePath(*app->window().pageState().projectDbPath(), path));
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(260, 200)));
    const std::string task = app->flow().tasks().front().id;
    QTRY_VERIFY_WITH_TIMEOUT(!worker.isBusy(), 10000);

    EXPECT_TRUE(DuckDbManager::samePath(db.currentPath().value_or(""), other));
    EXPECT_EQ(scalar("SELECT string_agg(table_name, ',') FROM duckdb_tables() WHERE schema_name = 'main'"), "Kept");
    EXPECT_EQ(scalar("SELECT answer FROM Kept"), "42");
    EXPECT_TRUE(app->flow().task(task)->outputFieldList.empty());
    EXPECT_EQ(topLevel(QStringLiteral("errorDialog")), nullptr);
    EXPECT_EQ(app->window().findChild<QDialog*>(QStringLiteral("errorDialog")), nullptr);
    shot("stale_read_after_switch");
}

// A second application in the same process, after the first opened a task editor from a tile and
// went: everything of the first is gone with it, and its start restyles the new window.
TEST_F(JourneyTest, ASecondAssemblyStartsCleanlyAfterAnEditorWasOpenedInTheFirst) {
    ASSERT_TRUE(createFlow(QStringLiteral("First")));
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(150, 200)));
    ASSERT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(420, 200)));
    connectWithMouse(app->flow().tasks()[0].id, app->flow().tasks()[1].id);
    QWidget* editor = openEditor(app->flow().tasks()[1].id);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());
    app.reset();
    db.closeProject();

    startApp();
    QTRY_VERIFY(row(SidebarItemKind::flow, "First") >= 0);
    app->window().actions().action(ShellCommand::undo)->trigger();
    EXPECT_EQ(app->unassignedHooks(), std::vector<std::string>{});
    shot("second_01_started");
}

// What the tile of a task shows of its run: its frame's state, its chip, its tooltip.
struct ShownRun {
    TaskStatus frame;
    bool notKept;
    QString tooltip;
};

class RunStateJourney : public JourneyTest {
protected:
    ShownRun shown(const std::string& id) {
        TaskTileItem* tile = app->workspace().canvas()->canvasScene()->tileFor(id);
        if (!tile) return {TaskStatus::notProcessed, false, QStringLiteral("no tile")};
        return {tile->look().runStatus, tile->look().outputNotKept, tile->toolTip()};
    }
    // The Extract editor of `id` opened, its filter replaced by typing `filter`, and Save pressed.
    void typeFilterAndSave(const std::string& id, const QString& filter) {
        QWidget* editor = openEditor(id);
        ASSERT_NE(editor, nullptr);
        auto* expression = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
        ASSERT_NE(expression, nullptr);
        expression->setFocus();
        QTest::keyClick(expression, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(expression, filter);
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    }
    void runAndWait(QSignalSpy& finished, int count) {
        QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == count, 30000);
    }
    // Import Data (CSV) -> Extract "Amount > 5", and Ledger -> Extract "amount > 30": the ids in that order.
    std::vector<std::string> twoBranchFlow(const std::string& csv) {
        FlowModel& flow = app->flow();
        testing::writeFile(csv, "Doc,Amount\n1,12.50\n2,4.00\n3,7.25\n");
        const std::string import = flow.addTask(*TaskPalette::find("Import Data"), Point{120, 100});
        flow.editTask(import, [&](AnalyticsTask& task) {
            task.inputData = "CSV|" + csv + "|,";
            task.setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
        });
        const std::string big = flow.addTask(*TaskPalette::find("Extract Data"), Point{360, 100});
        EXPECT_TRUE(flow.connectTasks(import, big));
        flow.editTask(big, [](AnalyticsTask& task) { task.filter = "Amount > 5"; });
        const std::string ledger = flow.addTableTask("Ledger", Point{120, 320});
        const std::string large = flow.addTask(*TaskPalette::find("Extract Data"), Point{360, 320});
        EXPECT_TRUE(flow.connectTasks(ledger, large));
        flow.editTask(large, [](AnalyticsTask& task) { task.filter = "amount > 30"; });
        return {import, big, ledger, large};
    }
    // The application binary's batch run of the stored flow, without a display.
    int runInBatch(const std::string& flowName) {
        QProcess batch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
        std::filesystem::create_directories(dir / "batch_home");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "batch_home").string()));
        batch.setProcessEnvironment(environment);
        batch.start(QString::fromStdString(std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow"),
                    {QStringLiteral("--batch"), QStringLiteral("--run-flow"), QString::fromStdString(flowName),
                     QString::fromStdString(path)});
        if (!batch.waitForFinished(60000)) return -1;
        return batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
    }
    // The Properties of a task, from its menu; the caller closes it.
    QDialog* properties(const std::string& id) {
        TaskContextMenu* menu = taskMenu(id);
        if (!menu || !menu->actionFor("properties")) return nullptr;
        QAction* entry = menu->actionFor("properties");
        menu->close();
        entry->trigger();
        QDialog* dialog = nullptr;
        (void)fernhollow::testing::waitForEvent([&] { return (dialog = qobject_cast<QDialog*>(topLevel(QStringLiteral("taskPropertiesDialog")))) != nullptr ||
                                           (dialog = app->window().findChild<QDialog*>(QStringLiteral("taskPropertiesDialog"))) != nullptr; });
        return dialog;
    }
};

// A CSV import at the top of a flow that ran once loses a column: the run stops there. The tiles of
// the tasks it did not reach drop their green frames; the import's tile, its Properties and the
// command log keep the message after the run's bar has gone.
TEST_F(RunStateJourney, AnImportThatStopsARunLeavesNoTileGreenAndItsMessageStays) {
    ASSERT_TRUE(createFlow(QStringLiteral("Payments")));
    FlowModel& flow = app->flow();
    const std::string csv = (dir / "payments.csv").string();
    const std::vector<std::string> all = twoBranchFlow(csv);
    const std::string &import = all[0], &big = all[1], &ledger = all[2], &large = all[3];

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, 1);
    for (const std::string& id : all) QTRY_COMPARE(shown(id).frame, TaskStatus::completed);
    shot("runstate_01_all_green");

    testing::writeFile(csv, "Doc\n1\n");
    runAndWait(finished, 2);
    QTRY_COMPARE(shown(import).frame, TaskStatus::failed);
    for (const std::string& id : {big, ledger, large}) {
        QTRY_COMPARE(shown(id).frame, TaskStatus::notProcessed);
        EXPECT_EQ(flow.task(id)->status, TaskStatus::notProcessed) << flow.task(id)->name;
    }
    const std::string message = flow.task(import)->runError;
    EXPECT_TRUE(message.starts_with("The columns of " + csv + " no longer match the import settings: missing \"Amount\""))
        << message;
    EXPECT_EQ(shown(import).tooltip.toStdString(), message);
    ASSERT_TRUE(MessageBar::current(&app->window()));
    EXPECT_NE(MessageBar::current(&app->window())->text().toStdString().find(message), std::string::npos);
    shot("runstate_02_import_stopped_the_run");

    // Once the bar is gone: the import's Properties hold the message.
    QTRY_VERIFY_WITH_TIMEOUT(!MessageBar::current(&app->window()) || !MessageBar::current(&app->window())->isVisible(),
                             20000);
    QDialog* dialog = properties(import);
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("property_RunError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text().toStdString(), message);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("property_Status"))->text(), QStringLiteral("failed"));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("runstate_03_properties_hold_the_message"));
    dialog->reject();

    // The project's log holds the stopped run: an error row for the task, with the message.
    const auto flowId = app->window().pageState().currentFlowId();
    ASSERT_TRUE(flowId);
    EXPECT_EQ(scalar("SELECT string_agg(step_id || ' | ' || error_message, '; ') FROM qxj_meta.command_log WHERE "
                     "status = 'error' AND flow_id = '" + *flowId + "'"),
              flow.task(import)->name + " | " + message);

    // Mended, the next run shows all four green again and the message is gone.
    testing::writeFile(csv, "Doc,Amount\n1,12.50\n");
    runAndWait(finished, 3);
    for (const std::string& id : all) QTRY_COMPARE(shown(id).frame, TaskStatus::completed);
    EXPECT_EQ(flow.task(import)->runError, "");
}

// A flow's tasks after the project is opened again show how the last run of each ended, whether
// the window or a batch run made it: a failed import with its message on its tile and in
// Properties, what the run did not reach as not run, a clean run as done. An edit undone brings
// back the run its settings had; Save Flow As gives a flow that has not run.
TEST_F(RunStateJourney, AReopenedFlowShowsHowItsLastRunEndedInTheWindowOrInBatch) {
    ASSERT_TRUE(createFlow(QStringLiteral("Quarter")));
    FlowModel& flow = app->flow();
    const std::string csv = (dir / "quarter.csv").string();
    const std::vector<std::string> ids = twoBranchFlow(csv);
    const std::string &import = ids[0], &big = ids[1], &ledger = ids[2], &large = ids[3];
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, finished.count() + 1);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());

    // The file loses a column: the import stops the run, in the window.
    testing::writeFile(csv, "Doc\n1\n");
    runAndWait(finished, finished.count() + 1);
    QTRY_COMPARE(shown(import).frame, TaskStatus::failed);
    const std::string message = flow.task(import)->runError;
    ASSERT_FALSE(message.empty());

    struct Expected {
        std::string id;
        TaskStatus status;
        std::optional<long long> records;
    };
    const auto reopenAndCheck = [&](const char* road, const std::vector<Expected>& expected, const QString& shotName) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(reopenFromRecents("Quarter"));
        for (const Expected& e : expected) {
            QTRY_COMPARE(shown(e.id).frame, e.status);
            EXPECT_EQ(app->flow().task(e.id)->outputRecordCount, e.records) << app->flow().task(e.id)->name;
            EXPECT_FALSE(app->flow().task(e.id)->staleRun) << app->flow().task(e.id)->name;
        }
        shot(shotName);
    };
    // Reopened: the import failed with its message on its tile and in Properties, though last
    // run's table is there; the tasks the run did not reach did not run.
    const std::vector<Expected> stopped = {{import, TaskStatus::failed, std::nullopt},
                                           {big, TaskStatus::notProcessed, std::nullopt},
                                           {ledger, TaskStatus::notProcessed, std::nullopt},
                                           {large, TaskStatus::notProcessed, std::nullopt}};
    ASSERT_TRUE(closeProject());
    reopenAndCheck("after the window's failed run", stopped, QStringLiteral("outcome_01_reopened_failed"));
    EXPECT_EQ(shown(import).tooltip.toStdString(), message);
    QDialog* dialog = properties(import);
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("property_RunError"))->text().toStdString(), message);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("property_Status"))->text(), QStringLiteral("failed"));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("outcome_properties_after_reopen"));
    dialog->reject();
    // Again after a batch run that failed the same way, and then after one that ran clean.
    ASSERT_TRUE(closeProject());
    EXPECT_NE(runInBatch("Quarter"), 0);
    reopenAndCheck("after a failed batch run", stopped, QStringLiteral("outcome_02_batch_failed"));
    EXPECT_EQ(shown(import).tooltip.toStdString(), message);
    testing::writeFile(csv, "Doc,Amount\n1,12.50\n2,4.00\n3,7.25\n4,9.00\n");
    ASSERT_TRUE(closeProject());
    ASSERT_EQ(runInBatch("Quarter"), 0);
    reopenAndCheck("after a clean batch run",
                   {{import, TaskStatus::completed, 4}, {big, TaskStatus::completed, 3},
                    {ledger, TaskStatus::completed, 6}, {large, TaskStatus::completed, 3}},
                   QStringLiteral("outcome_03_batch_clean"));

    // An edit takes the extract's run away; its undo, with the table still that run's, brings it back.
    FlowModel& reopened = app->flow();
    ASSERT_NO_FATAL_FAILURE(typeFilterAndSave(large, QStringLiteral("amount > 40")));
    QTRY_COMPARE(reopened.task(large)->filter, std::string("amount > 40"));
    QTRY_COMPARE(shown(large).frame, TaskStatus::notProcessed);
    auto* undo = waitFor<QAbstractButton>(QStringLiteral("toolButton_undo"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    QTRY_COMPARE(reopened.task(large)->filter, std::string("amount > 30"));
    QTRY_COMPARE(shown(large).frame, TaskStatus::completed);
    EXPECT_EQ(reopened.task(large)->outputRecordCount, 3);
    shot("outcome_04_undone");

    // Saved as another flow: nothing of it has run.
    app->window().actions().action(ShellCommand::saveFlowAs)->trigger();
    auto* name = waitFor<FlowNameDialog>(QStringLiteral("flowNameDialog"));
    ASSERT_NE(name, nullptr);
    name->field()->setText(QStringLiteral("Quarter copy"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    QTRY_COMPARE(app->window().pageState().currentFlowName(), std::optional<std::string>("Quarter copy"));
    for (const std::string& id : {import, big, ledger, large}) {
        QTRY_COMPARE(shown(id).frame, TaskStatus::notProcessed);
        EXPECT_FALSE(reopened.task(id)->outputRecordCount) << reopened.task(id)->name;
    }
    shot("outcome_05_saved_as");
}

// Save in the editor of a task that ran, with nothing changed, keeps its run and that of what it
// feeds: green, View Data offered. A save that changes the settings takes both runs away.
TEST_F(RunStateJourney, SavingAnEditorWithNothingChangedKeepsTheRunsThatStand) {
    ASSERT_TRUE(createFlow(QStringLiteral("Unchanged")));
    FlowModel& flow = app->flow();
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 160});
    const std::string large = flow.addTask(*TaskPalette::find("Extract Data"), Point{360, 160});
    ASSERT_TRUE(flow.connectTasks(ledger, large));
    flow.editTask(large, [](AnalyticsTask& task) { task.filter = "amount > 30"; });
    const std::string small = flow.addTask(*TaskPalette::find("Extract Data"), Point{600, 160});
    ASSERT_TRUE(flow.connectTasks(large, small));
    flow.editTask(small, [](AnalyticsTask& task) { task.filter = "amount < 50"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, 1);
    for (const std::string& id : {ledger, large, small}) QTRY_COMPARE(shown(id).frame, TaskStatus::completed);

    const auto saveUnchanged = [&](const std::string& id) {
        QWidget* editor = openEditor(id);
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isVisible());
    };
    for (const std::string& id : {large, small}) {
        SCOPED_TRACE(flow.task(id)->name);
        saveUnchanged(id);
        for (const std::string& each : {ledger, large, small}) {
            EXPECT_EQ(flow.task(each)->status, TaskStatus::completed) << flow.task(each)->name;
            EXPECT_EQ(shown(each).frame, TaskStatus::completed) << flow.task(each)->name;
        }
        TaskContextMenu* menu = taskMenu(id);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->actionFor("view_data"), nullptr);
        EXPECT_TRUE(menu->actionFor("view_data")->isEnabled());
        menu->close();
    }
    shot("unchanged_save_keeps_runs");

    // Changed: the extract and the one it feeds have not run with these settings.
    ASSERT_NO_FATAL_FAILURE(typeFilterAndSave(large, QStringLiteral("amount > 40")));
    QTRY_COMPARE(flow.task(large)->filter, std::string("amount > 40"));
    QTRY_COMPARE(shown(large).frame, TaskStatus::notProcessed);
    EXPECT_EQ(shown(small).frame, TaskStatus::notProcessed);
    EXPECT_EQ(shown(ledger).frame, TaskStatus::completed);
}

// A task whose statement failed shows the database's words on its tile and in Properties, not
// where in the generated script the run stopped.
TEST_F(RunStateJourney, AFailedTasksPropertiesShowTheDatabasesWordsAlone) {
    ASSERT_TRUE(createFlow(QStringLiteral("Broken")));
    FlowModel& flow = app->flow();
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 160});
    const std::string wrong = flow.addTask(*TaskPalette::find("Extract Data"), Point{360, 160});
    ASSERT_TRUE(flow.connectTasks(ledger, wrong));
    flow.editTask(wrong, [](AnalyticsTask& task) { task.filter = "no_such_column > 1"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, 1);
    QTRY_COMPARE(shown(wrong).frame, TaskStatus::failed);
    if (QWidget* failed = topLevel(QStringLiteral("scriptFailedDialog"))) QTest::mouseClick(failed->findChild<QPushButton*>(), Qt::LeftButton);
    QTRY_VERIFY(!topLevel(QStringLiteral("scriptFailedDialog")));
    QDialog* dialog = properties(wrong);
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    const QString said = dialog->findChild<QLabel*>(QStringLiteral("property_RunError"))->text();
    EXPECT_TRUE(said.contains(QStringLiteral("no_such_column"))) << said.toStdString();
    for (const QString& text : {said, shown(wrong).tooltip}) {
        for (const char* never : {"global statement", "Call stack", "Statement 1:", "Exception:", "DuckDB error"})
            EXPECT_FALSE(text.contains(QLatin1String(never))) << never << " in " << text.toStdString();
    }
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("failed_task_properties"));
    dialog->reject();
}

// A flow whose tasks show an earlier run's output as stale, saved under a new name, is a flow that
// has not run: no tile of the copy says "Stale".
TEST_F(RunStateJourney, AFlowSavedAsACopyShowsNoStaleRunOfTheOriginal) {
    ASSERT_TRUE(createFlow(QStringLiteral("Original")));
    FlowModel& flow = app->flow();
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 160});
    const std::string large = flow.addTask(*TaskPalette::find("Extract Data"), Point{360, 160});
    ASSERT_TRUE(flow.connectTasks(ledger, large));
    flow.editTask(large, [](AnalyticsTask& task) { task.filter = "amount > 30"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, 1);
    QTRY_COMPARE(shown(large).frame, TaskStatus::completed);
    // Its settings changed after the run and saved so: reopened, the extract's table is stale.
    flow.editTask(large, [](AnalyticsTask& task) { task.filter = "amount > 40"; });
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    ASSERT_TRUE(closeProject());
    ASSERT_TRUE(reopenFromRecents("Original"));
    QTRY_VERIFY(app->flow().task(large) && app->flow().task(large)->staleRun);
    TaskTileItem* tile = app->workspace().canvas()->canvasScene()->tileFor(large);
    ASSERT_NE(tile, nullptr);
    QTRY_VERIFY(tile->look().staleRun);

    app->window().actions().action(ShellCommand::saveFlowAs)->trigger();
    auto* name = waitFor<FlowNameDialog>(QStringLiteral("flowNameDialog"));
    ASSERT_NE(name, nullptr);
    name->field()->setText(QStringLiteral("Original copy"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    QTRY_COMPARE(app->window().pageState().currentFlowName(), std::optional<std::string>("Original copy"));
    for (const AnalyticsTask& task : app->flow().tasks()) {
        EXPECT_EQ(task.status, TaskStatus::notProcessed) << task.name;
        EXPECT_FALSE(task.staleRun) << task.name;
        TaskTileItem* copyTile = app->workspace().canvas()->canvasScene()->tileFor(task.id);
        ASSERT_NE(copyTile, nullptr);
        QTRY_VERIFY(!copyTile->look().staleRun);
    }
    shot("saved_as_copy_not_stale");
}

// Closed and opened again: a task whose table went with the session (a Count holding its
// variables) is not green, says why on its tile and in View Data; the extract its variable fed
// stands, as do the others; a copy of the flow that never ran shows nothing stale.
TEST_F(RunStateJourney, AfterReopeningOnlyTasksWhoseTablesAreThereAreGreen) {
    ASSERT_TRUE(createFlow(QStringLiteral("Counted")));
    FlowModel& flow = app->flow();
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 160});
    const std::string count = flow.addTask(*TaskPalette::find("Count"), Point{360, 160});
    ASSERT_TRUE(flow.connectTasks(ledger, count));
    const std::string fed = flow.addTask(*TaskPalette::find("Extract Data"), Point{600, 160});
    ASSERT_TRUE(flow.connectTasks(count, fed));
    flow.editTask(fed, [&](AnalyticsTask& task) { task.filter = "id < {{vCount." + flow.task(count)->name + "}} - 2"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    runAndWait(finished, 1);
    for (const std::string& id : {ledger, count, fed}) QTRY_COMPARE(shown(id).frame, TaskStatus::completed);
    EXPECT_EQ(rowsOf(fed), "4");
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    const std::size_t flows = list(SidebarItemKind::flow)->tileModel()->items().size();
    ASSERT_TRUE(chooseFromSidebarMenu(SidebarItemKind::flow, "Counted", QStringLiteral("menuDuplicate")));
    QTRY_COMPARE(list(SidebarItemKind::flow)->tileModel()->items().size(), flows + 1);
    std::string copyName;
    for (const auto& item : list(SidebarItemKind::flow)->tileModel()->items()) {
        if (item.name != "Counted") copyName = item.name;
    }

    ASSERT_TRUE(closeProject());
    ASSERT_TRUE(reopenFromRecents("Counted"));
    QTRY_COMPARE(flow.tasks().size(), 3u);
    QTRY_COMPARE(shown(ledger).frame, TaskStatus::completed);
    QTRY_COMPARE(shown(fed).frame, TaskStatus::completed);
    EXPECT_EQ(shown(count).frame, TaskStatus::notProcessed);
    EXPECT_TRUE(shown(count).notKept);
    EXPECT_FALSE(flow.task(fed)->staleRun);
    EXPECT_TRUE(shown(count).tooltip.contains(QStringLiteral("not kept once the project closes")))
        << shown(count).tooltip.toStdString();
    shot("runstate_04_reopened");

    // View Data of the count says what to do, not the database's words.
    TaskContextMenu* menu = taskMenu(count);
    ASSERT_NE(menu, nullptr);
    QAction* viewData = menu->actionFor("view_data");
    ASSERT_NE(viewData, nullptr);
    ASSERT_TRUE(viewData->isEnabled());
    menu->close();
    viewData->trigger();
    const QString told = QString::fromStdString("The table of task \"" + flow.task(count)->name +
                                                "\" is not kept once the project closes. Continue or Run the flow "
                                                "to make it again.");
    QTRY_VERIFY(MessageBar::current(&app->window()) && MessageBar::current(&app->window())->isVisible() &&
                MessageBar::current(&app->window())->text() == told);
    EXPECT_FALSE(topLevel(QStringLiteral("tableViewerDialog")));
    shot("runstate_05_view_data_says_what_to_do");

    // Continue runs the count again; the extract keeps its run.
    QTest::mouseClick(pill("continueRun"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 30000);
    QTRY_COMPARE(shown(count).frame, TaskStatus::completed);
    EXPECT_FALSE(shown(count).notKept);
    EXPECT_EQ(shown(fed).frame, TaskStatus::completed);

    // The copy, opened: nothing of it ran, nothing of it is stale.
    auto* list = this->list(SidebarItemKind::flow);
    QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->tileRect(row(SidebarItemKind::flow, copyName)).center());
    QTRY_VERIFY(loaded.count() >= 1);
    QTRY_COMPARE(flow.tasks().size(), 3u);
    for (const AnalyticsTask& task : flow.tasks()) {
        EXPECT_FALSE(task.staleRun) << task.name;
        EXPECT_FALSE(task.outputNotKept) << task.name;
        EXPECT_EQ(task.status == TaskStatus::completed, task.type == "Open Table") << task.name;
    }
    shot("runstate_06_copy_never_ran");
}

}  // namespace
}  // namespace fernhollow::ui
