#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>

#include "core/sql_executor/sql_run_result.h"

class QWidget;

namespace fernhollow {
class DuckDbManager;
}

namespace fernhollow::ui {

class DatabaseWorker;

// A SQL run of the user's on the database thread, with the window's side of it: the progress
// dialog and its Stop, then the "SQL Script Failed" dialog or the "Execution stopped." bar.
// The UI thread never waits; `done` runs once whatever was shown has been closed.
class UnifiedSqlRun {
public:
    struct Options {
        bool progress = true;
        // The caller reads its own stop flag between statements and reports a stop itself.
        bool stopTestGiven = false;
        // Called when the progress dialog's Stop is pressed, before the statement is interrupted.
        std::function<void()> onStopRequested;
        // The stored script the run was given, named in its failure.
        std::optional<std::string> scriptName;
    };
    using Work = std::function<SqlRunResult(DuckDbManager&)>;

    static void start(DatabaseWorker& worker, QWidget* parent, Work work, Options options,
                      std::function<void(const SqlRunResult&)> done,
                      std::function<void(const QString& failure)> failed = {});
};

}  // namespace fernhollow::ui
