// The log view inside the workspace: a short log whole, a long one by windows with the slider and
// arrows, ticks kept across windows, the script saved from them in log order, and its closing.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/command_log_entry_format.h"
#include "core/duckdb/duckdb_manager.h"
#include "support/gtest_qtry.h"
#include "support/ui_screenshots.h"
#include "ui/runs/command_log_inline_view.h"
#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/runs_fixture.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow {
namespace {

using testing::RunsWindow;

// `count` finished entries "SELECT <k>" in log order.
void fillLog(int count) {
    auto& manager = DuckDbManager::instance();
    manager.execute("DELETE FROM qxj_meta.command_log");
    // DuckDB's range leaves out its end, hence count + 1: fillLog(200) gives k = 1 to 200, log_id
    // 100001 to 100200. Each entry is one second later than the one before, so ids, timestamps and
    // the numbers in the text all sort the same way, and a test can tell an entry's place from its
    // text.
    manager.execute(
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status, duration_ms) SELECT 100000 + k, "
        "TIMESTAMP '2026-01-01' + to_seconds(k), 'SELECT ' || k, 'manual_entry', 'success', 3 FROM range(1, " +
        std::to_string(count + 1) + ") r(k)");
}

// First column of the first row as text. A query without rows gives an empty string rather than
// reading front() of an empty result, so a QTRY_COMPARE can poll it before the expected row
// exists.
std::string scalar(const std::string& sql) {
    auto rows = DuckDbManager::instance().query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// The tests construct this first, then change the log table, then call open(); `view` stays null
// until open().
struct LogView {
    RunsWindow ui;
    ui::CommandLogInlineView* view = nullptr;

    // The view is installed and the window sized before the page state turns to ViewLog. Nothing
    // here waits for the entries, so callers poll for them.
    void open() {
        view = ui::CommandLogInlineView::install(*ui.window);
        ui.window->resize(1280, 800);
        ui.window->pageState().setViewedLogName(std::string("SQL Command Log"));
        ui.window->pageState().setViewMode(UiViewMode::ViewLog);
    }
    ui::CommandLogTableModel* model() const { return view->panel()->model(); }
    // Needs at least one loaded entry, since front() of an empty list is undefined; callers wait
    // for rows first.
    std::string firstShown() const { return CommandLogViewer::commandTextOf(model()->entries().front()); }
};

TEST(CommandLogInlineView, AShortLogIsShownWholeWithItsNewestEntryInView) {
    LogView log;
    fillLog(200);
    log.open();
    QTRY_VERIFY(log.view->isVisible() && !log.view->isLoading());
    QTRY_COMPARE(log.model()->rowCount(), 200);
    EXPECT_EQ(log.view->countLabel()->text(), "200 entries");
    EXPECT_FALSE(log.view->slider()->isVisible());
    EXPECT_EQ(log.firstShown(), "SELECT 1");
    testing::saveScreenshot(log.ui.window.get(), "runs", "command_log_inline");
    // In a 1280 x 800 window every column, Status the last, shows without scrolling sideways.
    QTableView* table = log.view->findChild<QTableView*>("commandLogTable");
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    const int status = ui::CommandLogTableModel::status;
    // Section positions count from the viewport's left edge and go negative when scrolled off it,
    // so both edges are checked to prove the whole column is in view.
    EXPECT_GE(header->sectionViewportPosition(status), 0);
    EXPECT_LE(header->sectionViewportPosition(status) + header->sectionSize(status), table->viewport()->width());
    const QString title = log.model()->headerData(status, Qt::Horizontal, Qt::DisplayRole).toString();
    // A section narrower than its title would cut the text short even though the column is in
    // view.
    EXPECT_GE(header->sectionSize(status), QFontMetrics(header->font()).horizontalAdvance(title)) << title.toStdString();
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());

    // The header's close is the workspace's shared one.
    auto* close = log.view->findChild<ui::WorkspaceViewCloseButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_NE(log.ui.window->pageState().workspaceView(), UiViewMode::ViewLog);
}

TEST(CommandLogInlineView, ALongLogMovesByWindowsAndSavesTicksFromSeveral) {
    LogView log;
    fillLog(1000);
    log.open();
    QTRY_VERIFY(log.view->logWindow().windowed() && !log.view->isLoading());
    QTRY_VERIFY(log.view->slider()->isVisible());
    // Held by reference, because the later waits on windowStart must see the view move; `rows` is
    // a copy that stays fixed.
    const auto& window = log.view->logWindow();
    const int64_t rows = window.rowsPerScreen;
    QTRY_COMPARE(static_cast<int64_t>(log.model()->rowCount()), rows);
    EXPECT_EQ(window.windowStart, 1000 - rows) << "the newest window first";
    // The label counts from 1 while windowStart counts from 0: with 30 rows per screen,
    // windowStart is 970 and the label starts at 971.
    EXPECT_EQ(log.view->countLabel()->text().toStdString(),
              "Showing " + std::to_string(1001 - rows) + "\u2013" + "1000 of 1000");
    EXPECT_FALSE(log.view->newerButton()->isEnabled());
    EXPECT_TRUE(log.view->olderButton()->isEnabled());
    testing::saveScreenshot(log.ui.window.get(), "runs", "command_log_inline_windowed");

    // Tick the newest entry, go to the oldest window by the slider, tick its first entry.
    log.model()->setData(log.model()->index(static_cast<int>(rows) - 1, 0), Qt::Checked, Qt::CheckStateRole);
    // Down, move, release is what Qt sees in a real drag, so the slider's move and release signals
    // fire. The slider's maximum is the oldest end, where windowStart is 0.
    log.view->slider()->setSliderDown(true);
    log.view->slider()->setSliderPosition(log.view->slider()->maximum());
    log.view->slider()->setSliderDown(false);
    QTRY_COMPARE(window.windowStart, int64_t{0});
    // The next tick goes by row index, so the row itself must have arrived, not just the new
    // windowStart.
    QTRY_COMPARE(log.firstShown(), std::string("SELECT 1"));
    EXPECT_FALSE(log.view->olderButton()->isEnabled());
    log.model()->setData(log.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    // Entry 1000 is no longer among the loaded rows, yet its tick still counts.
    EXPECT_EQ(log.view->findChild<QLabel*>("commandLogSelected")->text(), "2 selected");

    log.view->newerButton()->click();
    QTRY_COMPARE(window.windowStart, int64_t{1});
    EXPECT_EQ(log.firstShown(), "SELECT 2") << "one entry at a time";

    log.view->panel()->saveButton()->click();
    QLineEdit* name = nullptr;
    // The lookup repeats on each poll until the field exists and shows; keys typed before that
    // would have no target.
    QTRY_VERIFY((name = log.ui.window->findChild<QLineEdit*>("saveScriptName")) != nullptr && name->isVisible());
    QTest::keyClicks(name, "Ends");
    log.ui.window->findChild<QPushButton*>("saveScriptSave")->click();
    // Entry 1000 was ticked first, but the body follows log order. After the step to windowStart
    // 1, entry 1 is off screen too, so the text of ticked entries can't come from the visible
    // rows.
    QTRY_COMPARE(scalar("SELECT body FROM qxj_meta.sql_scripts WHERE name = 'Ends'"),
                 std::string("SELECT 1;\n\nSELECT 1000;"));
    // A finished save clears the ticks.
    QTRY_VERIFY(log.model()->ticked().empty());
}

TEST(CommandLogInlineView, TickedEntriesWithoutTextSayNothingToSaveBeforeAskingForAName) {
    LogView log;
    auto& manager = DuckDbManager::instance();
    manager.execute("DELETE FROM qxj_meta.command_log");
    // Three spaces make an entry that can be listed and ticked but holds no SQL.
    manager.execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status, duration_ms) "
                    "VALUES (100001, TIMESTAMP '2026-01-01', '   ', 'manual_entry', 'success', 3)");
    log.open();
    QTRY_COMPARE(log.model()->rowCount(), 1);
    log.model()->setData(log.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    log.view->panel()->saveButton()->click();
    QTRY_VERIFY(ui::MessageBar::current(log.ui.window.get()) != nullptr);
    EXPECT_EQ(ui::MessageBar::current(log.ui.window.get())->text(), QStringLiteral("Nothing to save"));
    const QLineEdit* name = log.ui.window->findChild<QLineEdit*>("saveScriptName");
    // The field may be absent or merely hidden; both mean that no name was asked for.
    EXPECT_TRUE(name == nullptr || !name->isVisible()) << "no name is asked for a blank script";
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.sql_scripts"), "0");
    testing::saveScreenshot(log.ui.window.get(), "runs", "command_log_inline_nothing_to_save");
}

TEST(CommandLogInlineView, AMissingLogTableShowsTheEmptyLog) {
    LogView log;
    // Dropped before open(), so the view's first load already meets the missing table.
    DuckDbManager::instance().execute("DROP TABLE qxj_meta.command_log");
    log.open();
    QLabel* empty = nullptr;
    QTRY_VERIFY((empty = log.view->findChild<QLabel*>("commandLogEmpty")) != nullptr && empty->isVisible());
    EXPECT_EQ(log.view->countLabel()->text(), "0 entries");
    // The panel holds the save button, so hiding it leaves nothing to save from.
    EXPECT_FALSE(log.view->panel()->isVisible()) << "no table, no footer";
    testing::saveScreenshot(log.view, "runs", "command_log_inline_empty");
}

}  // namespace
}  // namespace fernhollow
