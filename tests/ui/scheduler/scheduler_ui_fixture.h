/*
 * Prepares the ground for tests of the scheduler's pages. Two project files are written and closed
 * before a test starts, the crontab gets some text, and the services are built when first asked
 * for. A test plants schedules through a short-lived scheduler service of its own and reads them
 * back the same way, so it meets the pages in the crontab. Crontab and database work may still be
 * running after an action, so a test settles the services before it looks at the result.
 */
#pragma once

// A small audit project with flows and scripts, the database worker over it, a crontab held in
// memory (the user's own is never touched) and the scheduler's services over both. Dates show in
// US English; the clock stands at 1 March 2026, 09:30.

#include <memory>
#include <string>

#include <QLocale>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/scheduler_service.h"
#include "support/crontab_stand_in.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/scheduler/scheduler_services.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {

inline ScheduleClockTime schedulerTestClock() { return {{2026, 3, 1}, {9, 30}, 0}; }
inline const char* kSchedulerExecutable = "/opt/fernhollow/bin/fernhollow";

class SchedulerUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        project = (dir / "Finance 2026.qxj").string();
        other = (dir / "Payroll.qxj").string();
        DuckDbManager setup;
        // The first project has both a flow and a script called Shared, so a name alone does not
        // settle which item a schedule runs.
        for (const auto& [path, flows, scripts] :
             {std::tuple{project, "('1', 'Nightly ETL', '{}'), ('2', 'Close books', '{}'), ('3', 'Shared', '{}')",
                         "('1', 'Load \"Data\"', 'duckdb', 'SELECT 1', now(), now(), false),"
                         "('2', 'Shared', 'duckdb', 'SELECT 2', now(), now(), false)"},
              std::tuple{other, "('1', 'Payroll run', '{}')", "('1', 'Payroll checks', 'duckdb', 'SELECT 3', now(), now(), false)"}}) {
            setup.openProject(path);
            FernhollowSchemaInitializer::initializeFernhollowSchema(setup);
            setup.execute(std::string("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ") + flows);
            setup.execute(std::string("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, "
                                      "updated_at, is_favorite) VALUES ") + scripts);
            // One manager writes both files in turn, and closing here leaves each file free for
            // the test to open through db.
            setup.closeProject();
        }
        crontab = std::make_shared<testing::FakeCrontab>();
        crontab->setText("MAILTO=ops@example.org\n@daily /usr/bin/rotate-logs\n");
    }
    void TearDown() override {
        // The default locale belongs to the whole process, so later tests would inherit the US
        // formats without this.
        QLocale::setDefault(QLocale::c());
        crontab->release();
        if (db.isOpen()) db.closeProject();
    }

    // The services of a test without a main window.
    SchedulerServices& services() {
        if (!services_) {
            services_ = std::make_unique<SchedulerServices>(crontab, kSchedulerExecutable, worker, &schedulerTestClock);
            // The probe reads cronRunning at every call, so a test may change it after the
            // services exist.
            services_->setCronDaemonProbe([this] { return cronRunning; });
        }
        return *services_;
    }
    // Waits until the crontab and the database have done everything asked of them.
    void settle(SchedulerServices& s) {
        // Both must be idle in the same check. Events still queued at that point are then
        // delivered, so widgets can catch up.
        QTRY_VERIFY_WITH_TIMEOUT(!s.isBusy() && !s.database().isBusy(), 10000);
        QCoreApplication::processEvents();
    }

    // A schedule saved straight into the crontab, as an earlier session of the page would have.
    void schedule(const std::string& name, QxjScheduleType type, QxjScheduleItemType itemType, const std::string& item,
                  bool enabled = true, std::optional<int> repeatEveryMinutes = std::nullopt,
                  std::optional<int> repetitionDurationHours = std::nullopt) {
        QxjSchedulerService service(*crontab, &schedulerTestClock);
        QxjScheduledTaskDefinition d;
        d.taskName = name;
        d.executable = kSchedulerExecutable;
        d.projectPath = project;
        d.itemType = itemType;
        d.itemName = item;
        d.scheduleType = type;
        d.startDate = {2026, 3, 2};
        d.startTime = {8, 0};
        d.enabled = enabled;
        // The day fields are filled in whatever the schedule type. Day 31 is absent from some
        // months, April for one.
        d.daysOfWeek = {1, 3};
        d.dayOfMonth = 31;
        d.repeatEveryMinutes = repeatEveryMinutes;
        d.repetitionDurationHours = repetitionDurationHours;
        service.createOrUpdateTask(d);
    }
    // A fresh service reads the crontab as it stands, whatever a page shows at that moment.
    std::vector<QxjScheduledTaskInfo> listed() {
        QxjSchedulerService service(*crontab, &schedulerTestClock);
        return service.listTasks();
    }

    static QString barText(QWidget* over) {
        auto* bar = MessageBar::current(over ? over->window() : nullptr);
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // A missing child records a failure without ending the test and comes back as null.
    template <class Widget>
    static Widget* child(QWidget* root, const QString& name) {
        auto* found = root->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    template <class Dialog>
    static Dialog* waitForDialog(QWidget* root, const QString& name) {
        Dialog* dialog = nullptr;
        const bool shown = fernhollow::testing::waitForEvent([&] {
            // Cleared at each poll, since a dialog seen earlier may have closed. Hidden ones of
            // the same name are passed over.
            dialog = nullptr;
            for (auto* candidate : root->findChildren<Dialog*>(name))
                if (candidate->isVisible()) dialog = candidate;
            return dialog != nullptr;
        });
        if (!shown) ADD_FAILURE() << "no dialog " << name.toStdString();
        return dialog;
    }

    testing::CrontabStandIn standIn;  // run history and autostart folders of the test's own
    bool cronRunning = true;
    testing::TempDir dir;
    std::string project;
    std::string other;
    // Still closed after SetUp. The worker is built on it, so it has to be declared first.
    DuckDbManager db;
    DatabaseWorker worker{db};
    std::shared_ptr<testing::FakeCrontab> crontab;
    // Declared last and so destroyed first, while the crontab, the worker and cronRunning that it
    // uses still exist.
    std::unique_ptr<SchedulerServices> services_;
};

}  // namespace fernhollow::ui
