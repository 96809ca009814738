/*
 * Opens a main window over a project file a test has already built, and gives the test helpers to
 * find, click and read its widgets. The caller passes in the commands to install, so one fixture
 * serves several features. openWindow needs the file at `project` to exist first, and the helpers
 * need the window it creates.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "ui/shell/main_window.h"
#include "interchange_window_support.h"

namespace fernhollow::ui {

// The main window over an open project (`project`, built by the test first), with the commands
// under test installed by `install`; `reloads` counts their after-import reloads.
class InterchangeWindowFixture : public ::testing::Test {
protected:
    void openWindow(const std::function<void(MainWindow&, std::function<void()> reload)>& install) {
        db.openProject(project.string());
        window = std::make_unique<MainWindow>(db);
        install(*window, [this] { ++reloads; });
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->pageState().setProject(project.string());
    }
    void TearDown() override {
        // The window holds a reference to `db`, so it goes before the project is closed.
        window.reset();
        if (db.isOpen()) db.closeProject();
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        return testing::waitForShown<Widget>(window.get(), objectName);
    }
    QString barText() { return testing::messageBarText(window.get()); }
    QString barText(QWidget* on) { return testing::messageBarText(on); }
    void click(QWidget* widget) { testing::clickControl(widget); }

    // Declared first because `project` is initialised from it.
    fernhollow::testing::TempDir dir;
    std::filesystem::path project = dir / "Audit 2024.qxj";
    DuckDbManager db;
    std::unique_ptr<MainWindow> window;
    int reloads = 0;
};

}  // namespace fernhollow::ui
