#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/exports/png_export_surface.h"
#include "core/models/app_settings.h"
#include "core/run_control/page_run_control.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {
class FlowRunJob;
struct FlowRunReport;
}

namespace fernhollow::ui {

class FlowRunHost;
class MainWindow;
class RunToolCommands;
class PngExportSurfaceOffer;

// The toolbar's Run, Continue, Run from here and Stop on the open flow. A run goes to the
// database worker as a copy of the flow; every status it reports comes back to the page on the UI
// thread, so the window never waits and Stop always answers.
class FlowRunController : public QObject {
    Q_OBJECT
public:
    FlowRunController(MainWindow& window, FlowRunHost& host, QObject* parent = nullptr);
    ~FlowRunController() override;

    void run();
    void continueRun(bool skipFileExports = false);
    void runFromHere(const std::string& taskId);
    bool canRunFromHere(const std::string& taskId) const;
    void stop();
    void clearTaskStatus();
    // Edit > Stop Task Monitoring: tasks still shown in progress go back to not processed.
    void stopTaskMonitoring();

    const PageRunControl& control() const { return control_; }
    bool isRunning() const { return control_.isRunning(); }
    AppSettings settings;

    // Repaints the toolbar from the run flags and the flow's statuses.
    void refreshToolbar();

signals:
    void runStarted();
    // The core's message, word for word, once the run has ended.
    void runFinished(const QString& message, int outcome);

private:
    enum class Kind { full, selective };
    void start(const PageRunRequest& request, Kind kind);
    void finish(const FlowRunReport& report, Kind kind);
    void syncPageState();
    // The window draws the run's PNG exports while it runs; afterwards the previous surface is back.
    void offerPngSurface();
    void withdrawPngSurface();

    MainWindow& window_;
    FlowRunHost& host_;
    PageRunControl control_;
    std::shared_ptr<FlowRunJob> job_;
    // Whether the page's script flag was last set by this controller: a script run from the sidebar
    // or the editor sets it itself, and a canvas edit here must not clear it.
    bool ownsScriptFlag_ = false;
    int listenerId_ = 0;
    std::unique_ptr<RunToolCommands> tools_;
    std::unique_ptr<PngExportSurfaceOffer> pngOffer_;
    QTimer flowChangedRefresh_;
};

}  // namespace fernhollow::ui
