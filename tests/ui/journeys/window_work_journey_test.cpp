// Journeys through the assembled window where a person's work used to be lost or a control did
// something else than it says: undo after a table drop, a dropped table under a following live
// data pane, the View Tables filter suggestions, the Excel worksheet tab, the command log during a
// script run and the Statistics median. Each ends in what the project holds.

#include <QScrollBar>
#include <QTableWidget>

#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/run_control/page_run_control.h"
#include "journey_fixture.h"
#include "support/visible_top_level.h"
#include "support/wait_for_event.h"
#include "support/xlsx_test_reading.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/viewer/live_data_toggle_pill.h"
#include "ui/viewer/live_data_view_pane.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/viewer/view_tables_task_toolbar.h"

namespace fernhollow::ui {
namespace {

class WindowWorkJourney : public JourneyTest {
protected:
    // A statement run on the window's database worker; true once it ran.
    bool exec(const std::string& sql) {
        bool done = false, ok = false;
        app->window().databaseWorker().post<bool>(
            [sql](DuckDbManager& manager) {
                manager.execute(sql);
                return true;
            },
            &app->window(),
            [&](bool) {
                ok = true;
                done = true;
            },
            [&](const DatabaseError& error) {
                ADD_FAILURE() << sql << ": " << error.message;
                done = true;
            });
        (void)fernhollow::testing::waitForEvent([&] { return done; }, 20000);
        return ok;
    }
    // The sidebar's table list read again, once it holds `table`.
    bool sidebarLists(const std::string& table) {
        app->sidebar().reload();
        return fernhollow::testing::waitForEvent([&] { return row(SidebarItemKind::table, table) >= 0; }, 10000);
    }
    std::string storedFlow(const std::string& name) {
        return scalar("SELECT flow_json FROM qxj_meta.flows WHERE name = '" + name + "'");
    }
    // The View Tables task dialog of `task` over the table on view.
    QDialog* openAdhoc(const std::string& table, const char* task) {
        if (!showTable(table)) return nullptr;
        auto* runner = app->dataView().findChild<ViewTablesAdhocRunner*>();
        if (!runner || !fernhollow::testing::waitForEvent([&] {
                QWidget* tile = runner->toolbar()->tile(task);
                return tile && tile->isVisible() && tile->isEnabled();
            }))
            return nullptr;
        QSignalSpy opened(runner, &ViewTablesAdhocRunner::dialogOpened);
        QTest::mouseClick(runner->toolbar()->tile(task), Qt::LeftButton);
        if (opened.count() == 0 && !opened.wait(20000)) return nullptr;
        return opened.first().first().value<QDialog*>();
    }
    // The table opened from the sidebar with a double click, in the data view.
    QTableView* showTable(const std::string& name) {
        auto* tables = list(SidebarItemKind::table);
        QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(row(SidebarItemKind::table, name)).center());
        QTableView* grid = nullptr;
        const bool shown = fernhollow::testing::waitForEvent([&] {
            grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"));
            return grid && grid->isVisible() && app->window().pageState().viewedTableName() == name;
        });
        return shown ? grid : nullptr;
    }
};

// Undo right after a table drop takes the drop back (the late read of its fields is no step of its
// own); redo brings the Open Table back without fields, and they are read again from the table.
TEST_F(WindowWorkJourney, UndoAfterATableDropTakesItBackAndRedoReadsItsFieldsAgain) {
    app->window().activateWindow();
    QTRY_VERIFY(app->window().isActiveWindow());
    // The flow's name dialog hands the keyboard back to the window once it closes.
    ASSERT_TRUE(createFlow(QStringLiteral("Drops")));
    QTRY_VERIFY(app->window().isActiveWindow());
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(260, 200)));
    ASSERT_EQ(flow.tasks().size(), 1u);
    const std::string open = flow.tasks().front().id;
    QTRY_COMPARE(names(flow.task(open)->outputFieldList), (std::vector<std::string>{"id", "account", "amount"}));
    EXPECT_EQ(flow.task(open)->status, TaskStatus::completed);

    // The toolbar's Undo and Redo (the keys are the X server journey's).
    QTest::mouseClick(app->window().findChild<QToolButton*>(QStringLiteral("toolButton_undo")), Qt::LeftButton);
    QTRY_VERIFY(flow.tasks().empty());
    QTest::mouseClick(app->window().findChild<QToolButton*>(QStringLiteral("toolButton_redo")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(open) != nullptr);
    QTRY_COMPARE(names(flow.task(open)->outputFieldList), (std::vector<std::string>{"id", "account", "amount"}));
    shot(QStringLiteral("undo_drop_redone_fields_read"));

    // A Sort below it takes the fields; the flow is saved with them.
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), Point{520, 160});
    ASSERT_TRUE(flow.connectTasks(open, sort));
    EXPECT_EQ(names(flow.task(sort)->getOutputFields()), (std::vector<std::string>{"id", "account", "amount"}));
    QSignalSpy saved(&app->page().files(), &FlowFileController::flowSaved);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    const std::string stored = storedFlow("Drops");
    EXPECT_NE(stored.find("\"account\""), std::string::npos) << stored;
}

// A ribbon task dropped on a connector lands between its two tasks and opens its editor by itself;
// one that needs its inputs first (Join Table) and one dropped beside the connector open none.
TEST_F(WindowWorkJourney, ARibbonTaskDroppedOnAConnectorOpensItsEditorByItself) {
    ASSERT_TRUE(createFlow(QStringLiteral("Inserts")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(140, 200)));
    ASSERT_EQ(flow.tasks().size(), 1u);
    const std::string open = flow.tasks().front().id;
    const Point openAt = flow.task(open)->position;
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), Point{openAt.x + 560, openAt.y});
    ASSERT_TRUE(flow.connectTasks(open, sort));
    FlowCanvasView* canvas = app->workspace().canvas();
    // Where a drop lands on the connector's middle: the payload's hot spot is (40, 30).
    const auto onConnector = [&](const std::string& from, const std::string& to) {
        const Point a = flow_geometry::outputPointCentre(flow.task(from)->position);
        const Point b = flow_geometry::inputPointCentre(flow.task(to)->position);
        return canvas->mapFromScene(QPointF((a.x + b.x) / 2, (a.y + b.y) / 2)) + QPoint(40, 30);
    };
    const auto editorShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            auto* cancel = top->findChild<QPushButton*>(QStringLiteral("cancelButton"));
            if (cancel && cancel->isVisible() && top->findChild<QPushButton*>(QStringLiteral("saveButton"))) return cancel;
        }
        return static_cast<QPushButton*>(nullptr);
    };

    bool asked = false;
    ASSERT_TRUE(dropFromRibbon("Extract Data", onConnector(open, sort), asked));
    ASSERT_EQ(flow.tasks().size(), 3u);
    const std::string extract = flow.tasks().back().id;
    EXPECT_EQ(flow.task(extract)->type, "Extract Data");
    EXPECT_TRUE(flow.hasConnector({open, extract}));
    EXPECT_TRUE(flow.hasConnector({extract, sort}));
    EXPECT_TRUE(asked);
    QPushButton* cancel = nullptr;
    QTRY_VERIFY((cancel = editorShown()) != nullptr);
    testing::saveScreenshot(cancel->window(), kSuite, QStringLiteral("insert_on_connector_opens_editor"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(editorShown() == nullptr);

    ASSERT_TRUE(dropFromRibbon("Join Table", onConnector(extract, sort), asked));
    ASSERT_EQ(flow.tasks().size(), 4u);
    EXPECT_EQ(flow.tasks().back().type, "Join Table");
    EXPECT_FALSE(asked);
    ASSERT_TRUE(dropFromRibbon("Sort Data", QPoint(300, 520), asked));
    ASSERT_EQ(flow.tasks().size(), 5u);
    EXPECT_FALSE(asked);
    EXPECT_EQ(editorShown(), nullptr);
}

// With the live data pane on and live update on, a table dropped on the canvas becomes the preview
// once it is read, and the pane's settings are stored with the flow.
TEST_F(WindowWorkJourney, ADroppedTableBecomesThePreviewOfAFollowingLiveDataPane) {
    ASSERT_TRUE(createFlow(QStringLiteral("Live")));
    QSignalSpy saved(&app->page().files(), &FlowFileController::flowSaved);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    auto* pill = app->window().findChild<LiveDataTogglePill*>();
    ASSERT_NE(pill, nullptr);
    QTest::mouseClick(pill, Qt::LeftButton);
    auto* pane = app->window().findChild<LiveDataViewPane*>();
    QTRY_VERIFY(pane && pane->isVisible());
    auto* chip = pane->findChild<QToolButton*>(QStringLiteral("liveUpdateChip"));
    QTRY_VERIFY(chip && chip->isVisible());
    QTest::mouseClick(chip, Qt::LeftButton);
    QTRY_VERIFY(app->page().files().liveDataView().liveUpdate);

    ASSERT_TRUE(dragTileToCanvas(SidebarItemKind::table, "Ledger", QPoint(260, 160)));
    const std::string open = app->flow().tasks().front().id;
    QTRY_COMPARE(app->page().files().liveDataView().selectedTaskId, std::optional<std::string>(open));
    QTRY_COMPARE(pane->countText(), QStringLiteral("6 rows"));
    shot(QStringLiteral("live_pane_follows_dropped_table"));
    const std::string id = *app->window().pageState().currentFlowId();
    QTRY_VERIFY(scalar("SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" + id + "'").find("\"selectedTaskId\":\"" +
                                                                                                   open + "\"") !=
                std::string::npos);
}

// View Tables > Extract Data: the filter's suggestions put the field that begins with the typed
// word first, so Tab inserts it; Escape closes the list and leaves the dialog and the typed text.
TEST_F(WindowWorkJourney, TheViewTablesFilterOffersTheFieldFirstAndEscapeOnlyClosesTheList) {
    QDialog* dialog = openAdhoc("Ledger", "Extract Data");
    ASSERT_NE(dialog, nullptr);
    auto* filter = dialog->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_NE(filter, nullptr);
    // On a loaded machine the main window's own activation can arrive after the dialog's: the
    // click gives the filter focus only in the active window.
    dialog->activateWindow();
    QTRY_VERIFY(dialog->isActiveWindow());
    QTest::mouseClick(filter->viewport(), Qt::LeftButton);
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("Amo"));
    auto* panel = dialog->window()->findChild<QWidget*>(QStringLiteral("suggestionPanel"));
    QTRY_VERIFY(panel && panel->isVisible());
    auto* suggestions = panel->findChild<QListWidget*>(QStringLiteral("suggestionList"));
    ASSERT_NE(suggestions, nullptr);
    ASSERT_NE(suggestions->currentItem(), nullptr);
    EXPECT_TRUE(suggestions->currentItem()->text().startsWith(QStringLiteral("amount"))) << suggestions->currentItem()->text().toStdString();
    EXPECT_EQ(suggestions->item(0)->text(), QStringLiteral("FIELDS"));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_extract_suggestions"));

    QTest::keyClick(filter, Qt::Key_Escape);
    QTRY_VERIFY(!panel->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(filter->toPlainText(), QStringLiteral("Amo"));

    QTest::keyClick(filter, Qt::Key_U);
    QTRY_VERIFY(panel->isVisible());
    QTest::keyClick(filter, Qt::Key_Tab);
    QTRY_COMPARE(filter->toPlainText(), QStringLiteral("amount"));
    // Escape with the list closed is the dialog's again: it asks before it drops the typed filter.
    QTRY_VERIFY(!panel->isVisible());
    QTest::keyClick(filter, Qt::Key_Escape);
    auto* discard = waitFor<QPushButton>(QStringLiteral("editorDiscardChangesYes"));
    ASSERT_NE(discard, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(discard, Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible());
}

// Export to Excel with "Use table name as worksheet tab" names the tab after the table the user
// knows (the Sort's Task002), not the flow's stored name of it; the workbook is read back.
TEST_F(WindowWorkJourney, TheWorksheetTabIsNamedAfterTheTableTheUserKnows) {
    ASSERT_TRUE(createFlow(QStringLiteral("Export")));
    FlowModel& flow = app->flow();
    const std::string open = flow.addTableTask("Ledger", Point{120, 160});
    QTRY_VERIFY(!flow.task(open)->outputFieldList.empty());
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), Point{380, 160});
    ASSERT_TRUE(flow.connectTasks(open, sort));
    flow.editTask(sort, [](AnalyticsTask& task) { task.inputData = "amount DESC"; });
    const std::string excel = flow.addTask(*TaskPalette::find("Export to Excel"), Point{640, 160});
    ASSERT_TRUE(flow.connectTasks(sort, excel));
    const std::string file = (dir / "out" / "Ledger sorted").string();
    flow.editTask(excel, [&](AnalyticsTask& task) { task.inputData = file + "||"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    app->window().actions().action(ShellCommand::runFlow)->trigger();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    QTRY_COMPARE(flow.task(excel)->status, TaskStatus::completed);
    const std::filesystem::path workbook = dir / "out" / "Ledger sorted.xlsx";
    ASSERT_TRUE(std::filesystem::exists(workbook));
    EXPECT_EQ(XlsxWorkbookIndex::read(XlsxArchive::openFile(workbook.string())).sheetNames,
              (std::vector<std::string>{flow.task(sort)->name}));
    const auto rows = testing::readFirstSheet(workbook);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "account", "amount"}));
    EXPECT_EQ(rows[1][2], "52.5");  // the largest amount first
}

// "View the log" while a script started from its editor runs says the engine is busy, as during
// a flow run, and opens nothing.
TEST_F(WindowWorkJourney, ViewTheLogWaitsWhileAScriptRuns) {
    ASSERT_TRUE(exec("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                     "VALUES ('101', 'Long check', 'duckdb', 'CREATE OR REPLACE TABLE Slow AS SELECT sum(a.range * b.range) "
                     "AS s FROM range(200000) a, range(200000) b;', now(), now(), false)"));
    app->sidebar().reload();
    QTRY_VERIFY(row(SidebarItemKind::script, "Long check") >= 0);
    auto* scripts = list(SidebarItemKind::script);
    QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {},
                       scripts->tileRect(row(SidebarItemKind::script, "Long check")).center());
    auto* run = waitFor<QPushButton>(QStringLiteral("scriptSaveRunButton"));
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY(app->window().pageState().isScriptRunning());
    app->window().actions().action(ShellCommand::viewCommandLog)->trigger();
    auto* bar = MessageBar::current(&app->window());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text().toStdString(), PageRunControl::busyMessage("opening the command log"));
    EXPECT_EQ(topLevel(QStringLiteral("commandLogDialog")), nullptr);
    shot(QStringLiteral("view_log_busy_during_script"));
    app->window().actions().action(ShellCommand::stopRun)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!app->window().pageState().isScriptRunning(), 60000);
    EXPECT_LT(row(SidebarItemKind::table, "Slow"), 0);
}

// View Tables > Statistics over a DECIMAL(18,3) amount: the median 401.835 shows with all its
// decimals, as the project's variable holds it.
TEST_F(WindowWorkJourney, TheStatisticsMedianShowsEveryDecimalOfTheAmount) {
    ASSERT_TRUE(exec("CREATE TABLE Amounts AS SELECT CAST(v AS DECIMAL(18,3)) AS amount FROM "
                     "(VALUES (1.0), (401.835), (900.25)) t(v)"));
    ASSERT_TRUE(sidebarLists("Amounts"));
    auto* dialog = qobject_cast<AdhocTaskDialog*>(openAdhoc("Amounts", "Statistics"));
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QComboBox*>(QStringLiteral("statisticsField"));
    ASSERT_NE(field, nullptr);
    const int amount = field->findData(QStringLiteral("amount"));
    ASSERT_GE(amount, 0);
    field->setCurrentIndex(amount);
    emit field->activated(amount);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    auto* variables = testing::waitForVisibleTopLevel<DuckDbVariablesDialog>(30000);
    ASSERT_NE(variables, nullptr);
    QTableWidget* table = variables->table();
    ASSERT_NE(table, nullptr);
    QString median;
    QTRY_VERIFY([&] {
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c + 1 < table->columnCount(); ++c) {
                const QWidget* cell = table->cellWidget(r, c);
                const QTableWidgetItem* item = table->item(r, c);
                const QString text = item ? item->text() : cell ? cell->findChild<QLabel*>() ? cell->findChild<QLabel*>()->text() : QString() : QString();
                if (text != QStringLiteral("vMedian")) continue;
                const QTableWidgetItem* value = table->item(r, c + 1);
                const QWidget* valueCell = table->cellWidget(r, c + 1);
                median = value ? value->text()
                               : valueCell && valueCell->findChild<QLabel*>() ? valueCell->findChild<QLabel*>()->text() : QString();
                return true;
            }
        }
        return false;
    }());
    EXPECT_EQ(median, QStringLiteral("401.835"));
    testing::saveScreenshot(variables, kSuite, QStringLiteral("statistics_median_decimals"));
    variables->close();
    EXPECT_EQ(scalar("SELECT CAST(getvariable('vMedian') AS VARCHAR)").substr(0, 7), "401.835");
}


// Update Field Flow in a Define Field editor opens the editor again on the new input fields with
// the field's name and formula as they were typed, not as they were stored.
TEST_F(WindowWorkJourney, UpdateFieldFlowKeepsTheFieldNameAndFormulaBeingTyped) {
    ASSERT_TRUE(createFlow(QStringLiteral("Fields")));
    FlowModel& flow = app->flow();
    const std::string open = flow.addTableTask("Ledger", Point{120, 160});
    QTRY_COMPARE(names(flow.task(open)->outputFieldList), (std::vector<std::string>{"id", "account", "amount"}));
    const std::string define = flow.addTask(*TaskPalette::find("Define Field"), Point{420, 160});
    ASSERT_TRUE(flow.connectTasks(open, define));
    // The fields it took before the ledger gained two: the change waits for the user.
    flow.editTask(define, [](AnalyticsTask& task) {
        task.setPrimaryInputFields({task.getPrimaryInputFields().front()});
        task.fieldPropagationStatus = kStatusNeedsAttention;
    });
    ASSERT_EQ(flow.task(define)->getPrimaryInputFields().size(), 1u);

    QPointer<QDialog> editor = app->editors().open(define);
    ASSERT_TRUE(editor);
    auto* name = editor->findChild<QLineEdit*>(QStringLiteral("fieldName"));
    auto* formula = editor->findChild<FormulaExpressionField*>(QStringLiteral("formula"));
    ASSERT_TRUE(name && formula);
    QTest::keyClicks(name, QStringLiteral("with_tax"));
    QTest::keyClicks(formula->textWidget(), QStringLiteral("id * 2"));
    QTRY_COMPARE(formula->text(), QStringLiteral("id * 2"));
    auto* update = editor->findChild<QPushButton*>(QStringLiteral("updateFieldFlowButton"));
    ASSERT_TRUE(update && update->isVisible());
    QTest::mouseClick(update, Qt::LeftButton);
    auto* ok = waitFor<QPushButton>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!editor);
    QLineEdit* again = nullptr;
    QTRY_VERIFY((again = waitFor<QLineEdit>(QStringLiteral("fieldName"))) != nullptr);
    auto* formulaAgain = again->window()->findChild<FormulaExpressionField*>(QStringLiteral("formula"));
    ASSERT_NE(formulaAgain, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("with_tax"));
    EXPECT_EQ(formulaAgain->text(), QStringLiteral("id * 2"));
    EXPECT_EQ(flow.task(define)->getPrimaryInputFields().size(), 3u);
    // Nothing was saved by the update: the stored configuration is as it was.
    EXPECT_EQ(flow.task(define)->inputData.find("with_tax"), std::string::npos);
    testing::saveScreenshot(again->window(), kSuite, QStringLiteral("define_field_after_update_field_flow"));
    QTest::mouseClick(again->window()->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_VERIFY(flow.task(define)->inputData.find("with_tax") != std::string::npos);
    EXPECT_NE(flow.task(define)->inputData.find("id * 2"), std::string::npos) << flow.task(define)->inputData;
}

}  // namespace
}  // namespace fernhollow::ui
