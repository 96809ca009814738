/*
 * Posts a SQL job to the database worker and turns its outcome into dialogs, a message bar and a
 * callback. A result goes through UnifiedRunPresentation, which picks what the user sees; an
 * exception-like DatabaseError takes the separate failure path. Both paths first finish the
 * progress dialog, then check that the parent still exists. If it does not, neither done nor
 * failed is called, so callers must not rely on them for cleanup.
 */
#include "ui/runs/unified_sql_run.h"

#include <QWidget>

#include "core/run_control/unified_run_presentation.h"
#include "ui/runs/execution_progress_dialog.h"
#include "ui/runs/run_message.h"
#include "ui/runs/run_dialogs.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

void UnifiedSqlRun::start(DatabaseWorker& worker, QWidget* parent, Work work, Options options,
                          std::function<void(const SqlRunResult&)> done,
                          std::function<void(const QString& failure)> failed) {
    // Stays null when progress is off or there is no parent, which the callbacks test for; it also
    // turns null if the dialog is destroyed early.
    QPointer<ExecutionProgressDialog> progress;
    if (options.progress && parent) {
        auto* workerPtr = &worker;
        progress = new ExecutionProgressDialog(
            [workerPtr, onStop = options.onStopRequested] {
                if (onStop) onStop();
                workerPtr->stop();
            },
            parent);
        progress->show();
    }
    QPointer<QWidget> guard(parent);
    // These options are copied out because the callback outlives this call.
    const bool stopTestGiven = options.stopTestGiven;
    const std::optional<std::string> scriptName = options.scriptName;
    worker.post<SqlRunResult>(
        std::move(work), parent,
        [progress, guard, stopTestGiven, scriptName, done](SqlRunResult result) {
            if (progress) progress->finish();
            if (!guard) return;
            const auto shown = UnifiedRunPresentation::of(result, stopTestGiven, scriptName);
            switch (shown.kind) {
                case UnifiedRunPresentation::Kind::errorDialog:
                    // Here done is handed to the dialog and the return skips the call at the end;
                    // a break instead would call it twice. The other two cases fall through to
                    // that call at once.
                    openScriptFailedDialog(guard, QString::fromStdString(shown.heading),
                                           QString::fromStdString(shown.errorText.value_or("")),
                                           [done, result] {
                                               if (done) done(result);
                                           });
                    return;
                case UnifiedRunPresentation::Kind::stoppedMessage:
                    showRunMessage(guard, UserMessageKind::warning, UnifiedRunPresentation::kStoppedMessage, 2000);
                    break;
                case UnifiedRunPresentation::Kind::nothing:
                    break;
            }
            if (done) done(result);
        },
        [progress, guard, failed](const DatabaseError& error) {
            if (progress) progress->finish();
            if (!guard) return;
            const QString text = QString::fromStdString(error.message);
            // A DatabaseError brings no SqlRunResult, so failed gets the raw message while the
            // dialog shows the longer wording.
            openTextDialog(guard, "unexpectedErrorDialog", UnifiedRunPresentation::kDialogTitle, {},
                           QString::fromStdString(UnifiedRunPresentation::unexpectedErrorText(error.message)),
                           [failed, text] {
                               if (failed) failed(text);
                           });
        });
}

}  // namespace fernhollow::ui
