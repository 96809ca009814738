#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/task_type.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/shell/main_window.h"

namespace fernhollow::testing {

// The canvas's flow model as the run host, with every status it was shown recorded in order.
class RecordingHost : public ui::FlowModelRunHost {
public:
    explicit RecordingHost(FlowModel& model) : FlowModelRunHost(model), model_(model) {}
    // Every status shown, in order: "<id>=<status>".
    std::vector<std::string> shown;

    void showTaskStatus(const std::string& id, TaskStatus status) override {
        const std::string entry = id + "=" + toString(status);
        if (shown.empty() || shown.back() != entry) shown.push_back(entry);
        FlowModelRunHost::showTaskStatus(id, status);
    }
    TaskStatus statusOf(const std::string& id) const {
        const AnalyticsTask* task = model_.task(id);
        return task ? task->status : TaskStatus::notProcessed;
    }

private:
    FlowModel& model_;
};

// A main window on a fresh project with the run controller installed in the flow view.
class RunsWindow {
public:
    RunsWindow() : path_((dir_ / "runs.qxj").string()) {
        auto& manager = DuckDbManager::instance();
        manager.openProject(path_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("CREATE TABLE sales AS SELECT range AS amount FROM range(10)");
        window = std::make_unique<ui::MainWindow>(manager);
        window->pageState().setProject(path_);
        ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<RecordingHost>(model);
        window->pageState().setViewMode(UiViewMode::ViewFlow);
        controller = std::make_unique<ui::FlowRunController>(*window, *host);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~RunsWindow() {
        controller.reset();
        window.reset();
        DuckDbManager::instance().closeProject();
    }
    const std::string& path() const { return path_; }
    // Shows `tasks` joined by `links` on the canvas (not an undo step), with their kinds' icons and
    // colours, five to a row.
    void setFlow(std::vector<AnalyticsTask> tasks, std::vector<TaskConnection> links) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            if (const auto* entry = TaskPalette::find(tasks[i].type)) {
                tasks[i].icon = entry->icon;
                tasks[i].color = entry->color;
            }
            tasks[i].position = Point{60.0 + 190.0 * static_cast<double>(i % 5), 60.0 + 200.0 * static_cast<double>(i / 5)};
        }
        int counter = static_cast<int>(tasks.size()) + 1;
        model.restore(FlowState{std::move(tasks), std::move(links), counter});
        controller->refreshToolbar();
    }

    TempDir dir_;
    std::string path_;
    FlowModel model;  // outlives the window that shows it
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<ui::FlowRunController> controller;
};

}  // namespace fernhollow::testing
