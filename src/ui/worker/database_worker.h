#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QThread>

#include "core/duckdb/duckdb_exception.h"

namespace fernhollow {
class DuckDbManager;
}

namespace fernhollow::ui {

// What a failed request hands back: the exception's message (the system's own text) and the
// exception itself, for callers that tell kinds apart.
struct DatabaseError {
    std::string message;
    std::exception_ptr exception;
};

// The one thread that talks to the open project's database. Every call into DuckDbManager from the
// window goes through `post`, so statements run one after another, in the order posted, on this
// worker's QThread, and the UI thread never waits on one.
//
//   worker.post<int64_t>(
//       [](DuckDbManager& db) { return countRows(db); },      // runs on the worker thread
//       this,                                                  // context: results go to its thread;
//                                                              // dropped when it is destroyed
//       [this](int64_t n) { label->setNum(n); },               // UI thread, on success
//       [this](const DatabaseError& e) { showError(e.message); });  // UI thread, on failure
//
// `work` must not touch widgets. `stop()` interrupts the running statement at once (duckdb_interrupt
// from the calling thread); the interrupted request then fails with DuckDB's interrupt error, and
// requests queued behind it still run. A request whose project was closed or switched before it ran
// (ProjectNotHeldException, see DuckDbManager::holdProject) calls neither `done` nor `failed`.
// `isBusy()` / `busyChanged` tell whether anything is queued or running (the toolbar's Stop follows it).
class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    explicit DatabaseWorker(DuckDbManager& manager, QObject* parent = nullptr);
    // Drops requests that have not started, interrupts the running one and joins the thread.
    ~DatabaseWorker() override;

    DuckDbManager& manager() const { return manager_; }

    template <class R>
    void post(std::function<R(DuckDbManager&)> work, QObject* context, std::function<void(R)> done,
              std::function<void(const DatabaseError&)> failed = {});
    // A request without a result.
    void post(std::function<void(DuckDbManager&)> work, QObject* context, std::function<void()> done = {},
              std::function<void(const DatabaseError&)> failed = {});

    // Which project the user holds (the window's page state knows); without it, the open one.
    void setHeldProject(std::function<std::optional<std::string>()> heldProject) { heldProject_ = std::move(heldProject); }
    std::optional<std::string> heldProject() const;
    // A read of the project the user holds as it is posted: `work` runs with that project held, so
    // it is neither closed nor switched under it. When the user holds none, or the project was
    // closed or switched before the read ran, there is nothing to do: `work`, `done` and `failed`
    // are not called, and no project is opened or closed for it. The window's background reads of
    // the user's project go through here rather than naming a project of their own.
    template <class R>
    void postRead(std::function<R(DuckDbManager&)> work, QObject* context, std::function<void(R)> done,
                  std::function<void(const DatabaseError&)> failed = {});

    // Interrupts the running statement now. Safe from any thread; does nothing when idle.
    void stop();

    // Whatever may have replaced, changed or dropped tables of the open project (a run, an import, a
    // replay) says so here once it has finished; views on a table follow it (TableVersionWatch).
    void announceTableChanges() { emit tablesMayHaveChanged(); }

    bool isBusy() const { return pending_.load() > 0; }
    int pendingCount() const { return pending_.load(); }
    // True when called on the worker thread (for assertions in code that must run there).
    bool isWorkerThread() const { return QThread::currentThread() == &thread_; }

signals:
    void busyChanged(bool busy);
    void tablesMayHaveChanged();

private:
    // The project held for a read; throws ProjectNotHeldException when it was closed or switched.
    static std::unique_lock<std::recursive_mutex> hold(DuckDbManager& manager, const std::string& project);
    // Runs `job` on the worker thread; `deliver` is then run on `context`'s thread.
    void enqueue(std::function<std::function<void()>()> job, QObject* context);
    void finished();

    DuckDbManager& manager_;
    QThread thread_;
    QObject* runner_;  // lives on thread_
    std::atomic<int> pending_{0};
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    std::function<std::optional<std::string>()> heldProject_;
};

template <class R>
void DatabaseWorker::postRead(std::function<R(DuckDbManager&)> work, QObject* context, std::function<void(R)> done,
                              std::function<void(const DatabaseError&)> failed) {
    auto project = heldProject();
    if (!project) return;
    post<R>(
        [project = std::move(*project), work = std::move(work)](DuckDbManager& manager) {
            const auto held = hold(manager, project);
            return work(manager);
        },
        context, std::move(done), std::move(failed));
}

template <class R>
void DatabaseWorker::post(std::function<R(DuckDbManager&)> work, QObject* context, std::function<void(R)> done,
                          std::function<void(const DatabaseError&)> failed) {
    static_assert(!std::is_void_v<R>, "use the overload without a result");
    auto* manager = &manager_;
    enqueue(
        [manager, work = std::move(work), done = std::move(done),
         failed = std::move(failed)]() mutable -> std::function<void()> {
            try {
                auto result = std::make_shared<R>(work(*manager));
                return [done = std::move(done), result] {
                    if (done) done(std::move(*result));
                };
            } catch (const ProjectNotHeldException&) {
                // A stale read: the user closed or switched the project; nothing to show.
                return [] {};
            } catch (const std::exception& e) {
                DatabaseError error{e.what(), std::current_exception()};
                return [failed = std::move(failed), error] {
                    if (failed) failed(error);
                };
            } catch (...) {
                DatabaseError error{"Unknown database error", std::current_exception()};
                return [failed = std::move(failed), error] {
                    if (failed) failed(error);
                };
            }
        },
        context);
}

}  // namespace fernhollow::ui
