/*
 * Runs a piece of SQL on the window's database worker and reports the outcome. The mode and path
 * are read up front, the script-running flag is set, and both ways a run can end lead to finish,
 * which undoes the setup, shows the message and calls the callbacks.
 */
#include "ui/viewer/adhoc_sql_run.h"

#include <memory>

#include <QPointer>

#include "core/run_control/sql_execution_gateway.h"
#include "core/shell/main_page_state.h"
#include "ui/runs/unified_sql_run.h"
#include "ui/runs/window_png_export_surface.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {
namespace {

// Success leaves the switch and shares the final return with any value no case matches.
MessageBar::Kind barKind(UserMessageKind kind) {
    switch (kind) {
        case UserMessageKind::error: return MessageBar::Kind::error;
        case UserMessageKind::warning: return MessageBar::Kind::warning;
        case UserMessageKind::success: break;
    }
    return MessageBar::Kind::success;
}

}  // namespace

void runAdhocSql(MainWindow& window, const std::string& sql, std::function<void()> refresh,
                 std::function<void(bool)> done) {
    MainPageState& state = window.pageState();
    const AppMode mode = state.mode();
    const auto path = state.projectDbPath();
    // Shared because the work function fills it and finish reads it after this function has
    // returned.
    auto execution = std::make_shared<SqlCodeExecution>();
    state.setScriptRunning(true);
    // The window draws an EXPORT TO PNG of the run while it lasts.
    auto pngSurface = std::make_shared<std::unique_ptr<PngExportSurfaceOffer>>(
        std::make_unique<PngExportSurfaceOffer>(&window));
    QPointer<MainWindow> guard(&window);
    const auto finish = [guard, execution, refresh, done, pngSurface](bool succeeded) {
        // The copies of finish share one holder, so resetting it withdraws the offer now, not when
        // the last copy is destroyed.
        pngSurface->reset();
        if (guard) guard->pageState().setScriptRunning(false);
        if (guard && execution->message) {
            MessageBar::show(guard, QString::fromStdString(execution->message->second),
                             barKind(execution->message->first), 4000);
        }
        // Comes after the flag is cleared, so the callbacks see the run as over. They are not tied
        // to guard and must not assume the window still exists.
        if (refresh) refresh();
        if (done) done(succeeded);
    };
    UnifiedSqlRun::start(
        window.databaseWorker(), &window,
        [execution, mode, path, sql](DuckDbManager& manager) {
            *execution = SqlCodeExecutor::executeSqlCode(manager, mode, path, sql, std::nullopt, [] { return false; });
            return execution->result;
        },
        UnifiedSqlRun::Options{},
        [execution, finish](const SqlRunResult& result) {
            // Each condition must hold: a run that finished with errorCount 1 still reports false.
            finish(execution->ran && !result.hasError && !result.abortedByUser && result.errorCount == 0);
        },
        [finish](const QString&) { finish(false); });
}

}  // namespace fernhollow::ui
