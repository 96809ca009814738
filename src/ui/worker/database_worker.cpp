/*
 * Carries database jobs to one thread and brings their results back. enqueue() counts a job in
 * pending_, runs it on runner_'s thread, then queues the delivery to this object's own thread,
 * where finished() counts it down. The jobs share closing_, so those still queued when destruction
 * begins return without running.
 */
#include "ui/worker/database_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow::ui {

std::unique_lock<std::recursive_mutex> DatabaseWorker::hold(DuckDbManager& manager, const std::string& project) {
    return manager.holdProject(project);
}

std::optional<std::string> DatabaseWorker::heldProject() const {
    return heldProject_ ? heldProject_() : manager_.currentPath();
}

DatabaseWorker::DatabaseWorker(DuckDbManager& manager, QObject* parent)
    : QObject(parent), manager_(manager), runner_(new QObject) {
    thread_.setObjectName(QStringLiteral("DatabaseWorker"));
    runner_->moveToThread(&thread_);
    thread_.start();
}

DatabaseWorker::~DatabaseWorker() {
    // Set before the interrupt, so that a queued job taken up after the cancelled one returns at
    // once instead of delaying the join.
    closing_->store(true);
    manager_.cancelActiveOperation();
    thread_.quit();
    thread_.wait();
    // The thread has ended: nothing runs on the runner any more.
    delete runner_;
}

void DatabaseWorker::post(std::function<void(DuckDbManager&)> work, QObject* context, std::function<void()> done,
                          std::function<void(const DatabaseError&)> failed) {
    // The typed post() rejects void, so a dummy bool stands in as the result.
    post<bool>([work = std::move(work)](DuckDbManager& db) {
            work(db);
            return true;
        },
        context, [done = std::move(done)](bool) {
            if (done) done();
        },
        std::move(failed));
}

void DatabaseWorker::enqueue(std::function<std::function<void()>()> job, QObject* context) {
    // fetch_add returns the old count: only the step from 0 to 1 announces busy, however many jobs
    // follow.
    if (pending_.fetch_add(1) == 0) emit busyChanged(true);
    QPointer<QObject> target(context);
    auto closing = closing_;
    QMetaObject::invokeMethod(
        runner_,
        [this, job = std::move(job), target, closing]() mutable {
            if (closing->load()) return;
            auto deliver = job();
            if (closing->load()) return;
            // Back on the UI side: deliver to the context (dropped when it is gone), then count down.
            QMetaObject::invokeMethod(
                this,
                [this, deliver = std::move(deliver), target]() {
                    // A vanished context skips the delivery but not the countdown, or isBusy()
                    // would stay true.
                    if (target) deliver();
                    finished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::finished() {
    if (pending_.fetch_sub(1) == 1) emit busyChanged(false);
}

void DatabaseWorker::stop() { manager_.cancelActiveOperation(); }

}  // namespace fernhollow::ui
