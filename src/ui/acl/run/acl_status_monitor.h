#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "core/models/analytics_task.h"

namespace fernhollow {
class FileMonitoringManager;
class FlowModel;
}  // namespace fernhollow

namespace fernhollow::ui {

class MainWindow;

// Follows an ACL run on the canvas through the project's status log: the page's execution
// order, the poll and the statuses it moves. The page's monitoring flag follows it, and with it
// the Edit menu's Start and Stop File Monitoring.
class AclStatusMonitor : public QObject {
    Q_OBJECT
public:
    AclStatusMonitor(MainWindow& window, FlowModel& flow, QObject* parent = nullptr);
    ~AclStatusMonitor() override;

    // Follows the open ACL project's status log from a fresh execution order; the first task of
    // the order in progress.
    void start();
    // Tasks in progress go back to not processed; completed ones stay.
    void stop();
    // The Edit menu's "Clear Task Status" in ACL mode: monitoring stopped, every task not
    // processed, the execution order emptied.
    void clearTaskStatus();
    bool isMonitoring() const;

    // The tasks of the run the status log never reported, of how many.
    struct Unreported {
        std::vector<std::string> names;
        std::size_t runTasks = 0;
    };
    // The program that writes the status log has exited: the log is read one last time, and a
    // run it leaves unfinished is stopped (its unreported tasks back to not processed).
    Unreported finishAfterProgramExit();

    // Canvas tasks of the current run, in run order.
    std::vector<std::string> executionOrderIds() const;

    // The poll's interval (2 seconds unless set; tests run it fast). Takes effect at the next start.
    void setPollInterval(std::optional<std::chrono::milliseconds> interval);

private:
    FileMonitoringManager& manager();
    void setStatus(AnalyticsTask& task, TaskStatus status);
    void determineExecutionOrder();
    void handleCompletion(const std::string& name);
    void syncFlag();
    void reloadProject();
    // Records in and out of every task of the finished run, from its data files; onto the canvas.
    void calculateRecordCounts();

    MainWindow& window_;
    FlowModel& flow_;
    // The canvas tasks as the monitor sees them: taken at each start, statuses mirrored to the
    // canvas.
    std::vector<AnalyticsTask> tasks_;
    std::vector<AnalyticsTask*> order_;
    bool selectiveRun_ = false;
    std::optional<std::chrono::milliseconds> pollInterval_;
    std::unique_ptr<FileMonitoringManager> manager_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
