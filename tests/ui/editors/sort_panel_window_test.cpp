// The Sort Data editor's sort panel in the application as assembled, driven with the mouse and the
// keyboard from a click on the canvas tile: the fields the task hands on, added ascending or
// descending (one field twice), a direction chosen from the drop-down, an entry removed, and the
// order saved into the task; an unconnected Sort says where its fields come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/assembly/application_assembly.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/sort_fields_panel.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {
namespace {

// Runs the assembled application on a ledger project in a temporary directory, with the manager
// that DuckDbManager::instance() hands to the whole process. SetUp writes the file and starts the
// application, the helpers find widgets by object name, and TearDown has to leave the shared
// manager closed for the next test.
class SortPanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE ledger (id INTEGER, region VARCHAR, amount DOUBLE)");
        db.execute("INSERT INTO ledger VALUES (1, 'North', 1.5), (2, 'South', 22.25)");
        // Closed again so that the application opens the file itself, from the path in its inputs,
        // as it would at a real start.
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs, so it has
        // to cope with a half-finished set-up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        // Polled, since the project may be opened only after start() has returned. The flow is
        // named and put on view after that, and the canvas must be on view before a test can click
        // a tile.
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
        auto& state = app->window().pageState();
        state.setCurrentFlow(std::nullopt, std::string("Quarterly"));
        state.setViewMode(UiViewMode::ViewFlow);
    }
    void TearDown() override {
        // The application goes first because it works on db; the project is closed under it only
        // if it left it open.
        app.reset();
        if (db.isOpen()) db.closeProject();
    }

    // A click on the task's tile; the sort panel of the editor it opens.
    SortFieldsPanel* openSortEditor(const std::string& taskId) {
        // The id must belong to a task in the flow: the pointer is used below without a check.
        const AnalyticsTask* task = app->flow().task(taskId);
        QWidget* canvas = app->workspace().canvas()->viewport();
        // The click lands 78 to the right of the task's position and 60 below it, so a Sort at
        // {300, 60} is clicked at scene point (378, 120). mapFromScene gives viewport coordinates,
        // which is why the viewport and not the view receives the click.
        const QPoint at = app->workspace().canvas()->mapFromScene(QPointF(task->position.x + 78, task->position.y + 60));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        SortFieldsPanel* panel = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            // The editor is looked for among the visible top-level windows, so one closed earlier
            // and still waiting for deletion is passed over.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && (panel = top->findChild<SortFieldsPanel*>()) != nullptr && panel->isVisible())
                    return true;
            }
            // The loop can end with the pointer on a panel that is not visible. Without this reset
            // a wait that runs out would return that panel instead of null, and the callers'
            // ASSERT_TRUE would let it through.
            panel = nullptr;
            return false;
        });
        return panel;
    }
    // The rows in the order of the object tree, which the tests index as the sort order.
    // isVisibleTo(panel) leaves out rows that are hidden themselves, whether or not the panel's
    // window is on screen.
    static QList<QWidget*> entryRows(SortFieldsPanel* panel) {
        QList<QWidget*> shown;
        for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortEntry")))
            if (row->isVisibleTo(panel)) shown << row;
        return shown;
    }
    // Finds the row by the text of its name label, then the button by its object name; null when
    // no row carries the field. Hidden buttons are returned too, which lets a test check that a
    // field already taken is no longer offered.
    static QToolButton* addButton(SortFieldsPanel* panel, const QString& field, const char* which) {
        for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortAvailableField"))) {
            auto* name = row->findChild<QLabel*>(QStringLiteral("sortAvailableName"));
            if (name && name->text() == field) return row->findChild<QToolButton*>(QString::fromLatin1(which));
        }
        return nullptr;
    }
    static QStringList typeLines(SortFieldsPanel* panel) {
        QStringList lines;
        for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("sortAvailableField")))
            for (auto* label : row->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Type: "))) lines << label->text();
        return lines;
    }
    // A label drawn afresh replaces the old one once the event is over: the one on view counts.
    static bool shows(QWidget* panel, const char* objectName, const QString& text) {
        // The full text and an italic font are both required, so the same words in an upright
        // label do not count.
        for (auto* label : panel->findChildren<QLabel*>(QString::fromLatin1(objectName)))
            if (label->isVisibleTo(panel) && label->text() == text && label->font().italic()) return true;
        return false;
    }

    // Declared before the application, so it is destroyed after it, and the project file's
    // directory outlives its user.
    fernhollow::testing::TempDir dir;
    std::string path;
    // A reference to the shared manager, which outlives each fixture; an open project would carry
    // over into the next test.
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(SortPanelWindow, FieldsAreAddedEitherWayChangedAndRemovedAndTheOrderIsSaved) {
    FlowModel& flow = app->flow();
    const std::string open = flow.addTask(*TaskPalette::find("Open Table"), {40, 60});
    flow.editTask(open, [](AnalyticsTask& task) {
        task.inputData = "ledger";
        // The positions run on without a gap: 1 plus 4 gives 5, 5 plus 10 gives 15, 15 plus 12
        // gives 27. The memo field is there to be left out of the panel's list by its Ignore type.
        task.setOutputFields({AclField("id", "Numeric", 1, 4, 0), AclField("region", "Character", 5, 10),
                              AclField("amount", "Numeric", 15, 12, 2), AclField("memo", "Ignore", 27, 5)});
    });
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), {300, 60});
    flow.connectTasks(open, sort);
    // The connection alone must have brought the fields to the Sort; without them the panel would
    // have nothing to offer and the steps below no buttons to click.
    ASSERT_FALSE(flow.task(sort)->getOutputFields().empty());

    SortFieldsPanel* panel = openSortEditor(sort);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(shows(panel, "noSortFields", QStringLiteral("No sort fields selected")));
    // The fields the Sort hands on, an ignored one left out, each with its type under its name.
    EXPECT_EQ(typeLines(panel), (QStringList{"Type: Numeric", "Type: Character", "Type: Numeric"}));
    auto* available = panel->findChild<QScrollArea*>(QStringLiteral("sortAvailableFields"));
    ASSERT_TRUE(available);
    EXPECT_EQ(available->height(), SortFieldsPanel::kAvailableListHeight);
    ASSERT_TRUE(addButton(panel, "amount", "addDescending"));
    EXPECT_EQ(addButton(panel, "amount", "addAscending")->toolTip(), QStringLiteral("Add ascending"));
    EXPECT_EQ(addButton(panel, "amount", "addDescending")->toolTip(), QStringLiteral("Add descending"));

    // One action and the whole order expected after it. The steps build on each other, so moving
    // or dropping one changes what the later ones must expect.
    struct Step {
        const char* action;
        std::function<void()> act;
        std::string config;
    };
    // Returns the click instead of making it: the button is looked up when the step runs, among
    // the rows as they are then. The copies matter, because the parameters are gone by that time.
    const auto click = [&](const QString& field, const char* which) {
        return [=, this] { QTest::mouseClick(addButton(panel, field, which), Qt::LeftButton); };
    };
    // The second argument of move() is a gap in the list as it stands before the entry leaves.
    // With id, amount, region, gap 2 lies between amount and region; once id is taken out it lands
    // at index 1, giving amount, id, region.
    const Step steps[] = {
        {"amount descending", click("amount", "addDescending"), "amount DESC"},
        {"region ascending", click("region", "addAscending"), "amount DESC,region ASC"},
        {"amount no longer offered",
         [&] {
             // The row of a field already in the order stays in the object tree with its buttons
             // hidden, so addButton still finds them. The direct call to add() below goes round
             // the buttons to show that the panel itself refuses a repeat.
             EXPECT_FALSE(addButton(panel, "amount", "addAscending")->isVisibleTo(panel));
             EXPECT_FALSE(addButton(panel, "amount", "addDescending")->isVisibleTo(panel));
             EXPECT_TRUE(addButton(panel, "id", "addAscending")->isVisibleTo(panel));
             panel->add("amount", "ASC");  // and never taken twice
         },
         "amount DESC,region ASC"},
        {"id ascending", click("id", "addAscending"), "amount DESC,region ASC,id ASC"},
        {"id moved to the top", [&] { panel->move(2, 0); }, "id ASC,amount DESC,region ASC"},
        {"id moved below amount (the gap counted before it leaves)", [&] { panel->move(0, 2); },
         "amount DESC,id ASC,region ASC"},
        {"first entry turned ascending from its drop-down",
         [&] {
             auto* direction = entryRows(panel).value(0)->findChild<QComboBox*>(QStringLiteral("sortDirection"));
             // Leaves only this lambda; the loop goes on, and the comparison of the order then
             // fails for this step as well.
             ASSERT_TRUE(direction);
             EXPECT_EQ(direction->count(), 2);
             EXPECT_EQ(direction->itemText(0), QStringLiteral("A"));
             EXPECT_EQ(direction->itemText(1), QStringLiteral("D"));
             EXPECT_EQ(direction->currentText(), QStringLiteral("D"));
             // The Up key on the closed drop-down picks the item before the current one, index 1
             // (D) to index 0 (A), so no popup has to be found and clicked.
             direction->setFocus();
             QTest::keyClick(direction, Qt::Key_Up);
         },
         "amount ASC,id ASC,region ASC"},
        {"region removed",
         [&] {
             // Row 2 is region, the last of amount, id, region.
             QTest::mouseClick(entryRows(panel).value(2)->findChild<QToolButton*>(QStringLiteral("removeSortEntry")),
                               Qt::LeftButton);
         },
         "amount ASC,id ASC"},
    };
    // Gathers each order the panel reports, to be held against config() after the steps.
    QStringList reported;
    QObject::connect(panel, &SortFieldsPanel::changed, panel, [&reported](const QString& config) { reported << config; });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        step.act();
        QTRY_COMPARE(panel->config(), step.config);
        // The step that changes nothing passes on the report of the step before it. With no report
        // at all, value(-1) yields an empty string, so the check fails without reading outside the
        // list.
        EXPECT_EQ(reported.value(reported.size() - 1).toStdString(), step.config);
        // The rows drawn afresh show once the event that changed them is over.
        QTRY_COMPARE(entryRows(panel).size(), static_cast<int>(std::count(step.config.begin(), step.config.end(), ',') + 1));
    }
    fernhollow::testing::saveScreenshot(panel->window(), QStringLiteral("editors"), QStringLiteral("sort_panel_entries"));
    QTest::mouseClick(panel->window()->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(flow.task(sort)->inputData, std::string("amount ASC,id ASC"));

    // Opened again: the stored order read back; removing both leaves none and says so.
    panel = openSortEditor(sort);
    ASSERT_TRUE(panel);
    QTRY_COMPARE(entryRows(panel).size(), 2);
    // The numbers are the rows left after each removal. The first row is taken both times, amount
    // and then id, and the wait keeps the second click from hitting a row that is on its way out.
    for (int left : {1, 0}) {
        QTest::mouseClick(entryRows(panel).value(0)->findChild<QToolButton*>(QStringLiteral("removeSortEntry")),
                          Qt::LeftButton);
        QTRY_COMPARE(entryRows(panel).size(), left);
    }
    QTRY_VERIFY(entryRows(panel).isEmpty());
    // An order without entries is the empty string, with no separator left behind.
    EXPECT_EQ(panel->config(), "");
    QTRY_VERIFY(shows(panel, "noSortFields", QStringLiteral("No sort fields selected")));
}

TEST_F(SortPanelWindow, AStoredLoneFieldReadsAscendingAndAnUnconnectedSortSaysWhereFieldsComeFrom) {
    FlowModel& flow = app->flow();
    const std::string open = flow.addTask(*TaskPalette::find("Open Table"), {40, 60});
    flow.editTask(open, [](AnalyticsTask& task) {
        task.inputData = "ledger";
        task.setOutputFields({AclField("region", "Character", 1, 10), AclField("amount", "Numeric", 11, 12, 2)});
    });
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), {300, 60});
    flow.connectTasks(open, sort);
    // A bare name without a direction, unlike the "amount ASC" the panel writes; it has to be read
    // as ascending.
    flow.editTask(sort, [](AnalyticsTask& task) { task.inputData = "amount"; });

    SortFieldsPanel* panel = openSortEditor(sort);
    ASSERT_TRUE(panel);
    QTRY_COMPARE(entryRows(panel).size(), 1);
    EXPECT_EQ(entryRows(panel)[0]->findChild<QLabel*>(QStringLiteral("sortEntryField"))->text(), QStringLiteral("amount"));
    EXPECT_EQ(entryRows(panel)[0]->findChild<QComboBox*>(QStringLiteral("sortDirection"))->currentText(),
              QStringLiteral("A"));
    QTest::mouseClick(addButton(panel, "region", "addDescending"), Qt::LeftButton);
    // One addition rewrites the whole order, so the bare amount now carries its direction too.
    QTRY_COMPARE(panel->config(), std::string("amount ASC,region DESC"));
    // Cancel may delete the panel or merely hide it. The guarded pointer turns null on deletion,
    // so the wait accepts either outcome without touching a deleted widget.
    QPointer<SortFieldsPanel> cancelled(panel);
    QTest::mouseClick(panel->window()->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!cancelled || !cancelled->isVisible());
    EXPECT_EQ(flow.task(sort)->inputData, "amount");  // Cancel keeps what was stored

    // Placed well below the first Sort, so that the click meets this tile and not the other.
    const std::string lone = flow.addTask(*TaskPalette::find("Sort Data"), {300, 300});
    panel = openSortEditor(lone);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(shows(panel, "noFieldsAvailable",
                      QStringLiteral("No fields available. Connect this task to a data source task to see available fields.")));
    // Without fields the list is not built at all, not just hidden, so a lookup by name has to
    // allow for null.
    EXPECT_EQ(panel->findChild<QScrollArea*>(QStringLiteral("sortAvailableFields")), nullptr);
    fernhollow::testing::saveScreenshot(panel->window(), QStringLiteral("editors"), QStringLiteral("sort_panel_no_fields"));
}

}  // namespace
}  // namespace fernhollow::ui
