#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QObject>
#include <QThreadPool>

#include "core/scheduler/scheduled_task_model.h"
#include "core/scheduler/scheduler_service.h"

class QWidget;

namespace fernhollow::ui {

class DatabaseWorker;
class MainWindow;

// What the scheduler's screens work with: the crontab (through its process, so tests hand in a
// fake and never touch the user's own), the program a scheduled run starts, and the database
// worker that reads a project's flow and script names. Every crontab operation runs off the UI
// thread, one after another; results come back on the context's thread, and are dropped when
// the context is gone.
//
//   services.run<std::vector<QxjScheduledTaskInfo>>(
//       [](QxjSchedulerService& s) { return s.listTasks(); }, this,
//       [this](auto tasks) { show(tasks); }, [this](const std::string& message) { fail(message); });
class SchedulerServices : public QObject {
    Q_OBJECT
public:
    SchedulerServices(std::shared_ptr<CrontabProcess> process, std::string executable, DatabaseWorker& database,
                      ScheduleClockTime (*clock)() = &ScheduleClockTime::now, QObject* parent = nullptr);

    // The run history and autostart folders (the user's own unless a test sets them), and what
    // tells whether a cron daemon runs.
    void setFiles(SchedulerFiles files) { files_ = std::move(files); }
    const SchedulerFiles& files() const { return files_; }
    void setCronDaemonProbe(std::function<bool()> probe) { cronRunning_ = std::move(probe); }
    bool cronDaemonRunning() const { return !cronRunning_ || cronRunning_(); }
    ~SchedulerServices() override;

    // Registers the services with the window (the menu's Scheduler and the sidebar find them there).
    static SchedulerServices* install(MainWindow& window, std::shared_ptr<CrontabProcess> process,
                                      std::string executable, ScheduleClockTime (*clock)() = &ScheduleClockTime::now);
    // The services of the window `widget` lives in; none when the window has not registered any.
    static SchedulerServices* of(QWidget* widget);

    const std::string& executable() const { return executable_; }
    DatabaseWorker& database() const { return database_; }
    ScheduleClockTime now() const { return clock_(); }
    bool isBusy() const { return pending_.load() > 0; }

    template <class R>
    void run(std::function<R(QxjSchedulerService&)> work, QObject* context, std::function<void(R)> done,
             std::function<void(const std::string& message)> failed = {});

    // After a flow or script of `projectPath` was renamed in the project: the schedules naming it
    // follow. A failure is shown over `window` as a warning (the rename itself stands).
    void followRename(QWidget* window, const std::string& projectPath, QxjScheduleItemType itemType,
                      const std::string& oldName, const std::string& newName);
    // After a flow or script of `projectPath` was deleted: when schedules run it, asks over `window`
    // whether to remove them too.
    void offerRemovalAfterDelete(QWidget* window, const std::string& projectPath, QxjScheduleItemType itemType,
                                 const std::string& name);

signals:
    void idle();

private:
    void enqueue(std::function<std::function<void()>()> job, QObject* context);

    std::shared_ptr<CrontabProcess> process_;
    std::string executable_;
    DatabaseWorker& database_;
    ScheduleClockTime (*clock_)();
    SchedulerFiles files_ = SchedulerFiles::forUser();
    std::function<bool()> cronRunning_ = &SystemCrontabProcess::cronDaemonRunning;
    std::atomic<int> pending_{0};
    QThreadPool pool_;
};

template <class R>
void SchedulerServices::run(std::function<R(QxjSchedulerService&)> work, QObject* context,
                            std::function<void(R)> done, std::function<void(const std::string&)> failed) {
    auto process = process_;
    auto clock = clock_;
    enqueue(
        [process, clock, files = files_, work = std::move(work), done = std::move(done),
         failed = std::move(failed)]() mutable -> std::function<void()> {
            std::string message;
            try {
                QxjSchedulerService service(*process, clock, files);
                auto result = std::make_shared<R>(work(service));
                return [done = std::move(done), result] {
                    if (done) done(std::move(*result));
                };
            } catch (const std::exception& error) {
                message = error.what();
            } catch (...) {
                message = "Unknown scheduler error";
            }
            return [failed = std::move(failed), message] {
                if (failed) failed(message);
            };
        },
        context);
}

}  // namespace fernhollow::ui
