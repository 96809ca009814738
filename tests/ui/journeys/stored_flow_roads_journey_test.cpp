// One stored flow, every road it takes: set up through the import wizards, saved, the project
// closed and reopened, run in the window; the same stored flow run by the real batch binary on a
// copy of the project taken before the window run. Both runs must make the same tables, row for
// row, and leave the user's own tables alone; again after the sources changed; and likewise for a
// flow copied in from another project.

#include "journey_fixture.h"

#include <QPointer>

#include <cstdio>
#include <set>
#include <sys/wait.h>

#include "core/duckdb/flow_document.h"
#include "core/flow_canvas/task_palette.h"
#include "core/sql_utils/sql_quoting.h"
#include "ui/interchange/import_from_project_dialog.h"
#include "ui/interchange/selection_sections.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {
namespace {

std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class StoredFlowRoadsJourney : public JourneyTest {
protected:
    // A journey of another fixture may leave the process-wide project open behind it.
    void SetUp() override {
        if (db.isOpen()) db.closeProject();
        JourneyTest::SetUp();
    }
    // Every table of the project's main schema with a digest of its columns and rows (rows in a
    // fixed order, so a file read in another order still compares by content).
    static std::map<std::string, std::string> tableDigests(const std::string& project) {
        DuckDbManager manager;
        manager.openProject(project);
        std::map<std::string, std::string> digests;
        for (const DbRow& row : manager.query("SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' "
                                              "AND database_name = current_database() ORDER BY 1")) {
            const std::string name = dbValueText(row.value(0));
            const std::string quoted = "\"" + name + "\"";
            const auto columns = manager.query(
                "SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY column_index) FROM duckdb_columns() "
                "WHERE table_name = " + duckDbSqlStringLiteral(name) + " AND database_name = current_database()");
            const auto rows = manager.query("SELECT count(*), md5(coalesce(string_agg(CAST(t AS VARCHAR), chr(10) "
                                            "ORDER BY CAST(t AS VARCHAR)), '')) FROM " + quoted + " t");
            digests[name] = dbValueText(columns.front().value(0)) + " | " + dbValueText(rows.front().value(0)) +
                            " rows | " + dbValueText(rows.front().value(1));
        }
        manager.closeProject();
        return digests;
    }
    // `fernhollow --batch --run-flow <flow> <project>`: the binary itself, without a display.
    int runBatch(const std::string& project, const std::string& flowName, std::string* output = nullptr) {
        std::filesystem::create_directories(dir / "batch_home");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" +
                                    shellWord((dir / "batch_home").string()) + " " +
                                    shellWord(std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow") +
                                    " --batch --run-flow " + shellWord(flowName) + " " + shellWord(project) +
                                    " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        const int status = pclose(pipe);
        if (output) *output = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The closed project copied whole, as a scheduled run would find it.
    std::string copyOfProject(const std::string& name) {
        const std::string copy = (dir / name).string();
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    void writeParquet(const std::string& file, const std::string& select) {
        DuckDbManager scratch;
        scratch.openProject((dir / "scratch.qxj").string());
        scratch.execute("COPY (" + select + ") TO " + duckDbSqlStringLiteral(file) + " (FORMAT parquet)");
        scratch.closeProject();
    }
    void sql(const std::string& statement) {
        DuckDbManager manager;
        manager.openProject(path);
        manager.execute(statement);
        manager.closeProject();
    }

    // The editor of an Import Data task dropped from the ribbon, set to `kind`, its wizard open.
    QDialog* dropImportTask(QPoint at, const QString& kind) {
        bool asked = false;
        if (!dropFromRibbon("Import Data", at, asked)) return nullptr;
        auto* kinds = asked ? waitFor<QComboBox>(QStringLiteral("importKind")) : nullptr;
        if (!kinds) {
            openEditor(app->flow().tasks().back().id);
            kinds = waitFor<QComboBox>(QStringLiteral("importKind"));
        }
        if (!kinds || kinds->findText(kind) < 0) {
            ADD_FAILURE() << "no import kind " << kind.toStdString();
            return nullptr;
        }
        kinds->setCurrentIndex(kinds->findText(kind));
        emit kinds->activated(kinds->currentIndex());
        QTest::mouseClick(kinds->window()->findChild<QPushButton*>(QStringLiteral("importSettings")), Qt::LeftButton);
        return qobject_cast<QDialog*>(kinds->window());
    }
    // In the wizard of `prefix` ("csv", "parquet"): the file picked with its folder button, the
    // table named, then Save; the task's editor is saved too.
    bool pickFileNameTableAndSave(QDialog* editor, const QString& prefix, const std::string& file,
                                  const QString& table, const std::function<void(QWidget*)>& choices = {}) {
        const auto failed = [&prefix](const char* step) {
            ADD_FAILURE() << prefix.toStdString() << " wizard: " << step;
            return false;
        };
        auto* folder = waitFor<QToolButton>(prefix + QStringLiteral("FileFolder"));
        if (!editor || !folder) return failed("no folder button");
        QTest::mouseClick(folder, Qt::LeftButton);
        if (!pickFile(prefix + QStringLiteral("FileChooser"), file)) return failed("no file chooser");
        auto* save = waitFor<QPushButton>(prefix + QStringLiteral("Primary"));
        if (!save || !fernhollow::testing::waitForEvent([&] { return save->isEnabled(); }, 10000)) return failed("Save not enabled");
        auto* name = save->window()->findChild<QLineEdit*>(prefix + QStringLiteral("TableName"));
        if (!name) return failed("no table name");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, table);
        if (choices) choices(save->window());
        testing::saveScreenshot(save->window(), kSuite, QStringLiteral("roads_%1_wizard").arg(prefix));
        // The wizard checks the file before it saves, and goes once saved.
        const QPointer<QWidget> wizard = save->window();
        QTest::mouseClick(save, Qt::LeftButton);
        if (!fernhollow::testing::waitForEvent([&] { return !wizard || !wizard->isVisible(); }, 30000)) return failed("wizard stayed open");
        testing::saveScreenshot(editor, kSuite, QStringLiteral("roads_%1_editor").arg(prefix));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        return fernhollow::testing::waitForEvent([&] { return !editor->isVisible(); });
    }

    // The flow of the quarter, set up through the wizards: a CSV import told to write cp_task, a
    // Parquet import told to write vendor_list with one column skipped, and an Extract on the CSV's
    // rows; saved. Returns the ids of the two imports.
    std::pair<std::string, std::string> buildQuarterFlow() {
        testing::writeFile(csv, "id,account,amount\n1,A,120.5\n2,B,80\n3,A,310\n4,C,45\n");
        writeParquet(parquet, "SELECT * FROM (VALUES ('Acme', 'NL', 1200.5), ('Bolt', 'DE', 80.0)) "
                              "v(vendor, country, spend)");
        EXPECT_TRUE(createFlow(QStringLiteral("Quarter")));
        FlowModel& flow = app->flow();
        QDialog* editor = dropImportTask(QPoint(110, 160), QStringLiteral("CSV"));
        EXPECT_TRUE(pickFileNameTableAndSave(editor, QStringLiteral("csv"), csv, QStringLiteral("cp_task")));
        editor = dropImportTask(QPoint(110, 380), QStringLiteral("Parquet"));
        EXPECT_TRUE(pickFileNameTableAndSave(editor, QStringLiteral("parquet"), parquet, QStringLiteral("vendor_list"),
                                             [](QWidget* wizard) {
                                                 auto* typed = wizard->findChild<ImportPreviewTable*>(
                                                     QStringLiteral("importPreviewTable"));
                                                 QComboBox* type = typed ? typed->typePicker(1) : nullptr;
                                                 ASSERT_NE(type, nullptr);
                                                 type->setCurrentIndex(type->findText(QStringLiteral("Ignore")));
                                                 emit type->activated(type->currentIndex());
                                             }));
        EXPECT_TRUE(dropFromRibbonAndCancelItsEditor("Extract Data", QPoint(420, 160)));
        if (flow.tasks().size() != 3u) {
            ADD_FAILURE() << "placed " << flow.tasks().size() << " tasks";
            return {};
        }
        const std::string csvTask = flow.tasks()[0].id, parquetTask = flow.tasks()[1].id, extract = flow.tasks()[2].id;
        // A connection brings every output table name up to date: the wizard's stays.
        connectWithMouse(csvTask, extract);
        EXPECT_TRUE(flow.hasConnector({csvTask, extract}));
        EXPECT_EQ(flow.task(csvTask)->outputTableName, "cp_task");
        QWidget* extractEditor = openEditor(extract);
        EXPECT_NE(extractEditor, nullptr);
        if (extractEditor) {
            auto* expression = extractEditor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
            expression->setFocus();
            QTest::keyClicks(expression, QStringLiteral("amount > 50"));
            QTest::mouseClick(extractEditor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
            EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return flow.task(extract)->filter == "amount > 50"; }));
        }
        app->window().actions().action(ShellCommand::saveFlow)->trigger();
        EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return app->window().pageState().isSaved(); }));
        return {csvTask, parquetTask};
    }

    // Every other kind of task the window offers, set up on the quarter's tables, each in a
    // setting that changes its table when the sources change: a Join and an Append of the CSV
    // import and its Extract, a Find and Replace with the vendor list for its lookup, a Do SCRIPT
    // of the stored script "Made", an Open Table of the user's own table. Export to PNG is left
    // out: a batch run has no display to draw on and says so.
    void addEveryOtherKind(const std::string& csvTask, const std::string& parquetTask, const std::string& extract) {
        struct Kind {
            const char* type;
            std::string inputData;
            std::vector<std::string> inputs;
        };
        const std::string findReplace =
            R"({"v":1,"findTaskId":")" + csvTask + R"(","replaceTaskId":")" + parquetTask +
            R"(","findWithinField":"account","findValueField":"vendor","findMode":"anyPart","caseInsensitive":true,)"
            R"("matchWholeWord":false,"replaceMode":"replaceText","replaceWithField":"vendor",)"
            R"("replaceMultipleFound":false,"appendFields":[]})";
        const std::vector<Kind> kinds = {
            {"Open Table", "mth_copy", {}},
            {"Sort Data", "amount DESC", {csvTask}},
            {"Join Table", "id|id|INNER|" + csvTask + "|" + extract + "|id,account|amount", {csvTask, extract}},
            {"Running Totals", "fields:amount", {csvTask}},
            {"Summarize", "account|amount|id|1", {csvTask}},
            {"Export to Excel", (dir / "quarter.xlsx").string() + "|id, amount|datetime||1|1|||1|0", {csvTask}},
            {"Append", csvTask + "," + extract + "|", {csvTask, extract}},
            {"Define Field", "double_amount|amount * 2", {csvTask}},
            {"Duplicates", "account|amount|DR|[]", {csvTask}},
            {"Do SCRIPT", "Made", {csvTask}},
            {"Sample", "Monetary Unit Sample|amount|3|9", {csvTask}},
            {"Comments", "The quarter's rows", {csvTask}},
            {"Set Variable", "vLimit|100", {csvTask}},
            {"Count", "", {csvTask}},
            {"Total", "amount", {csvTask}},
            {"Statistics", "amount", {csvTask}},
            {"Sequence", "id|TRUE|5", {csvTask}},
            {"Flatten File", "account", {csvTask}},
            {"Export to Delimited", (dir / "quarter_out").string() + "|id,account,amount||;|", {csvTask}},
            {"Crosstab", "account|id|amount:sum", {csvTask}},
            {"Benford Analysis", "amount", {csvTask}},
            {"Cleanse Fields",
             R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":true,"removeNullColumns":false,)"
             R"("fields":[]})",
             {csvTask}},
            {"Python", "print('quarter')", {}},
            {"Visualization",
             R"({"version":1,"visualizationId":"viz-quarter","visualizationName":"Amount by account","config":)"
             R"({"chartType":"bar","categoryField":"account","valueField":"amount","aggregation":"sum"}})",
             {csvTask}},
            {"Unpivot", "id|account|Field|Value|1|1", {csvTask}},
            {"Unique", "account|all", {csvTask}},
            {"Text to Columns", "account|_|comma|3||", {csvTask}},
            {"Find and Replace", findReplace, {csvTask, parquetTask}},
        };
        FlowModel& flow = app->flow();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const Kind& kind = kinds[i];
            SCOPED_TRACE(kind.type);
            const PaletteEntry* entry = TaskPalette::find(kind.type);
            ASSERT_NE(entry, nullptr);
            const std::string id = flow.addTask(
                *entry, Point{700.0 + 220.0 * static_cast<double>(i % 4), 100.0 + 150.0 * static_cast<double>(i / 4)});
            for (const std::string& input : kind.inputs) ASSERT_TRUE(flow.connectTasks(input, id));
            flow.editTask(id, [&kind](AnalyticsTask& task) { task.inputData = kind.inputData; });
        }
    }

    // Reopened from the start screen's recents with `flowName` open; then copied for the batch run
    // before the window runs it; both runs compared table for table.
    void runBothRoadsAndCompare(const std::string& flowName, const QString& shotName) {
        ASSERT_TRUE(closeProject());
        const std::string copy = copyOfProject("batch copy.qxj");
        ASSERT_TRUE(reopenFromRecents(flowName));
        FlowModel& flow = app->flow();
        QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
        QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        std::set<std::string> variableTables;  // of the Count, Total and Statistics tasks, by task name
        for (const AnalyticsTask& task : flow.tasks()) {
            EXPECT_EQ(task.status, TaskStatus::completed) << task.name;
            if (task.type == "Count" || task.type == "Total" || task.type == "Statistics") variableTables.insert(task.name);
        }
        shot(shotName);
        ASSERT_TRUE(closeProject());
        std::string output;
        EXPECT_EQ(runBatch(copy, flowName, &output), 0) << output;
        const auto window = tableDigests(path);
        auto batch = tableDigests(copy);
        // The window drops the plain Task tables of its session when the project closes: the
        // variable tables of Count, Total and Statistics. A batch run leaves them in the file (a
        // script run after it may read them). Every other table is the same on both roads.
        std::set<std::string> leftByBatch;
        for (auto it = batch.begin(); it != batch.end();) {
            if (!window.count(it->first) && variableTables.count(it->first)) {
                leftByBatch.insert(it->first);
                it = batch.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(window, batch);
        EXPECT_EQ(leftByBatch, variableTables);
        ASSERT_TRUE(reopenFromRecents(flowName));
    }

    std::string csv = (dir / "mth_copy.csv").string();
    std::string parquet = (dir / "vendors.parquet").string();
};

// A reopened flow writes the tables its wizards were told to write, in the window as in a batch
// run of the stored flow, and every other kind of task computes alike on both roads; the user's
// own table named after the file keeps its rows.
TEST_F(StoredFlowRoadsJourney, AFlowSetUpInTheWizardsRunsAlikeInTheWindowAndInBatchAfterAReopen) {
    app.reset();
    db.closeProject();
    sql("CREATE TABLE mth_copy AS SELECT 'mine' AS note FROM range(2)");
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) VALUES "
        "('s_made', 'Made', 'duckdb', 'CREATE OR REPLACE TABLE script_made AS SELECT count(*) AS n, sum(amount) AS "
        "total FROM cp_task;', now(), now(), false)");
    startApp();
    QTRY_VERIFY(row(SidebarItemKind::table, "mth_copy") >= 0);
    const auto [csvTask, parquetTask] = buildQuarterFlow();
    ASSERT_FALSE(csvTask.empty());
    // Every kind the window offers is in the flow, so each road runs each of them.
    ASSERT_NO_FATAL_FAILURE(addEveryOtherKind(csvTask, parquetTask, app->flow().tasks()[2].id));
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());

    // Closed and reopened: every wizard choice is what the stored flow holds.
    ASSERT_TRUE(closeProject());
    ASSERT_TRUE(reopenFromRecents("Quarter"));
    FlowModel& flow = app->flow();
    EXPECT_EQ(flow.task(csvTask)->outputTableName, "cp_task");
    EXPECT_EQ(flow.task(parquetTask)->outputTableName, "vendor_list");
    const FieldList& parquetFields = flow.task(parquetTask)->outputFieldList;
    ASSERT_EQ(parquetFields.size(), 3u);
    EXPECT_EQ(parquetFields[1].type, "Ignore");  // the skipped column is still a choice
    shot("roads_01_reopened");
    QWidget* editor = openEditor(csvTask);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("importTableLine"))->text(),
              QStringLiteral("Table name: cp_task (set in Settings)"));
    testing::saveScreenshot(editor, kSuite, QStringLiteral("roads_02_reopened_editor"));
    editor->close();
    ASSERT_TRUE(fernhollow::testing::waitForEvent([&] { return !editor->isVisible(); }));

    runBothRoadsAndCompare("Quarter", QStringLiteral("roads_03_window_run"));
    EXPECT_EQ(scalar("SELECT count(*) FROM cp_task"), "4");
    EXPECT_EQ(scalar("SELECT string_agg(column_name, ',' ORDER BY column_index) FROM duckdb_columns() "
                     "WHERE table_name = 'vendor_list'"),
              "vendor,spend");
    EXPECT_EQ(scalar("SELECT string_agg(note, ',') FROM mth_copy"), "mine,mine");

    // Next quarter: rows added and the file's rows in another order.
    testing::writeFile(csv, "id,account,amount\n5,D,999\n3,A,310\n1,A,120.5\n4,C,45\n2,B,80\n6,A,12\n");
    writeParquet(parquet, "SELECT * FROM (VALUES ('Crane', 'FR', 310.0), ('Bolt', 'DE', 80.0), ('Acme', 'NL', 1200.5)) "
                          "v(vendor, country, spend)");
    runBothRoadsAndCompare("Quarter", QStringLiteral("roads_04_window_rerun"));
    EXPECT_EQ(scalar("SELECT count(*) FROM cp_task"), "6");
    EXPECT_EQ(scalar("SELECT count(*) FROM vendor_list"), "3");
    EXPECT_EQ(scalar("SELECT string_agg(note, ',') FROM mth_copy"), "mine,mine");

    // Saved again after the reopen, the stored flow still names the wizard's table.
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(scalar("SELECT CAST(flow_json LIKE '%\"outputTableName\":\"cp_task\"%' AS VARCHAR) FROM qxj_meta.flows "
                       "WHERE name = 'Quarter'") == "true");
}

// A flow copied in from another project, whose tables the host already has, writes the copies
// the import named: in the window as in batch, and the host's own tables keep their rows.
TEST_F(StoredFlowRoadsJourney, AFlowImportedFromAnotherProjectWritesTheNamedCopiesOnEveryRoad) {
    buildQuarterFlow();
    ASSERT_TRUE(closeProject());
    const std::string branch = (dir / "Branch.qxj").string();
    std::filesystem::copy_file(path, branch);
    // The host: no flow of its own, and tables of the names the branch's flow writes.
    sql("DELETE FROM qxj_meta.flows");
    sql("CREATE OR REPLACE TABLE cp_task AS SELECT 'host' AS note FROM range(2)");
    sql("CREATE OR REPLACE TABLE vendor_list AS SELECT 'host' AS note FROM range(3)");
    app.reset();
    startApp();
    QTRY_VERIFY(row(SidebarItemKind::table, "cp_task") >= 0);

    app->window().actions().action(ShellCommand::importFromProject)->trigger();
    ASSERT_TRUE(pickFile(QStringLiteral("importProjectChooser"), branch));
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    SelectionSectionList* sections = dialog->sections();
    ASSERT_NE(sections->headerBox("table"), nullptr);
    if (sections->headerBox("table")->isChecked()) QTest::mouseClick(sections->headerBox("table"), Qt::LeftButton);
    ASSERT_NE(sections->itemBox("flow:Quarter"), nullptr);
    if (!sections->itemBox("flow:Quarter")->isChecked()) QTest::mouseClick(sections->itemBox("flow:Quarter"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")), Qt::LeftButton);
    auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
    ASSERT_NE(complete, nullptr);
    const QString message = complete->findChild<QLabel*>(QStringLiteral("importCompleteMessage"))->text();
    EXPECT_TRUE(message.contains(QStringLiteral("cp_task_2")) && message.contains(QStringLiteral("vendor_list_2")))
        << message.toStdString();
    testing::saveScreenshot(complete, kSuite, QStringLiteral("roads_05_imported"));
    QTest::mouseClick(complete->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_VERIFY(row(SidebarItemKind::flow, "Quarter") >= 0);

    runBothRoadsAndCompare("Quarter", QStringLiteral("roads_06_imported_window_run"));
    EXPECT_EQ(scalar("SELECT count(*) FROM cp_task_2"), "4");
    EXPECT_EQ(scalar("SELECT count(*) FROM vendor_list_2"), "2");
    EXPECT_EQ(scalar("SELECT string_agg(note, ',') FROM cp_task"), "host,host");
    EXPECT_EQ(scalar("SELECT count(*) FROM vendor_list WHERE note = 'host'"), "3");

    testing::writeFile(csv, "id,account,amount\n7,E,70\n2,B,80\n1,A,120.5\n");
    runBothRoadsAndCompare("Quarter", QStringLiteral("roads_07_imported_window_rerun"));
    EXPECT_EQ(scalar("SELECT count(*) FROM cp_task_2"), "3");
    EXPECT_EQ(scalar("SELECT string_agg(note, ',') FROM cp_task"), "host,host");
}

// A table the user imported through Add Table is not replaced by a flow run without a question:
// the window asks (Cancel leaves it, Replace runs), a batch run, which cannot ask, refuses; once the
// flow has written the table, neither asks again.
TEST_F(StoredFlowRoadsJourney, AFlowRunAsksBeforeItReplacesATableTheUserMade) {
    const std::string payments = (dir / "payments.csv").string();
    testing::writeFile(payments, "vendor,amount\nAcme,120.5\nBolt,80\n");
    QPushButton* importButton = openCsvWizardOn(payments);
    ASSERT_NE(importButton, nullptr);
    QTest::mouseClick(importButton, Qt::LeftButton);
    QTRY_VERIFY(row(SidebarItemKind::table, "payments") >= 0);
    ASSERT_TRUE(createFlow(QStringLiteral("Payments run")));
    testing::writeFile(payments, "vendor,amount\nAcme,120.5\nBolt,80\nCrane,310\n");
    QDialog* editor = dropImportTask(QPoint(110, 160), QStringLiteral("CSV"));
    ASSERT_TRUE(pickFileNameTableAndSave(editor, QStringLiteral("csv"), payments, QStringLiteral("payments")));
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    ASSERT_TRUE(closeProject());
    const std::string refused = copyOfProject("refused copy.qxj");
    std::string output;
    EXPECT_EQ(runBatch(refused, "Payments run", &output), 5);
    EXPECT_NE(output.find("ERROR: The flow \"Payments run\" would replace a table it did not make: \"payments\" "
                          "(made by CSV Import Wizard)."),
              std::string::npos)
        << output;
    ASSERT_TRUE(reopenFromRecents("Payments run"));

    // Asked in the window: Cancel runs nothing.
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    const auto question = [&]() -> ConfirmDialog* { return waitFor<ConfirmDialog>(QStringLiteral("replaceTablesDialog")); };
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    ConfirmDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
              QStringLiteral("The flow \"Payments run\" would replace a table it did not make: \"payments\" (made by CSV "
                             "Import Wizard). Replace it with what this run writes?"));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("roads_08_replace_question"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!app->window().findChild<ConfirmDialog*>(QStringLiteral("replaceTablesDialog")));
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM payments"), "2");

    // Replace runs the flow; the next run asks nothing.
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    dialog = question();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
    EXPECT_EQ(scalar("SELECT count(*) FROM payments"), "3");
    QTest::mouseClick(pill("runFlow"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 30000);
    EXPECT_EQ(app->window().findChild<ConfirmDialog*>(QStringLiteral("replaceTablesDialog")), nullptr);

    // And a batch run of the stored flow goes ahead now.
    ASSERT_TRUE(closeProject());
    EXPECT_EQ(runBatch(copyOfProject("batch copy.qxj"), "Payments run", &output), 0) << output;
    // The refused run left the user's table as it was.
    EXPECT_NE(tableDigests(refused).at("payments").find("| 2 rows |"), std::string::npos);
}

// Two flows sharing a name, as an older version could store them: the project opens, lists and
// opens both, and saves each in its own row; a batch run of the name refuses and says where to
// rename one, and once one is renamed in the window the other runs by its name.
TEST_F(StoredFlowRoadsJourney, TwoFlowsOfOneNameFromAnOlderVersionOpenAndOneRenameLetsTheBatchRunIt) {
    app.reset();
    db.closeProject();
    db.openProject(path);
    for (const char* id : {"f_one", "f_two"}) {
        AnalyticsTask open(std::string("t_") + id, "Open Table", "", 0, "Task001", Point{120, 160});
        open.inputData = "Ledger";
        open.outputTableName = "Task001";
        const std::string document = FlowDocument::serialize(FlowDocument::build({open}, {}, 2, std::nullopt));
        db.execute(std::string("INSERT INTO qxj_meta.flows (flow_id, name, flow_json, created_at, updated_at) VALUES ('") +
                   id + "', 'Twin', " + duckDbSqlStringLiteral(document) + ", now(), now())");
    }
    db.closeProject();
    std::string output;
    EXPECT_EQ(runBatch(path, "Twin", &output), 4) << output;
    EXPECT_NE(output.find("ERROR: Multiple flows named \"Twin\" (2). Rename duplicates or use --flow-id. To rename "
                          "one, open the project in Fernhollow and choose Rename on the flow in the sidebar."),
              std::string::npos)
        << output;

    ASSERT_NO_FATAL_FAILURE(startApp());
    SidebarTileList* flows = nullptr;
    QTRY_VERIFY((flows = list(SidebarItemKind::flow)) && flows->tileModel()->items().size() == 2);
    for (int i = 0; i < 2; ++i) {
        const std::string id = flows->tileModel()->items()[static_cast<size_t>(i)].id;
        SCOPED_TRACE(id);
        EXPECT_EQ(flows->tileModel()->items()[static_cast<size_t>(i)].name, "Twin");
        QTest::mouseDClick(flows->viewport(), Qt::LeftButton, {}, flows->tileRect(i).center());
        QTRY_COMPARE(app->window().pageState().currentFlowId(), std::optional<std::string>(id));
        // Its own canvas: one Open Table of its own id.
        QTRY_VERIFY(app->flow().tasks().size() == 1 && app->flow().tasks().front().id == "t_" + id);
        // Saved in its own row, under the name it has.
        QSignalSpy saved(&app->page().files(), &FlowFileController::flowSaved);
        app->window().actions().action(ShellCommand::saveFlow)->trigger();
        QTRY_COMPARE(saved.count(), 1);
        EXPECT_TRUE(saved.takeFirst().at(0).toBool());
    }
    EXPECT_EQ(scalar("SELECT string_agg(flow_id, ',' ORDER BY flow_id) FROM qxj_meta.flows WHERE name = 'Twin'"),
              "f_one,f_two");
    shot(QStringLiteral("twin_flows_listed"));

    ASSERT_TRUE(renameFlowFromSidebar("Twin", QStringLiteral("Twin (old)")));
    app.reset();
    db.closeProject();
    EXPECT_EQ(runBatch(path, "Twin", &output), 0) << output;
    EXPECT_NE(output.find("Flow \"Twin\" completed successfully."), std::string::npos) << output;
}

}  // namespace
}  // namespace fernhollow::ui
