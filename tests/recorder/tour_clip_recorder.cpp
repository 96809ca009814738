// tour_clip_recorder <project.qxj>: walks the guided tour on the assembled application, one
// step after another, with the pointer moving to what it clicks and the typing slowed down, and
// prints when each step's action starts and ends:
//
//   clip FTX_AddNewTable 1797487313362 1797487318113
//
// (milliseconds since the epoch). scripts/record_tour_clips.sh records the screen meanwhile and
// cuts the recording into the tour's clips at these marks. A development tool: no test runs it.

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QCheckBox>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/project_items/sidebar_items.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_step_content.h"
#include "support/fake_crontab.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/application_fonts.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

long long now() { return QDateTime::currentMSecsSinceEpoch(); }

class TourRecorder {
public:
    explicit TourRecorder(ApplicationAssembly& app) : app_(app), tour_(FtxController::instance()) {}

    bool run();

private:
    void pause(int ms) { QTest::qWait(ms); }
    // The pointer glides to the point, so the clip shows where the next click lands.
    void pointAt(QWidget* widget, QPoint local) {
        const QPoint from = QCursor::pos();
        const QPoint to = widget->mapToGlobal(local);
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            QCursor::setPos(from + (to - from) * i / kSteps);
            QTest::qWait(30);
        }
    }
    void click(QWidget* widget) { click(widget, widget->rect().center()); }
    void click(QWidget* widget, QPoint local) {
        if (!widget) return;
        pointAt(widget, local);
        pause(200);
        QTest::mouseClick(widget, Qt::LeftButton, {}, local);
        pause(500);
    }
    void doubleClick(QWidget* widget, QPoint local) {
        pointAt(widget, local);
        pause(200);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, local);
        pause(500);
    }
    void type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(widget, QString(c));
            QTest::qWait(70);
        }
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                for (auto* candidate : top->findChildren<Widget*>(objectName)) {
                    if (candidate->isVisible()) found = candidate;
                }
                if (found) return true;
            }
            return false;
        });
        return found;
    }
    void closeDialogs() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        }
    }
    SidebarTileList* list(SidebarItemKind kind) const { return app_.sidebar().view()->list(kind); }
    int row(SidebarItemKind kind, const std::string& name) const {
        const auto& items = list(kind)->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    void openTile(SidebarItemKind kind, const std::string& name) {
        auto* tiles = list(kind);
        const int at = row(kind, name);
        if (at >= 0) doubleClick(tiles->viewport(), tiles->tileRect(at).center());
    }
    std::string taskOfType(const std::string& type) const {
        for (const auto& task : app_.flow().tasks()) {
            if (task.type == type) return task.id;
        }
        return {};
    }
    QPoint tileCentre(const std::string& taskId) const {
        const AnalyticsTask* task = app_.flow().task(taskId);
        return app_.workspace().canvas()->mapFromScene(QPointF(task->position.x + 78, task->position.y + 60));
    }
    // A task placed from the ribbon, with the pointer travelling from the ribbon to the spot.
    std::string place(const char* type, Point at) {
        QWidget* canvas = app_.workspace().canvas()->viewport();
        pointAt(canvas, app_.workspace().canvas()->mapFromScene(QPointF(at.x + 78, at.y + 60)));
        return app_.flow().addTask(*TaskPalette::find(type), at);
    }
    // One clip: the step's action, then its success shown for a moment; Next, or Skip step when
    // the action could not be completed here.
    void step(FtxStepId id, const std::function<void()>& action) {
        const auto& asset = FtxStepContent::of(id).videoAsset;
        const std::string name = asset ? std::filesystem::path(*asset).stem().string() : FtxStepIdX::name(id);
        pause(400);
        const long long start = now();
        action();
        (void)QTest::qWaitFor([&] { return tour_.stepSucceeded(); }, 6000);
        pause(900);
        std::printf("clip %s %lld %lld\n", name.c_str(), start, now());
        std::fflush(stdout);
        auto* button = waitFor<QAbstractButton>(tour_.stepSucceeded() ? QStringLiteral("ftxNext") : QStringLiteral("ftxSkip"));
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        pause(300);
    }

    ApplicationAssembly& app_;
    FtxController& tour_;
    std::string sample_;
};

bool TourRecorder::run() {
    // The offer at the first opening of a project, or Help > Build your first analysis.
    auto* start = waitFor<QPushButton>(QStringLiteral("ftxWelcomeStart"));
    if (!start) {
        app_.window().actions().action(ShellCommand::buildFirstAnalysis)->trigger();
        start = waitFor<QPushButton>(QStringLiteral("ftxWelcomeStart"));
    }
    if (!start) return false;
    click(start);

    step(FtxStepId::importData, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("sidebarAdd_Tables")));
        auto* wizard = waitFor<CsvImportScreen>(QString());
        if (!wizard) return;
        (void)QTest::qWaitFor([&] { return !wizard->isLoading() && wizard->primaryButton()->isEnabled(); }, 5000);
        pause(800);
        click(wizard->primaryButton());
        (void)QTest::qWaitFor([&] { return app_.window().pageState().viewedTableName().has_value(); }, 5000);
        if (auto table = app_.window().pageState().viewedTableName()) sample_ = *table;
    });
    step(FtxStepId::viewTable, [&] { openTile(SidebarItemKind::table, sample_); });
    step(FtxStepId::tableQuickFilter, [&] {
        auto* filter = waitFor<QPlainTextEdit>(QStringLiteral("filterEdit"));
        if (!filter) return;
        click(filter);
        type(filter, QStringLiteral("Salary > 80000"));
        QTest::keyClick(filter, Qt::Key_Return);
    });
    step(FtxStepId::tableQuickSort, [&] {
        QTableView* table = nullptr;
        for (auto* view : app_.window().findChildren<QTableView*>()) {
            if (view->isVisible()) table = view;
        }
        if (!table) return;
        QHeaderView* header = table->horizontalHeader();
        const int section = std::min(2, header->count() - 1);
        if (section < 0) return;
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        click(header->viewport(), at);
    });
    step(FtxStepId::createFlow, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("sidebarAdd_VisualFlows")));
        auto* name = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
        if (!name) return;
        type(name, QStringLiteral("Employee Analysis"));
        click(name->window()->findChild<QPushButton*>(QStringLiteral("createButton")));
    });
    FlowModel& flow = app_.flow();
    step(FtxStepId::addTableToFlow, [&] {
        auto* tiles = list(SidebarItemKind::table);
        const int at = row(SidebarItemKind::table, sample_);
        if (at >= 0) pointAt(tiles->viewport(), tiles->tileRect(at).center());
        pause(300);
        QWidget* canvas = app_.workspace().canvas()->viewport();
        pointAt(canvas, app_.workspace().canvas()->mapFromScene(QPointF(238, 220)));
        flow.addTableTask(sample_, {160, 160});
    });
    step(FtxStepId::addExtractTask, [&] { place("Extract Data", {380, 160}); });
    step(FtxStepId::connectExtractTask, [&] {
        const std::string open = taskOfType("Open Table");
        const std::string extract = taskOfType("Extract Data");
        if (open.empty() || extract.empty()) return;
        QWidget* canvas = app_.workspace().canvas()->viewport();
        pointAt(canvas, tileCentre(open) + QPoint(70, 0));
        pointAt(canvas, tileCentre(extract) - QPoint(70, 0));
        flow.connectTasks(open, extract);
    });
    step(FtxStepId::configureExtractTask, [&] {
        const std::string extract = taskOfType("Extract Data");
        if (extract.empty()) return;
        doubleClick(app_.workspace().canvas()->viewport(), tileCentre(extract));
        pause(1500);
        closeDialogs();
    });
    step(FtxStepId::addSort, [&] {
        const std::string sort = place("Sort Data", {600, 160});
        flow.connectTasks(taskOfType("Extract Data"), sort);
        flow.editTask(sort, [](AnalyticsTask& task) { task.inputData = "Salary DESC"; });
    });
    step(FtxStepId::flowAutoLayout, [&] { click(waitFor<QAbstractButton>(QStringLiteral("toolButton_autoLayout"))); });
    step(FtxStepId::flowUndoRedo, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_undo")));
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_redo")));
    });
    step(FtxStepId::flowSave, [&] { click(waitFor<QAbstractButton>(QStringLiteral("saveButton_saveFlow"))); });
    step(FtxStepId::flowViewSql, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_generateCode")));
        pause(1500);
        closeDialogs();
    });
    step(FtxStepId::runIndividualTask, [&] { click(waitFor<QAbstractButton>(QStringLiteral("pill_runFlow"))); });
    step(FtxStepId::viewTaskData, [&] {
        const std::string sort = taskOfType("Sort Data");
        if (sort.empty()) return;
        pointAt(app_.workspace().canvas()->viewport(), tileCentre(sort));
        app_.page().operations().runTaskAction("view_data", sort);
        pause(1500);
        closeDialogs();
    });
    step(FtxStepId::viewLog, [&] {
        (void)QTest::qWaitFor([&] { return row(SidebarItemKind::log, "Command Log") >= 0; }, 3000);
        openTile(SidebarItemKind::log, "Command Log");
    });
    step(FtxStepId::createScriptFromLog, [&] {
        click(waitFor<QCheckBox>(QStringLiteral("commandLogTickAll")));
        click(waitFor<QPushButton>(QStringLiteral("commandLogSave")));
        auto* name = waitFor<QLineEdit>(QStringLiteral("saveScriptName"));
        if (!name) return;
        type(name, QStringLiteral("From the log"));
        click(waitFor<QAbstractButton>(QStringLiteral("saveScriptSave")));
    });
    step(FtxStepId::reopenFlow, [&] { openTile(SidebarItemKind::flow, "Employee Analysis"); });
    step(FtxStepId::exportAddExcel, [&] { place("Export to Excel", {820, 160}); });
    step(FtxStepId::exportConfigureExcel, [&] {
        const std::string excel = taskOfType("Export to Excel");
        if (excel.empty()) return;
        doubleClick(app_.workspace().canvas()->viewport(), tileCentre(excel));
        pause(1500);
        closeDialogs();
    });
    step(FtxStepId::exportRunFlow, [&] { click(waitFor<QAbstractButton>(QStringLiteral("pill_runFlow"))); });
    pause(1000);
    closeDialogs();
    return true;
}

}  // namespace
}  // namespace fernhollow::ui

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tour_clip_recorder <project.qxj>\n");
        return 2;
    }
    QApplication application(argc, argv);
    fernhollow::ui::installApplicationFonts();
    fernhollow::ui::Theme::instance().apply(fernhollow::ThemeKind::light);
    auto& database = fernhollow::DuckDbManager::instance();
    fernhollow::ui::ApplicationAssembly app(
        {database, std::string(argv[1]), "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
    app.window().resize(1280, 800);
    app.start();
    if (!QTest::qWaitForWindowExposed(&app.window())) return 1;
    (void)QTest::qWaitFor([&] { return app.window().pageState().projectDbPath().has_value(); }, 10000);
    QTest::qWait(1500);
    const bool walked = fernhollow::ui::TourRecorder(app).run();
    app.window().close();
    return walked ? 0 : 1;
}
