// The window during runs: event-loop latency while a long statement runs on the database worker,
// the time Stop takes to end it, and the time the command log dialog takes to open on a log of
// 1,000,000 rows. A timed command (offscreen): runs_ui_bench [--seconds N] [--log-rows N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_executor/sql_executor.h"
#include "ui/runs/command_log_dialog.h"
#include "ui/runs/unified_sql_run.h"
#include "ui/worker/database_worker.h"

namespace {

namespace fs = std::filesystem;
using fernhollow::DuckDbManager;

// Only the directory is created; the project file itself appears when main opens the returned
// path. The random suffix keeps separate runs apart. The file must sit directly in that directory,
// because main deletes the path's parent at the end.
fs::path freshProject(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("fernhollow_runs_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir / name;
}

// Runs the event loop until `done` or the deadline; returns the largest gap between 5 ms ticks.
double maxTickGapMs(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer tick;
    tick.setInterval(5);
    // The lambda holds references to clock, last and worst. The timer is declared after them, so
    // it is destroyed first and cannot fire into dead locals.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The 5 ms interval is taken off, so a tick on time counts as 0 and ticks 25 ms apart
        // count as 20. An early tick gives a negative value, which the starting 0 hides.
        worst = std::max(worst, (now - last) / 1e6 - 5.0);
        last = now;
    });
    tick.start();
    while (!done() && clock.elapsed() < deadlineMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // If done already holds on entry, the loop body never runs and the result is 0.
    return worst;
}

// Uses maxTickGapMs twice: first to measure latency while the statement runs, with seconds as the
// deadline (30 gives 30,000 ms), then to keep events flowing after the stop until the result
// callback has set finished.
void benchLongStatement(DuckDbManager& manager, fernhollow::ui::DatabaseWorker& worker, QWidget* window, int seconds) {
    bool finished = false;
    bool aborted = false;
    fernhollow::ui::UnifiedSqlRun::start(
        worker, window,
        [](DuckDbManager& db) {
            // The cross join has 3,000,000 x 3,000,000 = 9,000,000,000,000 pairs, so the count is
            // still running when the stop comes. The condition needs a column from each side, so
            // neither range can be filtered down before the join.
            return fernhollow::SqlExecutor::executeSqlCodeUnified(
                "SELECT count(*) FROM range(3000000) a, range(3000000) b WHERE (a.range * 7 + b.range) % 1000003 = 0",
                db, "manual_entry");
        },
        {}, [&](const fernhollow::SqlRunResult& result) {
            finished = true;
            aborted = result.abortedByUser;
        });
    const double worst = maxTickGapMs([&] { return finished; }, seconds * 1000);
    QElapsedTimer stopClock;
    stopClock.start();
    worker.stop();
    // Events must go on being handled here, since finished changes only in the result callback.
    // The gap is not wanted this time, and the wait is capped at 10 s.
    maxTickGapMs([&] { return finished; }, 10000);
    std::printf("long statement: %d s on the worker, worst event-loop latency %.1f ms\n", seconds, worst);
    std::printf("stop: statement ended %.1f ms after Stop (%s)\n", stopClock.nsecsElapsed() / 1e6,
                aborted ? "stopped by the user" : "not reported as stopped");
    (void)manager;
}

// Fills the log with one set-based INSERT instead of running that many statements, then times five
// openings, each from the call to show until the dialog has painted.
void benchLogDialog(DuckDbManager& manager, fernhollow::ui::DatabaseWorker& worker, QWidget* window,
                    const std::string& path, long rows) {
    // For range = 100 the row has log_id 101, a time 100 s after midnight, the text 'SELECT 100 AS
    // n FROM some_table WHERE x > 3', the status 'error' because 100 % 50 is 0, and a duration of
    // 100 ms. One row in 50 is an error.
    manager.execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, user_name, source, command_text, status, "
                    "rows_affected, duration_ms) SELECT range + 1, TIMESTAMP '2024-01-01' + INTERVAL (range) SECOND, "
                    "'bench', 'manual_entry', 'SELECT ' || range || ' AS n FROM some_table WHERE x > ' || (range % 97), "
                    "CASE WHEN range % 50 = 0 THEN 'error' ELSE 'success' END, 1, range % 3000 FROM range(" +
                    std::to_string(rows) + ")");
    // Moves the inserted rows from the write-ahead log into the database file before the first
    // opening is timed.
    manager.execute("CHECKPOINT");
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Starts as null in each round, because the wait below ends only when the callback has
        // stored the new dialog.
        fernhollow::ui::CommandLogDialog* dialog = nullptr;
        fernhollow::ui::CommandLogDialog::show(worker, window, path, {},
                                               [&](fernhollow::ui::CommandLogDialog* opened) { dialog = opened; });
        while (!dialog) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // repaint() draws at once, while update() would only queue a paint event, so the painting
        // falls inside the measured time.
        dialog->repaint();  // the first frame painted
        times.push_back(clock.nsecsElapsed() / 1e6);
        dialog->close();
        // Handles events left by the close before the next round starts its clock.
        QCoreApplication::processEvents();
    }
    // Once sorted, index 5 / 2 = 2 holds the median and the last element the slowest opening.
    std::sort(times.begin(), times.end());
    std::printf("command log dialog on %ld log rows: median %.1f ms, worst %.1f ms (5 openings)\n", rows,
                times[times.size() / 2], times.back());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when QApplication is constructed, so it must be set earlier. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 30;
    long logRows = 1000000;
    // The bound i + 1 < argc guarantees a value after each flag, so a flag given last is ignored
    // and its default stays.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--log-rows")) logRows = std::atol(argv[i + 1]);
    }
    QApplication app(argc, argv);
    const std::string path = freshProject("bench.qxj").string();
    auto& manager = DuckDbManager::instance();
    manager.openProject(path);
    fernhollow::FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    {
        // The inner scope destroys the worker before closeProject, so it does not outlive the open
        // project it works on.
        fernhollow::ui::DatabaseWorker worker(manager);
        benchLongStatement(manager, worker, &window, seconds);
        benchLogDialog(manager, worker, &window, path, logRows);
    }
    manager.closeProject();
    fs::remove_all(fs::path(path).parent_path());
    return 0;
}
