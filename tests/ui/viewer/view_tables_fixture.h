// The View Tables fixture: a real window over a project whose table Ledger is on view, with the
// toolbar and its ad-hoc runner installed.
#pragma once

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/benford_results.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "viewer_project.h"
#include "ui/editors/comments_editor.h"
#include "ui/editors/crosstab_editor.h"
#include "ui/editors/duplicates_editor.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/editors/filter_editors.h"
#include "ui/editors/numeric_field_editors.h"
#include "ui/editors/sampling_editors.h"
#include "ui/editors/summarize_editor.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/adhoc_append_dialog.h"
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/viewer/view_tables_task_toolbar.h"

namespace fernhollow {
namespace {

// Puts a real main window over a test project, opens one table in its viewer and supplies the
// steps for driving the toolbar from there. The constructor does the whole setup, so a derived
// fixture gets its own project by passing a file name, setup SQL and a table name. A test
// typically filters the viewer, taps a tile, works on the dialog it gets back and checks the
// outcome with SQL.
const QString kSuite = QStringLiteral("viewer");

using testing::scalar;

class ViewTablesTest : public ::testing::Test {
protected:
    // The amounts run from 0 to 249.75 in steps of 0.25, each once, because 7919 and 1000 share no
    // factor: id 2 gets 919 / 4 = 229.75. A filter of amount > 100 therefore keeps 599 of the 1000
    // rows.
    ViewTablesTest()
        : ViewTablesTest("Adhoc.qxj",
                         "CREATE TABLE Ledger AS SELECT range + 1 AS id, ((range * 7919) % 1000 / 4.0)::DECIMAL(18,2) AS "
                         "amount, 'V' || (range % 9) AS vendor FROM range(1000);"
                         "CREATE TABLE Task001 AS SELECT 'flow result' AS kept;"
                         "CREATE TABLE Benford_Ledger_id AS SELECT 1 AS old",
                         "Ledger") {}
    // A project of its own, with `viewed` on view.
    ViewTablesTest(const std::string& fileName, const std::string& setupSql, const std::string& viewed)
        : project(fileName, setupSql), path(project.path), dir(project.dir.path()) {
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1400, 860);
        sidebar = ui::SidebarController::install(*window);
        dataView = ui::TableDataView::install(*window);
        runner = ui::ViewTablesAdhocRunner::install(*window, *dataView, *sidebar);
        // The spy must exist before setProject, or a reload announced early would go unseen.
        QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
        window->pageState().setProject(path);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The count is checked first because wait only notices a signal that arrives after it is
        // called.
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));
        window->pageState().setViewedTableName(viewed);
        window->pageState().setViewMode(UiViewMode::ViewData);
    }
    ~ViewTablesTest() override { window.reset(); }

    // May still be null right after construction, which does not wait for the viewer; filterViewer
    // polls for it.
    ui::UnifiedTableViewer* viewer() { return dataView->viewer(); }
    void filterViewer(const char* where) {
        QTRY_VERIFY_WITH_TIMEOUT(viewer() && !viewer()->state().isLoading(), 10000);
        auto* edit = viewer()->findChild<QPlainTextEdit*>("filterEdit");
        edit->setPlainText(QString::fromLatin1(where));
        QTest::keyClick(edit, Qt::Key_Return);
        // Waiting for the filtered count makes sure that a dialog opened next starts from the
        // filtered rows.
        QTRY_VERIFY_WITH_TIMEOUT(viewer()->rowCountText().startsWith(QStringLiteral("Filtered")), 10000);
    }
    // Clicks a toolbar tile and returns the dialog it opened.
    template <class D = ui::AdhocTaskDialog>
    D* tap(const char* kind) {
        // Listening starts before the click, since the dialog may open while the click is being
        // handled.
        QSignalSpy opened(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
        QWidget* tile = runner->toolbar()->tile(kind);
        EXPECT_TRUE(tile && tile->isVisible()) << kind;
        if (!tile) return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        if (opened.count() == 0 && !opened.wait(5000)) return nullptr;
        // A dialog of another type than D gives null, so tiles that open an editor frame need
        // tap<QDialog>.
        return qobject_cast<D*>(opened.first().first().value<QDialog*>());
    }
    template <class W>
    W* shown(const char* name) {
        // Hidden widgets of the same name are passed over, such as those of a closed dialog not
        // yet deleted.
        for (W* widget : window->findChildren<W*>(QLatin1String(name)))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    // Clicks the add button of the field's row in the editor's list of available fields.
    static void addField(QWidget* dialog, const char* list, const char* field) {
        auto* available = dialog->findChild<ui::AvailableFieldList*>(QLatin1String(list));
        ASSERT_TRUE(available) << list;
        for (int row = 0; row < available->count(); ++row) {
            // The trailing space makes the match a whole name: "id" finds "id ..." but not "id2
            // ...".
            if (!available->item(row)->text().startsWith(QLatin1String(field) + QLatin1Char(' '))) continue;
            auto* button = available->itemWidget(available->item(row))->findChild<QToolButton*>("addField");
            ASSERT_TRUE(button) << field;
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        FAIL() << field << " is not listed in " << list;
    }
    int64_t adhocLogEntries() {
        return std::stoll(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'View Tables ad-hoc'"));
    }

    // Declared first because path and dir are initialised from it.
    testing::ViewerProject project;
    std::string path;
    std::filesystem::path dir;
    std::unique_ptr<ui::MainWindow> window;
    ui::SidebarController* sidebar = nullptr;
    ui::TableDataView* dataView = nullptr;
    ui::ViewTablesAdhocRunner* runner = nullptr;
};

}  // namespace
}  // namespace fernhollow
