// The visualization tests' window: a real main window over a project with a Ledger table, the
// sidebar, the data view with its View Tables runner and the visualization view installed.
#pragma once

#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/shell/main_page_state.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/visualization/visualization_workspace_view.h"

namespace fernhollow::testing {

inline const QString kVizSuite = QStringLiteral("visualization");

// Ledger: 90 rows over 9 vendors; Regions lacks the vendor column.
inline const char* kLedgerSql =
    "CREATE TABLE Ledger AS SELECT range + 1 AS id, 'V' || (range % 9) AS vendor, "
    "((range * 37) % 500 + 10)::DECIMAL(12,2) AS amount, (range % 7)::DOUBLE AS cost FROM range(90);"
    "CREATE TABLE Regions AS SELECT 'North' AS region, 5.5::DOUBLE AS amount;";

// The first value of the first row of a query on the process-wide gateway ("" for no row).
inline std::string vizScalar(const std::string& sql) {
    const auto rows = DuckDbManager::instance().query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

struct VisualizationWindow {
    TempDir dir;
    std::string path;
    std::unique_ptr<ui::MainWindow> window;
    ui::SidebarController* sidebar = nullptr;
    ui::TableDataView* dataView = nullptr;
    ui::ViewTablesAdhocRunner* runner = nullptr;
    ui::VisualizationWorkspaceView* charts = nullptr;

    VisualizationWindow() : path((dir.path() / "Charts.qxj").string()) {
        DuckDbManager& db = DuckDbManager::instance();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute(kLedgerSql);
        window = std::make_unique<ui::MainWindow>(db);
        window->resize(1400, 900);
        sidebar = ui::SidebarController::install(*window);
        dataView = ui::TableDataView::install(*window);
        runner = ui::ViewTablesAdhocRunner::install(*window, *dataView, *sidebar);
        charts = ui::VisualizationWorkspaceView::install(*window, *sidebar);
        runner->setVisualizationCreator([this](const std::string& table) { charts->openCreator(table); });
        QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
        window->pageState().setProject(path);
        window->showMainPage();
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        if (reloaded.count() == 0) reloaded.wait(5000);
    }
    ~VisualizationWindow() {
        window.reset();
        if (DuckDbManager::instance().isOpen()) DuckDbManager::instance().closeProject();
    }

    ui::CreateVisualizationDialog* editor() const { return charts->editor(); }
    QString messageText() const {
        auto* bar = ui::MessageBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
};

// The shown child of that name: panels are rebuilt and the old ones go only at the next event loop.
template <class T>
T* shown(QWidget* root, const char* objectName) {
    for (T* child : root->findChildren<T*>(QString::fromLatin1(objectName)))
        if (child->isVisible()) return child;
    return nullptr;
}

// The user's choice in a field dropdown: the entry whose data is `field`.
inline bool chooseField(QWidget* root, const char* objectName, const QString& field) {
    auto* combo = shown<QComboBox>(root, objectName);
    if (!combo) return false;
    const int index = combo->findData(field);
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}

inline bool chooseText(QWidget* root, const char* objectName, const QString& text) {
    auto* combo = shown<QComboBox>(root, objectName);
    if (!combo) return false;
    const int index = combo->findText(text);
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}

// The visible dialog of that object name (a question the editor asked).
template <class T = ui::ChoiceDialog>
T* visibleDialog(const char* objectName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == QString::fromLatin1(objectName))
            if (auto* dialog = qobject_cast<T*>(top)) return dialog;
    }
    return nullptr;
}

inline void clickButton(QWidget* root, const char* objectName) {
    auto* button = shown<QPushButton>(root, objectName);
    if (button) QTest::mouseClick(button, Qt::LeftButton);
}

inline QString labelText(QWidget* root, const char* objectName) {
    auto* label = shown<QLabel>(root, objectName);
    return label ? label->text() : QString();
}

inline void shootViz(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    saveScreenshot(widget, kVizSuite, name);
}

}  // namespace fernhollow::testing
