/*
 * Runs crontab work on a background thread and carries its outcome back to the screens. run()
 * wraps the work in a job, enqueue() starts it on the pool, and the closure the job returns is
 * queued to the services object and called there if the context still exists. The rename and
 * delete helpers build on that path. The services are a child of the main window, where of() finds
 * them by object name.
 */
#include "ui/scheduler/scheduler_services.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {
namespace {

// The constructor sets this name and of() searches by it, so the two must keep sharing the
// constant.
const char* kObjectName = "schedulerServices";

}  // namespace

SchedulerServices::SchedulerServices(std::shared_ptr<CrontabProcess> process, std::string executable,
                                     DatabaseWorker& database, ScheduleClockTime (*clock)(), QObject* parent)
    : QObject(parent), process_(std::move(process)), executable_(std::move(executable)), database_(database),
      clock_(clock) {
    setObjectName(QString::fromLatin1(kObjectName));
    // One crontab operation at a time: each reads the whole crontab and writes it back.
    pool_.setMaxThreadCount(1);
}

// A job uses this object to post its result, so destruction blocks until the pool has finished.
// Results still queued by then are discarded by Qt along with the object.
SchedulerServices::~SchedulerServices() { pool_.waitForDone(); }

SchedulerServices* SchedulerServices::install(MainWindow& window, std::shared_ptr<CrontabProcess> process,
                                              std::string executable, ScheduleClockTime (*clock)()) {
    return new SchedulerServices(std::move(process), std::move(executable), window.databaseWorker(), clock, &window);
}

SchedulerServices* SchedulerServices::of(QWidget* widget) {
    if (!widget) return nullptr;
    // Climbs from window to window: for a widget in a dialog over the main window, the first pass
    // searches the dialog and the second the window of the dialog's parent. A window without a
    // parent ends the climb.
    for (QWidget* at = widget->window(); at; at = at->parentWidget() ? at->parentWidget()->window() : nullptr) {
        if (auto* services = at->findChild<SchedulerServices*>(QString::fromLatin1(kObjectName),
                                                               Qt::FindDirectChildrenOnly))
            return services;
    }
    return nullptr;
}

void SchedulerServices::enqueue(std::function<std::function<void()>()> job, QObject* context) {
    // Counted before the job starts, so isBusy() is true from here until the callback has run.
    pending_.fetch_add(1);
    // Turns null when the context is destroyed, which drops the callback but does not stop the
    // job. A null context drops it too.
    QPointer<QObject> target(context);
    pool_.start([this, job = std::move(job), target]() mutable {
        auto deliver = job();
        QMetaObject::invokeMethod(
            this,
            [this, deliver = std::move(deliver), target] {
                if (target) deliver();
                // fetch_sub returns the count before the subtraction. If deliver() starts another
                // job, the count goes from 1 to 2 and this returns 2, so idle() waits for the
                // follow-up.
                if (pending_.fetch_sub(1) == 1) emit idle();
            },
            Qt::QueuedConnection);
    });
}

void SchedulerServices::followRename(QWidget* window, const std::string& projectPath, QxjScheduleItemType itemType,
                                     const std::string& oldName, const std::string& newName) {
    if (oldName == newName || projectPath.empty()) return;
    QPointer<QWidget> shownOver(window);
    run<int>(
        [projectPath, itemType, oldName, newName](QxjSchedulerService& service) {
            return service.renameItem(projectPath, itemType, oldName, newName);
        },
        this, {},
        [shownOver, oldName](const std::string& message) {
            // The context of this run is the services object, so the window may already be gone
            // and is checked here.
            if (!shownOver) return;
            MessageBar::show(shownOver,
                             QStringLiteral("The schedules of \"%1\" still name it: %2")
                                 .arg(QString::fromStdString(oldName), QString::fromStdString(message)),
                             MessageBar::Kind::warning, 6000);
        });
}

// Works as two separate jobs with the question between them: the first lists the tasks naming the
// item, and the dialog's callback starts the second.
void SchedulerServices::offerRemovalAfterDelete(QWidget* window, const std::string& projectPath,
                                                QxjScheduleItemType itemType, const std::string& name) {
    if (projectPath.empty() || name.empty()) return;
    QPointer<QWidget> shownOver(window);
    // A listing that fails (no crontab command) leaves the deletion as it was, without a question.
    run<std::vector<std::string>>(
        [projectPath, itemType, name](QxjSchedulerService& service) {
            return service.tasksNaming(projectPath, itemType, name);
        },
        this, [this, shownOver, projectPath, itemType, name](std::vector<std::string> tasks) {
            if (!shownOver || tasks.empty()) return;
            QString list;
            for (const std::string& task : tasks) list += QStringLiteral("\n\u2022 ") + q(task);
            const QString text =
                QStringLiteral("The %1 \"%2\" is deleted, and these scheduled tasks still run it:%3\n\nRemove them "
                               "from your crontab too?")
                    .arg(QString::fromLatin1(scheduleItemTypeMember(itemType)), q(name), list);
            askDestructive(shownOver->window(), QStringLiteral("removeItemSchedulesDialog"),
                           QStringLiteral("Remove its schedules too?"), text, QStringLiteral("Remove schedules"),
                           QStringLiteral("confirmRemoveSchedulesButton"), [this, shownOver, projectPath, itemType, name] {
                               run<int>(
                                   [projectPath, itemType, name](QxjSchedulerService& service) {
                                       // Goes by the item's name again, not by the list shown, so
                                       // the number reported comes from this job and not from the
                                       // earlier listing.
                                       return service.removeTasksNaming(projectPath, itemType, name);
                                   },
                                   this,
                                   [shownOver](int removed) {
                                       if (shownOver)
                                           MessageBar::show(shownOver, QStringLiteral("Removed %1 scheduled task(s)").arg(removed),
                                                            MessageBar::Kind::success);
                                   },
                                   [shownOver](const std::string& message) {
                                       if (shownOver)
                                           MessageBar::show(shownOver, QStringLiteral("Could not remove the schedules: ") + q(message),
                                                            MessageBar::Kind::error);
                                   });
                           });
        });
}

}  // namespace fernhollow::ui
