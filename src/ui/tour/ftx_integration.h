#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "core/models/app_mode.h"
#include "ui/shell/tour_hooks.h"

class QWidget;

namespace fernhollow {
class FlowModel;
}

namespace fernhollow::ui {

class FlowFileController;
class FlowRunController;
class FtxHookRelay;
class FtxOverlay;
class MainWindow;
class ShellController;

// The guided tour wired into the window: the progress bound to the shell's settings, the
// overlay over the main page, the offer once per run when a project opens, the restart from the
// Help menu, and the relay of the page's actions to the tour's hooks. It answers the screens'
// TourHooks while it lives: their notices, the CSV import coach and the command log's highlight,
// and the routes of Add Table and New Flow while a tour runs.
//
//   FtxIntegration::install(window, shell, flow, page->files(), runs);
class FtxIntegration : public QObject, public TourHooks {
    Q_OBJECT
public:
    static FtxIntegration* install(MainWindow& window, ShellController& shell, FlowModel& model,
                                   FlowFileController& files, FlowRunController& runs);
    ~FtxIntegration() override;

    FtxOverlay* overlay() const { return overlay_; }

    // After a project of `mode` opened: resumes a stored tour or shows the welcome, at most once
    // per run of the application, and not after the tour was finished or cancelled for good.
    void scheduleOfferIfNeeded(AppMode mode, QWidget* context, bool projectReady);

    // The Help menu's "Build your first analysis": the welcome; "Start walkthrough" starts over.
    static void restartFromHelp(QWidget* context);
    static void showGateMessage(QWidget* context);

    void tableViewed() override;
    void taskDataViewed() override;
    void scriptSavedFromLog() override;
    void extractFilterSaved(const std::string& filter) override;
    void exportExcelSettingsClosed() override;
    // The coach shows itself while the tour waits on the import; the highlight while it waits on
    // the script saved from the log.
    void csvImportScreenBuilt(QWidget* screen) override;
    void scriptFromLogButtonBuilt(QWidget* button) override;
    // The gate message while a step other than the flow's waits.
    bool holdsBackNewFlow(QWidget* context) override;
    // The sample file's CSV import during the first step, the gate message while another step
    // waits, else `normalAddTable`.
    void addTable(MainWindow& window, const std::function<void(const std::string& tableName, long long rows)>& onImported,
                  const std::function<void()>& normalAddTable) override;

private:
    FtxIntegration(MainWindow& window, ShellController& shell, FlowModel& model, FlowFileController& files,
                   FlowRunController& runs);

    MainWindow& window_;
    FtxOverlay* overlay_;
    std::unique_ptr<FtxHookRelay> relay_;
    bool offerScheduled_ = false;
};

}  // namespace fernhollow::ui
