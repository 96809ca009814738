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
#include "ui/shell/message_bar.h"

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
        window.reset();
        if (db.isOpen()) db.closeProject();
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            found = window->findChild<Widget*>(objectName);
            return found != nullptr && found->isVisible();
        });
        if (!shown) ADD_FAILURE() << "nothing shown named " << objectName.toStdString();
        return shown ? found : nullptr;
    }
    QString barText() { return barText(window.get()); }
    QString barText(QWidget* on) {
        auto* bar = MessageBar::current(on);
        return bar ? bar->text() : QString();
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    }

    fernhollow::testing::TempDir dir;
    std::filesystem::path project = dir / "Audit 2024.qxj";
    DuckDbManager db;
    std::unique_ptr<MainWindow> window;
    int reloads = 0;
};

}  // namespace fernhollow::ui
