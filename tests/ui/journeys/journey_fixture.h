// The journeys' fixture: the application as main() builds it on a fresh project, and the ways a
// user drives it (real input, the drag data the source widget itself produces, screenshots).

#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QPointer>
#include <QProcess>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QListWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QDialog>
#include <QComboBox>
#include <QMessageBox>
#include <QCheckBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QFileDialog>
#include <QTableView>
#include <QTimer>
#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "core/duckdb/command_log_journal.h"
#include "core/duckdb/command_log_query.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_model.h"
#include "ui/importers/import_preview_table.h"
#include "ui/session/shell_controller.h"
#include "ui/importers/csv_import_screen.h"
#include "core/importers/rest_api/loopback_server.h"
#include "core/importers/odbc/odbc_peers.h"
#include "core/models/app_settings.h"
#include "core/flow_canvas/task_palette.h"
#include "core/tour/ftx_controller.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_payload.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/task_context_menu.h"
#include "ui/runs/command_log_inline_view.h"
#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/assembly/application_assembly.h"
#include "ui/worker/database_worker.h"
#include "ui/viewer/benford_results_viewer.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/visualization/visualization_record.h"
#include "core/visualization/visualization_repository.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/blank_workspace_view.h"
#include "ui/sidebar/sql_script_editor_view.h"
#include "ui/sidebar/workspace_view_close_button.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/edit_column_dialog.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/sidebar/table_properties_dialog.h"
#include "ui/viewer/table_data_view.h"
#include "ui/visualization/visualization_workspace_view.h"

namespace fernhollow::ui {

inline const QString kSuite = QStringLiteral("journeys");

// A fresh project with one small ledger and a script over it, opened as if named on the command line.
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Audit 2024.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, 'ACC-' || (range % 3) AS account, "
                   "CAST(range * 10.5 AS DOUBLE) AS amount FROM range(6)");
        db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                   "VALUES ('100', 'Big amounts', 'duckdb', "
                   "'CREATE OR REPLACE TABLE Big AS SELECT * FROM Ledger WHERE amount > 30;\n"
                   "CREATE OR REPLACE TABLE Small AS SELECT * FROM Ledger WHERE amount <= 30;', now(), now(), false)");
        db.closeProject();
        startApp();
        QTRY_VERIFY(row(SidebarItemKind::table, "Ledger") >= 0 && row(SidebarItemKind::script, "Big amounts") >= 0);
    }
    // The application on the project, as named on the command line.
    void startApp() {
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }
    void TearDown() override {
        app.reset();
        db.closeProject();
    }

    SidebarTileList* list(SidebarItemKind kind) const { return app->sidebar().view()->list(kind); }
    int row(SidebarItemKind kind, const std::string& name) const {
        const auto& items = list(kind)->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Drops what the sidebar tile itself carries onto the canvas at `pos` (viewport coordinates).
    bool dragTileToCanvas(SidebarItemKind kind, const std::string& name, QPoint pos) {
        auto* model = list(kind)->tileModel();
        std::unique_ptr<QMimeData> mime(model->mimeData({model->index(row(kind, name))}));
        return mime && dropOnCanvas(mime.get(), pos);
    }
    // Drops a ribbon tile's payload, as the ribbon's drag carries it.
    bool dragRibbonTaskToCanvas(const char* type, QPoint pos) {
        std::unique_ptr<QMimeData> mime(FlowPayload::toMime(TaskRibbon::payloadFor(*TaskPalette::find(type)), QPoint(40, 30)));
        return dropOnCanvas(mime.get(), pos);
    }
    bool dropOnCanvas(QMimeData* payload, QPoint pos) {
        const QMimeData* mime = payload;
        QWidget* target = app->workspace().canvas()->viewport();
        QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                if ((found = top->findChild<Widget*>(objectName)) != nullptr && found->isVisible()) return true;
            }
            found = nullptr;
            return false;
        });
        return found;
    }
    // The unsaved-changes question once it shows (a window of its own or over the main window), or none.
    QDialog* unsavedQuestion() const {
        QDialog* question = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            question = qobject_cast<QDialog*>(topLevel(QStringLiteral("unsavedChangesDialog")));
            if (!question) question = app->window().findChild<QDialog*>(QStringLiteral("unsavedChangesDialog"));
            return question && question->isVisible();
        });
        return question && question->isVisible() ? question : nullptr;
    }
    static QWidget* topLevel(const QString& objectName) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == objectName) return top;
        }
        return nullptr;
    }
    // Picks `file` in the file chooser named `chooser` once it shows.
    static bool pickFile(const QString& chooser, const std::string& file) {
        QFileDialog* dialog = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<QFileDialog*>(top);
                if (candidate && candidate->objectName() == chooser && candidate->isVisible()) dialog = candidate;
            }
            return dialog != nullptr;
        });
        if (!dialog) return false;
        dialog->selectFile(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides accept()
        return true;
    }
    // Tables "+", the CSV choice and the file picked in the wizard: its Import button, once it can
    // be pressed (null when a step did not come). `addTableShot` names a screenshot of the choices.
    QPushButton* openCsvWizardOn(const std::string& csv, const QString& addTableShot = {}) {
        QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
        auto* csvChoice = waitFor<QToolButton>(QStringLiteral("addTableChoice_csv"));
        if (!csvChoice) return nullptr;
        if (!addTableShot.isEmpty()) testing::saveScreenshot(csvChoice->window(), kSuite, addTableShot);
        QTest::mouseClick(csvChoice, Qt::LeftButton);
        auto* folder = waitFor<QToolButton>(QStringLiteral("csvFileFolder"));
        if (!folder) return nullptr;
        QTest::mouseClick(folder, Qt::LeftButton);
        if (!pickFile(QStringLiteral("csvFileChooser"), csv)) return nullptr;
        auto* importButton = waitFor<QPushButton>(QStringLiteral("csvPrimary"));
        if (!importButton || !fernhollow::testing::waitForEvent([&] { return importButton->isEnabled(); })) return nullptr;
        return importButton;
    }
    void shot(const QString& name) { testing::saveScreenshot(&app->window(), kSuite, name); }
    // In the REST API wizard on show: the address typed and its preview fetched; the wizard's
    // primary button once it can be pressed, else null.
    QPushButton* fetchRestPreview(const std::string& address) {
        auto* url = waitFor<QLineEdit>(QStringLiteral("restUrl"));
        if (!url) return nullptr;
        QTest::keyClicks(url, QString::fromStdString(address));
        QTest::mouseClick(waitFor<QPushButton>(QStringLiteral("restFetch")), Qt::LeftButton);
        auto* primary = waitFor<QPushButton>(QStringLiteral("restPrimary"));
        return primary && fernhollow::testing::waitForEvent([&] { return primary->isEnabled(); }, 10000) ? primary : nullptr;
    }
    // A new visual flow from the sidebar's "+", named in its dialog.
    bool createFlow(const QString& flowName, const QString& screenshot = {}) {
        auto* newFlow = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"));
        if (!newFlow) return false;
        QTest::mouseClick(newFlow, Qt::LeftButton);
        auto* name = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
        if (!name) return false;
        QTest::keyClicks(name, flowName);
        if (!screenshot.isEmpty()) testing::saveScreenshot(name->window(), kSuite, screenshot);
        QTest::mouseClick(name->window()->findChild<QPushButton*>(QStringLiteral("createButton")), Qt::LeftButton);
        return fernhollow::testing::waitForEvent([&] { return app->workspace().canvas()->isVisible() && row(SidebarItemKind::flow, flowName.toStdString()) >= 0; });
    }
    // Right-clicks the sidebar tile and triggers the menu entry `action`.
    bool chooseFromSidebarMenu(SidebarItemKind kind, const std::string& name, const QString& action) {
        auto* tiles = list(kind);
        const QPoint at = tiles->tileRect(row(kind, name)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tiles->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tiles->viewport(), &event);
        QMenu* menu = nullptr;
        if (!fernhollow::testing::waitForEvent([&] {
                return (menu = app->sidebar().view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr &&
                       menu->isVisible();
            }))
            return false;
        QAction* entry = menu->findChild<QAction*>(action);
        if (!entry) return false;
        entry->trigger();
        menu->close();
        return true;
    }
    // Renames the flow tile `from` from its menu and waits until the list shows `to`.
    bool renameFlowFromSidebar(const std::string& from, const QString& to) {
        if (!chooseFromSidebarMenu(SidebarItemKind::flow, from, QStringLiteral("menuRename"))) return false;
        auto* name = waitFor<QLineEdit>(QStringLiteral("nameField"));
        if (!name) return false;
        name->selectAll();
        QTest::keyClicks(name, to);
        QTest::mouseClick(name->window()->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        return fernhollow::testing::waitForEvent([&] { return row(SidebarItemKind::flow, to.toStdString()) >= 0; });
    }
    // The names of the fields, in order.
    static std::vector<std::string> names(const FieldList& fields) {
        std::vector<std::string> out;
        for (const auto& field : fields) out.push_back(field.name);
        return out;
    }
    // The sidebar's table opened with a double click: the data view's grid once it shows `rows`
    // rows, else null.
    QTableView* viewTable(const std::string& name, int rows) {
        auto* tables = list(SidebarItemKind::table);
        QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(row(SidebarItemKind::table, name)).center());
        QTableView* grid = nullptr;
        const bool shown = fernhollow::testing::waitForEvent([&] {
            grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"));
            return grid && grid->isVisible() && grid->model()->rowCount() == rows;
        });
        return shown ? grid : nullptr;
    }
    // The card of a placed task, in canvas viewport coordinates.
    QPoint tileCentre(const std::string& taskId) {
        const AnalyticsTask* task = app->flow().task(taskId);
        return app->workspace().canvas()->mapFromScene(QPointF(task->position.x + 78, task->position.y + 60));
    }

    // Presses on the source's output point and lets go over the target's card, as a user connects.
    void connectWithMouse(const std::string& sourceId, const std::string& targetId) {
        QWidget* viewport = app->workspace().canvas()->viewport();
        const Point out = flow_geometry::outputPointCentre(app->flow().task(sourceId)->position);
        const QPoint from = app->workspace().canvas()->mapFromScene(QPointF(out.x, out.y));
        const QPoint to = tileCentre(targetId);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + (to - from) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // Drops `type` from the ribbon at `pos`. `editorAsked` says whether the canvas then asked for the
    // new task's editor, as it does for a task placed on a connector. It asks on a zero timer: once
    // one queued after the drop has fired, it has asked or never will.
    bool dropFromRibbon(const char* type, QPoint pos, bool& editorAsked) {
        QSignalSpy asked(app->workspace().canvas(), &FlowCanvasView::taskEditorRequested);
        if (!dragRibbonTaskToCanvas(type, pos)) return false;
        bool settled = false;
        QTimer::singleShot(0, app->workspace().canvas(), [&settled] { settled = true; });
        if (!fernhollow::testing::waitForEvent([&] { return settled; })) return false;
        editorAsked = !asked.isEmpty();
        return true;
    }
    // A task dropped from the ribbon; the editor it opens by itself, if it does, seen and cancelled.
    bool dropFromRibbonAndCancelItsEditor(const char* type, QPoint pos, const QString& screenshot = {}) {
        bool asked = false;
        if (!dropFromRibbon(type, pos, asked)) return false;
        if (!asked) return true;
        QPushButton* cancel = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* button = top->isVisible() ? top->findChild<QPushButton*>(QStringLiteral("cancelButton")) : nullptr;
                if (button && button->isVisible() && button->window()->findChild<QPushButton*>(QStringLiteral("saveButton")))
                    cancel = button;
            }
            return cancel != nullptr;
        }, 3000);
        if (!cancel) return true;
        QWidget* editor = cancel->window();
        if (!screenshot.isEmpty()) testing::saveScreenshot(editor, kSuite, screenshot);
        QTest::mouseClick(cancel, Qt::LeftButton);
        return fernhollow::testing::waitForEvent([&] { return !editor->isVisible(); });
    }
    // A click on the tile; the editor it opens.
    QWidget* openEditor(const std::string& taskId) {
        QTest::mouseClick(app->workspace().canvas()->viewport(), Qt::LeftButton, {}, tileCentre(taskId));
        auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"));
        return save ? save->window() : nullptr;
    }
    // The add button of the row that names `field` in a list of available fields.
    static QToolButton* addButtonFor(QListWidget* list, const QString& field) {
        if (!list) return nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QWidget* cell = list->itemWidget(list->item(i));
            auto* name = cell ? cell->findChild<QLabel*>(QStringLiteral("availableName")) : nullptr;
            const QString text = name ? name->text() : list->item(i)->text();
            if (cell && (text == field || text.startsWith(field + QStringLiteral(" ("))))
                return cell->findChild<QToolButton*>(QStringLiteral("addField"));
        }
        return nullptr;
    }
    // The first value of the query, read on the window's database worker.
    std::string scalar(const std::string& sql) {
        std::string value;
        bool answered = false;
        app->window().databaseWorker().post<std::string>(
            [sql](DuckDbManager& manager) { return dbValueText(manager.query(sql).front().value(0)); }, &app->window(),
            [&](std::string text) {
                value = std::move(text);
                answered = true;
            },
            [&](const DatabaseError& error) {
                value = error.message;
                answered = true;
            });
        (void)fernhollow::testing::waitForEvent([&] { return answered; }, 20000);
        return value;
    }
    std::string rowsOf(const std::string& taskId) {
        const auto flowId = app->window().pageState().currentFlowId();
        return scalar("SELECT count(*) FROM \"" + flowTaskTableName(app->flow().task(taskId)->outputTableName, flowId) +
                      "\"");
    }
    QAbstractButton* pill(const char* key) const {
        return app->window().findChild<QAbstractButton*>(QStringLiteral("pill_") + QLatin1String(key));
    }
    // The task's menu, opened with a right click on its tile.
    TaskContextMenu* taskMenu(const std::string& taskId) {
        QSignalSpy opened(&app->page().operations(), &FlowPageController::dialogOpened);
        QTest::mouseClick(app->workspace().canvas()->viewport(), Qt::RightButton, {}, tileCentre(taskId));
        if (!fernhollow::testing::waitForEvent([&] { return opened.count() >= 1; })) return nullptr;
        return qobject_cast<TaskContextMenu*>(opened.at(0).at(0).value<QWidget*>());
    }
    // File > Close Project, answered with `answer` ("cancelButton", "discardButton", "saveButton")
    // when the save question comes; empty: no question is expected.
    bool closeProject(const QString& answer = {}) {
        app->window().actions().action(ShellCommand::closeProject)->trigger();
        if (!answer.isEmpty()) {
            QDialog* question = nullptr;
            if (!fernhollow::testing::waitForEvent([&] {
                    question = app->window().findChild<QDialog*>(QStringLiteral("saveChangesDialog"));
                    return question && question->isVisible();
                }))
                return false;
            testing::saveScreenshot(question, kSuite, QStringLiteral("close_question"));
            QTest::mouseClick(question->findChild<QPushButton*>(answer), Qt::LeftButton);
            if (answer == QStringLiteral("cancelButton")) return true;
        }
        return fernhollow::testing::waitForEvent([&] { return app->window().startScreen()->isVisible(); }, 10000);
    }
    // The project chosen from the start screen's recent list, and the stored flow from the sidebar.
    bool reopenFromRecents(const std::string& flowName) {
        StartScreen* start = app->window().startScreen();
        if (!fernhollow::testing::waitForEvent([&] { return !start->isLoadingRecents() && !start->recents().empty(); }, 10000)) return false;
        WelcomeRecentProjectRow* row = nullptr;
        for (auto* candidate : start->findChildren<WelcomeRecentProjectRow*>()) {
            if (candidate->isVisible() && DuckDbManager::samePath(candidate->entry().path, path)) row = candidate;
        }
        if (!row) return false;
        QTest::mouseClick(row, Qt::LeftButton);
        if (!fernhollow::testing::waitForEvent([&] { return listedRow(SidebarItemKind::flow, flowName) >= 0; }, 10000)) return false;
        auto* flows = list(SidebarItemKind::flow);
        QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
        QTest::mouseDClick(flows->viewport(), Qt::LeftButton, {}, flows->tileRect(listedRow(SidebarItemKind::flow, flowName)).center());
        return fernhollow::testing::waitForEvent([&] { return loaded.count() >= 1; }, 10000);
    }
    int listedRow(SidebarItemKind kind, const std::string& name) const {
        return app->sidebar().view() && app->window().mainPage()->isVisible() ? row(kind, name) : -1;
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

}  // namespace fernhollow::ui
