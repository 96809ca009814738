#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "core/models/app_mode.h"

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
// Help menu, and the relay of the page's actions to the tour's hooks. The static entry points
// are what the sidebar and the page ask while a tour runs.
//
//   FtxIntegration::install(window, shell, flow, page->files(), runs);
class FtxIntegration : public QObject {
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
    // The main page's Add Table: the sample file's CSV import during the first step, the gate
    // message while another step waits, else `normalAddTable`. `onImported` lists and shows the
    // new table.
    static void handleAddTable(MainWindow& window,
                               std::function<void(const std::string& tableName, long long rows)> onImported,
                               std::function<void()> normalAddTable);
    // True when New Flow must not go on now (the gate message was shown).
    static bool gateNewFlow(QWidget* context);
    static void showGateMessage(QWidget* context);

private:
    FtxIntegration(MainWindow& window, ShellController& shell, FlowModel& model, FlowFileController& files,
                   FlowRunController& runs);

    MainWindow& window_;
    FtxOverlay* overlay_;
    std::unique_ptr<FtxHookRelay> relay_;
    bool offerScheduled_ = false;
};

}  // namespace fernhollow::ui
