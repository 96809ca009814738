#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QListWidget>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/models/task_type.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/runs/flow_run_host.h"
#include "ui/shell/main_window.h"

namespace fernhollow::testing {

// A flow the tests own, shown as a list of "<name>: <status>" lines in the flow view.
class ListFlowHost : public ui::FlowRunHost {
public:
    explicit ListFlowHost(QListWidget* list) : list_(list) {}
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> links;
    // Every status shown, in order: "<id>=<status>".
    std::vector<std::string> shown;

    std::vector<AnalyticsTask> flowTasks() const override { return tasks; }
    std::vector<TaskConnection> flowConnections() const override { return links; }
    void showTaskStatus(const std::string& id, TaskStatus status) override {
        for (auto& task : tasks) {
            if (task.id == id) task.status = status;
        }
        const std::string entry = id + "=" + toString(status);
        if (shown.empty() || shown.back() != entry) shown.push_back(entry);
        repaint();
    }
    void repaint() {
        list_->clear();
        for (const auto& task : tasks)
            list_->addItem(QString::fromStdString(task.name + " (" + task.type + "): " + toString(task.status)));
    }
    TaskStatus statusOf(const std::string& id) const {
        for (const auto& task : tasks)
            if (task.id == id) return task.status;
        return TaskStatus::notProcessed;
    }

private:
    QListWidget* list_;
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
        list = new QListWidget();
        list->setObjectName("flowList");
        host = std::make_unique<ListFlowHost>(list);
        window->setWorkspaceView(UiViewMode::ViewFlow, list);
        window->pageState().setProject(path_);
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

    TempDir dir_;
    std::string path_;
    std::unique_ptr<ui::MainWindow> window;
    QListWidget* list = nullptr;
    std::unique_ptr<ListFlowHost> host;
    std::unique_ptr<ui::FlowRunController> controller;
};

}  // namespace fernhollow::testing
