// The Alteryx import in the application as assembled: what it stores is listed in the sidebar.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/xlsx_test_writer.h"
#include "core/models/export_delimited_config.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/alteryx_import/alteryx_import_review_panel.h"
#include "ui/assembly/application_assembly.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_dialogs.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

// Drives the Alteryx import through the fully assembled application, with a real main window over
// a project file in a temporary directory, and checks what the user sees and what the project file
// holds. Each test writes a workflow named "Vendor list.yxmd", puts a spy on the import command's
// importFinished signal, picks the file in the chooser and answers the dialogs that follow. The
// fixture's helpers do the clicking, look up visible dialogs and read the stored flows back from
// the database. The spy's count is cumulative within a test, so a second import is awaited as
// count 2. Waits poll with a time limit, because the dialogs and the sidebar change while events
// are processed.
class AlteryxImportAssemblyTest : public ::testing::Test {
protected:
    // The project file gets its schema before the application exists and is closed again, so the
    // assembly opens a ready project by its path. The last two waits matter to the tests:
    // synthetic clicks need an exposed window, and importing needs the page to have its project
    // path. A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    // The application goes first because it was built on the database manager. The manager is a
    // single instance that outlives the fixture, so a project still open is closed here rather
    // than left for the next test.
    void TearDown() override {
        app.reset();
        if (db.isOpen()) db.closeProject();
    }
    // Reads the items of the sidebar list's model, not the database, so a true result means the
    // sidebar has taken the entry in. The match is on the exact name. Callers poll it, since the
    // list can lag behind the action that stored the item.
    bool listed(SidebarItemKind kind, const std::string& name) const {
        for (const auto& item : app->sidebar().view()->list(kind)->tileModel()->items()) {
            if (item.name == name) return true;
        }
        return false;
    }

    // The flows stored in the project file, by name, with the tasks each one's document holds.
    std::map<std::string, std::vector<std::string>> storedFlows() const {
        // A flow named Draft holding one sort task comes back as {"Draft", {"flow", "Sort Data"}}.
        // Two rows of that name would give {"flow", "Sort Data", "flow", "Sort Data"} under the
        // one key, which is how the comparisons catch a duplicate that a map would otherwise hide.
        std::map<std::string, std::vector<std::string>> flows;
        // The hold is a local, so it lasts until the function returns and covers the query and the
        // reading of its rows.
        const auto held = db.holdProject(path);
        for (const auto& row : db.query("SELECT name, flow_json FROM qxj_meta.flows ORDER BY flow_id")) {
            // operator[] creates the entry on a name's first row and returns the same one on later
            // rows. The reference stays valid for the whole pass, as a std::map does not move its
            // elements.
            auto& tasks = flows[dbValueText(row.value(0))];
            tasks.push_back("flow");  // one entry per row, so a second row of a name shows
            // A null document is treated like an empty one: the row still counts through its
            // "flow" entry but adds no tasks. Parsing an empty text would throw.
            const std::string json = isNull(row.value(1)) ? std::string() : dbValueText(row.value(1));
            if (json.empty()) continue;
            // value() returns the array by value, so the loop does not depend on the parsed
            // document, which is a temporary. A document without "tasks" gives an empty array, and
            // a task without "type" shows as an empty string rather than vanishing.
            for (const auto& task : nlohmann::json::parse(json).value("tasks", nlohmann::json::array())) {
                tasks.push_back(task.value("type", std::string()));
            }
        }
        return flows;
    }
    // Writes the smallest workflow the tests need: one Text Input with a single Vendor field and a
    // single row, Acme. The stream is a temporary, so the file is flushed and closed when the
    // statement ends and can be picked straight away.
    void writeVendorWorkflow() {
        std::ofstream(dir / "Vendor list.yxmd", std::ios::binary)
            << R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
               R"(Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="60" y="100"/></GuiSettings><Properties>)"
               R"(<Configuration><Fields><Field name="Vendor"/></Fields><Data><r><c>Acme</c></r></Data></Configuration>)"
               R"(</Properties></Node></Nodes><Connections/></AlteryxDocument>)";
    }
    // The workflow "Vendor list": a Text Input of one vendor feeding a tool of `plugin` with this
    // configuration.
    void writeVendorsInto(const std::string& plugin, const std::string& configuration) {
        // Both arguments go into the XML unescaped: the plugin name must hold no quote and the
        // configuration must be well-formed, or empty. Tool 1's output is connected to tool 2's
        // input, so the tool under test has the vendor row as its source. It writes the same file
        // name as writeVendorWorkflow, so the later call replaces the earlier file.
        std::ofstream(dir / "Vendor list.yxmd", std::ios::binary)
            << R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
               R"(Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="60" y="100"/></GuiSettings><Properties>)"
               R"(<Configuration><Fields><Field name="Vendor"/></Fields><Data><r><c>Acme</c></r></Data></Configuration>)"
               R"(</Properties></Node><Node ToolID="2"><GuiSettings Plugin=")"
            << plugin << R"("><Position x="200" y="100"/></GuiSettings><Properties><Configuration>)" << configuration
            << R"(</Configuration></Properties></Node></Nodes><Connections><Connection><Origin ToolID="1" )"
               R"(Connection="Output"/><Destination ToolID="2" Connection="Input"/></Connection></Connections>)"
               "</AlteryxDocument>";
    }
    // File > "Import from Alteryx project" clicked in the menu bar, the written workflow picked in
    // the chooser.
    void pickWorkflow() {
        // Any step that fails here leaves only this helper, not the calling test, so later waits
        // in the test may then time out as well; the first failure reported is the one to look at.
        auto* bar = app->window().findChild<QMenuBar*>(QStringLiteral("menuBar"));
        ASSERT_NE(bar, nullptr);
        QMenu* file = nullptr;
        QTRY_VERIFY((file = bar->findChild<QMenu*>(QStringLiteral("menu_file"))) != nullptr);
        // The menu title has no widget of its own, so the click is aimed at the centre of its
        // action's rectangle in the bar. The same is done below for the entry inside the opened
        // menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        QAction* import = app->window().actions().action(ShellCommand::importAlteryx);
        // Ties the shell's command to the menu: the action the application runs for the import
        // must be the very one listed under File, otherwise the click below would be aimed at an
        // entry that is not there.
        ASSERT_TRUE(file->actions().contains(import));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(import).center());
        QTRY_VERIFY(!file->isVisible());
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = app->window().findChild<QFileDialog*>(QStringLiteral("alteryxWorkflowChooser"))) != nullptr);
        // The choice is made by emitting the chooser's signal, which avoids steering a file dialog
        // by mouse. Emitting it does not close the dialog, hence the explicit close.
        emit chooser->fileSelected(QString::fromStdString((dir / "Vendor list.yxmd").string()));
        chooser->close();
    }
    template <typename Dialog>
    Dialog* shownDialog(const QString& name) const {
        // Several widgets of one name can be in the window's tree at once, for instance a dialog
        // already closed but not yet deleted. Checking visibility passes over those, which matters
        // in tests that meet the same dialog twice. It works for any widget type, and is also used
        // for a line edit and a button.
        for (auto* dialog : app->window().findChildren<Dialog*>(name)) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    // The written workflow picked and imported under the name the dialog proposes; true once the
    // import has ended (the spy's count reaches `imports`).
    [[nodiscard]] bool importUnderItsOwnName(QSignalSpy& finished, int imports) {
        pickWorkflow();
        AlteryxImportNameDialog* dialog = nullptr;
        // The lookup runs anew on every poll and keeps its last result, so the pointer is set when
        // the wait succeeds. Returning a bool instead of asserting lets the test stop through
        // ASSERT_TRUE.
        if (!fernhollow::testing::waitForEvent([&] {
                return (dialog = shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) != nullptr;
            }, 15000))
            return false;
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // `imports` is the total expected on this spy, not the number added by this call: pass 1
        // for the first import of a test and 2 for the next.
        return fernhollow::testing::waitForEvent([&] { return finished.count() >= imports; }, 15000);
    }
    // A flow made from the sidebar's "+", then changed on the canvas and not saved.
    void openChangedFlow(const QString& name) {
        // Clicks through the real creation path, so the flow has a stored row and a name before it
        // is changed.
        QTest::mouseClick(app->window().findChild<QAbstractButton*>(QStringLiteral("sidebarAdd_VisualFlows")),
                          Qt::LeftButton);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = shownDialog<QLineEdit>(QStringLiteral("flowNameEdit"))) != nullptr);
        QTest::keyClicks(field, name);
        QTest::mouseClick(field->window()->findChild<QPushButton*>(QStringLiteral("createButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::flow, name.toStdString()), 10000);
        // The new flow must be the current one before a task is added. When another flow was open,
        // as in the second use of this helper, the task could otherwise land on that one.
        QTRY_VERIFY(app->window().pageState().currentFlowName() == name.toStdString());
        // Changes only the canvas. The stored row keeps its empty document, so storedFlows still
        // gives {"flow"} for it until something saves.
        app->flow().addTask(*TaskPalette::find("Sort Data"), Point{200, 200});
        QTRY_VERIFY(!app->window().pageState().isSaved());
    }

    // Declared ahead of the application, so it is destroyed after it: members go in reverse order,
    // and the project file lies in this directory.
    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

// The shortest way through: the import action is triggered directly instead of being clicked in
// the menu, and Return takes the proposed name. The workflow's name becomes the flow's name as it
// is, while the table made from the Text Input has the space turned into an underscore, giving
// Task001_Vendor_list.
TEST_F(AlteryxImportAssemblyTest, TheNewFlowAndItsTextInputTableAreListed) {
    const auto file = dir / "Vendor list.yxmd";
    std::ofstream(file, std::ios::binary)
        << R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
           R"(Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="60" y="100"/></GuiSettings><Properties>)"
           R"(<Configuration><Fields><Field name="Vendor"/></Fields><Data><r><c>Acme</c></r></Data></Configuration>)"
           R"(</Properties></Node></Nodes><Connections/></AlteryxDocument>)";
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    // The spy is attached before the action is triggered, so its count starts at zero and the end
    // of this import cannot be missed.
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    app->window().actions().action(ShellCommand::importAlteryx)->trigger();
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = app->window().findChild<QFileDialog*>(QStringLiteral("alteryxWorkflowChooser"))) != nullptr);
    emit chooser->fileSelected(QString::fromStdString(file.string()));
    chooser->close();
    AlteryxImportNameDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dialog = app->window().findChild<AlteryxImportNameDialog*>(QStringLiteral("alteryxImportNameDialog"))) != nullptr,
        15000);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // The end of the import and the refreshed sidebar are awaited separately, so the test does not
    // assume that the lists are filled by the time the signal arrives.
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::flow, "Vendor list"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::table, "Task001_Vendor_list"), 10000);
}

// Importing over a changed flow asks about that flow only: Save keeps it under its own name and the
// import goes on, Don't Save goes on without it, Cancel stops before anything is made. Whatever
// the answer, no second flow of the open flow's name appears.
TEST_F(AlteryxImportAssemblyTest, AChangedFlowIsSavedUnderItsOwnNameOrLeftOrTheImportStops) {
    writeVendorWorkflow();
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    // Checks that the question names the expected flow before pressing the given button, so a
    // guard asking about the wrong flow is caught. The text is read first because the click can
    // close the dialog.
    const auto answer = [&](const char* flowName, const char* button) {
        UnsavedChangesDialog* question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = shownDialog<UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr,
                                 15000);
        const QString asked = question->findChild<QLabel*>(QStringLiteral("questionLabel"))->text();
        EXPECT_TRUE(asked.contains(QStringLiteral("flow \"%1\"").arg(QString::fromLatin1(flowName)))) << asked.toStdString();
        QTest::mouseClick(question->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    };
    const auto acceptName = [&] {
        AlteryxImportNameDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) != nullptr,
                                 15000);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    };
    using Flows = std::map<std::string, std::vector<std::string>>;

    // First round, Cancel. The import still reports its end, so the count reaches 1, but the
    // import's name dialog never shows. The canvas keeps its one unsaved task, and the stored
    // Draft is still the empty flow it was created as.
    openChangedFlow(QStringLiteral("Draft"));
    pickWorkflow();
    answer("Draft", "cancelButton");
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    EXPECT_EQ(shownDialog<QDialog>(QStringLiteral("flowNameDialog")), nullptr);
    EXPECT_EQ(shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog")), nullptr);
    EXPECT_EQ(app->window().pageState().currentFlowName(), std::optional<std::string>("Draft"));
    EXPECT_EQ(app->flow().tasks().size(), 1u);
    EXPECT_FALSE(app->window().pageState().isSaved());
    EXPECT_EQ(storedFlows(), (Flows{{"Draft", {"flow"}}}));

    // Second round, Save, with the same unsaved Draft still open. Its row gains "Sort Data"
    // without a name being asked for, and the import adds a second row in which the Text Input is
    // stored as an "Open Table" task.
    pickWorkflow();
    answer("Draft", "saveButton");
    acceptName();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 15000);
    EXPECT_EQ(shownDialog<QDialog>(QStringLiteral("flowNameDialog")), nullptr);
    EXPECT_EQ(app->window().pageState().currentFlowName(), std::optional<std::string>("Vendor list"));
    EXPECT_EQ(storedFlows(), (Flows{{"Draft", {"flow", "Sort Data"}}, {"Vendor list", {"flow", "Open Table"}}}));
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::flow, "Vendor list"), 10000);

    // Third round, Don't Save. Scratch was stored when it was created, so its row remains, but
    // without the discarded sort task: {"flow"} and not {"flow", "Sort Data"}.
    openChangedFlow(QStringLiteral("Scratch"));
    pickWorkflow();
    answer("Scratch", "discardButton");
    acceptName();
    // The second import meets its own flow and table: replaced on the user's word.
    QMessageBox* replace = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((replace = shownDialog<QMessageBox>(QStringLiteral("alteryxReplaceExisting"))) != nullptr, 15000);
    QTest::mouseClick(replace->findChild<QPushButton*>(QStringLiteral("alteryxReplaceExistingYes")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 3, 15000);
    EXPECT_EQ(app->window().pageState().currentFlowName(), std::optional<std::string>("Vendor list"));
    // Vendor list holding a single "flow" entry shows that the second import replaced the first
    // row rather than adding another. The map compares by name, so the order in which the flows
    // were made plays no part.
    EXPECT_EQ(storedFlows(), (Flows{{"Draft", {"flow", "Sort Data"}},
                                    {"Scratch", {"flow"}},
                                    {"Vendor list", {"flow", "Open Table"}}}));
}

// An imported flow run and then changed is the flow the guard asks about: Save stores it under its
// own name (no name question, no second flow of that name), and the import goes on.
TEST_F(AlteryxImportAssemblyTest, AnImportedFlowRunThenChangedIsSavedUnderItsOwnName) {
    writeVendorWorkflow();
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    pickWorkflow();
    AlteryxImportNameDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) != nullptr,
                             15000);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // The flow has to be in the saved state here, so that the unsaved state awaited after the run
    // comes from the added task and not from the import.
    QTRY_VERIFY(app->window().pageState().isSaved());

    QAction* run = app->window().actions().action(ShellCommand::runFlow);
    QTRY_VERIFY(run->isEnabled());
    run->trigger();
    // The review before a run is optional in this test: if it shows within three seconds it is
    // allowed, otherwise the test goes on. What the review says is checked in a test of its own.
    if (QDialog* review = nullptr; fernhollow::testing::waitForEvent([&] {
            return (review = shownDialog<QDialog>(QStringLiteral("flowReviewDialog"))) != nullptr;
        }, 3000)) {
        QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("allowButton")), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!app->window().pageState().isRunning(), 20000);
    // The change is made after the run has ended, so the flow that the guard meets has been
    // imported, run and edited, in that order.
    app->flow().addTask(*TaskPalette::find("Sort Data"), Point{300, 200});
    QTRY_VERIFY(!app->window().pageState().isSaved());

    pickWorkflow();
    UnsavedChangesDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = shownDialog<UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"))) != nullptr,
                             15000);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    // The pointer still holds the first import's dialog until the lookup overwrites it; only a
    // dialog visible now ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) != nullptr,
                             15000);
    EXPECT_EQ(shownDialog<QDialog>(QStringLiteral("flowNameDialog")), nullptr) << "the flow has a name already";
    using Flows = std::map<std::string, std::vector<std::string>>;
    // Read while the import's name dialog is still open, so the flow must have been saved before
    // the import asked for its own name. One "flow" entry followed by both tasks means the
    // existing row was updated.
    EXPECT_EQ(storedFlows(), (Flows{{"Vendor list", {"flow", "Open Table", "Sort Data"}}}));
    // Turning the name down ends the second import, which also reports that it finished. Waiting
    // for that keeps the import from still being under way at teardown.
    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, 15000);
}

// Before an imported flow's first run, its review names what the run will do as the flow stands:
// the file its export writes (the .csv the run makes, not the workflow's .flat), at the path the
// user gave it after the import, not the one it came with.
TEST_F(AlteryxImportAssemblyTest, TheReviewBeforeTheFirstRunNamesTheFileTheRunWrites) {
    writeVendorsInto("AlteryxBasePluginsGui.DbFileOutput.DbFileOutput", "<File>GeneratedFlatFile.flat</File>");
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    ASSERT_TRUE(importUnderItsOwnName(finished, 1));
    const AnalyticsTask* exported = nullptr;
    for (const AnalyticsTask& task : app->flow().tasks())
        if (task.type == "Export to Delimited") exported = &task;
    ASSERT_NE(exported, nullptr);
    // The id and name are copied because `exported` points into the flow's own task list, which
    // the later edit may change. The id is what finds the task again for that edit.
    const std::string exportId = exported->id;
    const std::string exportName = exported->name;
    // Starts a run, collects the review's lines and cancels, so it can be called repeatedly
    // without the flow running. As it returns a string it cannot use fatal assertions; a step that
    // fails returns a message instead, which then appears as the actual value in the caller's
    // comparison.
    const auto reviewLines = [&](const char* shot) -> std::string {
        QAction* run = app->window().actions().action(ShellCommand::runFlow);
        if (!fernhollow::testing::waitForEvent([run] { return run->isEnabled(); }, 10000)) return "Run never enabled";
        run->trigger();
        QDialog* review = nullptr;
        if (!fernhollow::testing::waitForEvent([&] { return (review = shownDialog<QDialog>(QStringLiteral("flowReviewDialog"))) != nullptr; },
                             10000))
            return "no review before the run";
        QStringList lines;
        auto* items = review->findChild<QListWidget*>(QStringLiteral("reviewItems"));
        // A review without the list gives an empty string, which fails the comparison instead of
        // crashing the test.
        for (int i = 0; items && i < items->count(); ++i) lines << items->item(i)->text();
        testing::saveScreenshot(review, QStringLiteral("alteryx_import"), QLatin1String(shot));
        QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    const auto says = [&](const std::string& file) { return "Task \"" + exportName + "\" writes the file " + file; };
    // The comparison covers the whole text, so the review must consist of this one line. The
    // workflow gave only the bare name GeneratedFlatFile.flat; the expected path is in the
    // workflow's own directory and ends in .csv.
    EXPECT_EQ(reviewLines("review_before_run_names_the_csv"), says((dir / "GeneratedFlatFile.csv").string()));
    QTRY_VERIFY(!app->window().pageState().isRunning());

    // The export pointed elsewhere before the run: the review follows it.
    const std::string elsewhere = (dir / "checked" / "vendors").string();
    // Parsing the settings and writing them back changes the path alone and leaves the export's
    // other settings as imported. The new path has no extension, and the review is expected to add
    // it: checked/vendors becomes checked/vendors.csv.
    app->flow().editTask(exportId, [&](AnalyticsTask& task) {
        ExportDelimitedConfig config = ExportDelimitedConfig::parse(task.inputData);
        config.path = elsewhere;
        task.inputData = config.toText();
    });
    EXPECT_EQ(reviewLines("review_before_run_follows_the_path"), says(elsewhere + ".csv"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + ".csv")) << "a cancelled review ran the flow";
}

// A workflow converted while its workbook was elsewhere declares the sheet's numbers doubles (kept
// with fifteen decimals). The workbook chosen later with "Choose another file" in the import's
// settings keeps them: the column of whole numbers too keeps its fifteen, so a later workbook's
// fraction there is not rounded; the text column stays text.
TEST_F(AlteryxImportAssemblyTest, AWorkbookChosenInPlaceOfAMissingOneKeepsTheDoublesDecimals) {
    // The workbook is written to a directory other than the one the workflow names, so the import
    // cannot find it by itself and the settings have to ask for it.
    const std::filesystem::path later = dir.path() / "later";
    std::filesystem::create_directories(later);
    // Builds one cell of sheet XML. With t="s" the value is an index into the shared strings,
    // counted from zero: A1 holds 0 and reads "Code", C2 holds 3 and reads "a". Without it the
    // value is the number itself.
    const auto cell = [](const std::string& ref, const std::string& value, const std::string& attrs = "") {
        return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
    };
    const std::string workbook = (later / "Sales.xlsx").string();
    // The sheet has the headers Code, Rate and Name over the rows 100, 1.5, a and 4, 2, b. Code
    // holds whole numbers only, so its data alone gives no reason for decimals; that makes it the
    // column where losing the declared type would show.
    testing::XlsxTestWriter()
        .sharedStrings({"<t>Code</t>", "<t>Rate</t>", "<t>Name</t>", "<t>a</t>", "<t>b</t>"})
        .sheet({"Sheet1",
                "<row r=\"1\">" + cell("A1", "0", " t=\"s\"") + cell("B1", "1", " t=\"s\"") + cell("C1", "2", " t=\"s\"") +
                    "</row><row r=\"2\">" + cell("A2", "100") + cell("B2", "1.5") + cell("C2", "3", " t=\"s\"") +
                    "</row><row r=\"3\">" + cell("A3", "4") + cell("B3", "2") + cell("C3", "4", " t=\"s\"") + "</row>",
                "", "A1:C3"})
        .write(workbook);
    const std::string source = R"(File: C:\Data\Sales.xlsx|||`Sheet1$`)";
    // The field list under MetaInfo is what carries the column types: Code and Rate as Double,
    // Name as V_WString. With the workbook absent, it is the import's source for them.
    std::ofstream(dir / "Vendor list.yxmd", std::ios::binary)
        << R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
           R"(Plugin="AlteryxBasePluginsGui.DbFileInput.DbFileInput"><Position x="60" y="100"/></GuiSettings>)"
           R"(<Properties><Configuration><File>C:\Data\Sales.xlsx|||`Sheet1$`</File></Configuration>)"
           R"(<MetaInfo connection="Output"><RecordInfo><Field name="Code" source=")"
        << source << R"(" type="Double"/><Field name="Rate" source=")" << source
        << R"(" type="Double"/><Field name="Name" size="255" source=")" << source
        << R"(" type="V_WString"/></RecordInfo></MetaInfo></Properties></Node></Nodes><Connections/></AlteryxDocument>)";
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    ASSERT_TRUE(importUnderItsOwnName(finished, 1));
    std::string importId;
    for (const AnalyticsTask& task : app->flow().tasks())
        if (task.type == "Import Data" && task.excelImportJson) importId = task.id;
    ASSERT_FALSE(importId.empty());
    // Looks the task up by id and parses its settings afresh on each call, so the same lambda
    // shows the state before and after the editor saves.
    const auto configOf = [&] { return ExcelImportConfig::fromJsonString(app->flow().task(importId)->excelImportJson.value_or("")); };
    const auto decimalsOf = [&] { return configOf().columnDecimals; };
    // One entry per column in sheet order: fifteen for Code, fifteen for Rate and zero for the
    // text column Name. This is the starting point that the choice of a workbook must not disturb.
    ASSERT_EQ(decimalsOf(), (std::vector<int>{15, 15, 0})) << "the workbook was elsewhere at the conversion";

    app->page().operations().openTaskEditor(importId);
    QPushButton* settings = nullptr;
    QTRY_VERIFY((settings = shownDialog<QPushButton>(QStringLiteral("importSettings"))) != nullptr);
    // The editor is reached through the button's window, and the wizard and the editor's Save
    // button are then looked up inside it, so widgets of the same name elsewhere are not picked
    // up.
    QWidget* editor = settings->window();
    QTest::mouseClick(settings, Qt::LeftButton);
    ExcelImportScreen* wizard = nullptr;
    QTRY_VERIFY((wizard = editor->findChild<ExcelImportScreen*>()) != nullptr && wizard->isVisible());
    ImportLocalFileMissingPanel* missing = nullptr;
    QTRY_VERIFY((missing = wizard->findChild<ImportLocalFileMissingPanel*>()) != nullptr && missing->isVisible());
    QTest::mouseClick(missing->findChild<QPushButton*>(QStringLiteral("importFileMissingChoose")), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = wizard->findChild<QFileDialog*>(QStringLiteral("excelFileChooser"))) != nullptr);
    emit chooser->fileSelected(QString::fromStdString(workbook));
    chooser->close();
    // Selecting the file starts work that ends later. The wizard is confirmed only once the sheet
    // is selected and both loading and checking are over, so that the settings taken over are
    // those of the new workbook.
    QTRY_VERIFY_WITH_TIMEOUT(wizard->selectedSheet() == "Sheet1" && !wizard->isLoading() && !wizard->isCheckingSheet(),
                             15000);
    testing::saveScreenshot(wizard, QStringLiteral("alteryx_import"), QStringLiteral("workbook_chosen_for_a_missing_one"));
    QTRY_VERIFY(wizard->primaryButton()->isEnabled());
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(!wizard->isVisible() || editor->findChild<ExcelImportScreen*>() == nullptr);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    // The new path must arrive before the decimals are compared. The old settings hold the same
    // {15, 15, 0}, so checking them earlier would pass without the new workbook having been taken
    // over.
    QTRY_COMPARE(configOf().filePath, workbook);
    EXPECT_EQ(decimalsOf(), (std::vector<int>{15, 15, 0}));
}

// The review that follows an import with tools to look at belongs to the flow view: the workspace
// switched to a table's data view closes it, while a switch that comes straight back keeps it.
TEST_F(AlteryxImportAssemblyTest, TheReviewClosesWhenTheWorkspaceLeavesTheFlowView) {
    // The Buffer tool with an empty configuration is what gives this import something to look at;
    // the review panel awaited below is expected because of it.
    writeVendorsInto("AlteryxSpatialPluginsGui.Buffer.Buffer", "");
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    pickWorkflow();
    AlteryxImportNameDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) !=
                                 nullptr,
                             15000);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    QTRY_VERIFY(command->panel() && command->panel()->isVisible());
    auto& state = app->window().pageState();
    ASSERT_EQ(state.viewMode(), UiViewMode::ViewFlow);

    // Away and straight back in one turn: the review stays.
    state.setViewMode(UiViewMode::ViewData);
    // No events are processed between the two switches, so anything that reacts through the event
    // loop sees only the final flow view. The short wait afterwards gives a delayed close the
    // chance to happen before the panel is checked.
    state.setViewMode(UiViewMode::ViewFlow);
    QTest::qWait(50);
    ASSERT_TRUE(command->panel() && command->panel()->isVisible());

    // The imported table opened from the sidebar: the workspace shows its data and the review goes.
    QTRY_VERIFY_WITH_TIMEOUT(listed(SidebarItemKind::table, "Task001_Vendor_list"), 10000);
    SidebarTileList* tables = app->sidebar().view()->list(SidebarItemKind::table);
    // Minus one stands for not found. The sidebar is searched by name because the table's position
    // in the list is not fixed by the test, and the assertion stops the test before a tile is
    // asked for at an invalid row.
    int row = -1;
    const auto& items = tables->tileModel()->items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == "Task001_Vendor_list") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    // Item views receive mouse events on their viewport, so the double-click goes there, at the
    // centre of the table's tile.
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(row).center());
    QTRY_COMPARE(state.viewMode(), UiViewMode::ViewData);
    // Here the panel has to be gone altogether, not merely hidden: the command must no longer hold
    // one.
    QTRY_VERIFY(command->panel() == nullptr);
    // Back on the flow, it does not come back by itself.
    state.setViewMode(UiViewMode::ViewFlow);
    // Nothing is expected to happen, so there is no condition to poll for. The fixed wait lets
    // pending events run, and only then is the panel's absence checked.
    QTest::qWait(50);
    EXPECT_EQ(command->panel(), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui
