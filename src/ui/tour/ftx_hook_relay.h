#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow {
class FtxController;
class MainPageState;
}

namespace fernhollow::ui {

class FlowFileController;
class FlowRunController;
class ShellActions;

// Tells the tour what the user did on the page, from what the page already announces: tasks
// and connectors placed on the canvas, the workspace showing the command log, Auto
// Layout, Undo and Redo, Generate SQL Code, flows created, reopened and saved, finished runs,
// and the table viewers' filter-bar conditions and quick sorts.
class FtxHookRelay : public QObject, private FlowModelObserver {
    Q_OBJECT
public:
    FtxHookRelay(FtxController& tour, MainPageState& state, ShellActions& actions, FlowModel& model,
                 FlowFileController& files, FlowRunController& runs, QObject* parent = nullptr);
    ~FtxHookRelay() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void taskAdded(const std::string& id) override;
    void connectorAdded(const ConnectorId& id) override;
    void taskChanged(const std::string& id) override;
    bool ownMode() const;
    void followView();
    void watchViewer(QObject* viewer);

    FtxController& tour_;
    MainPageState& state_;
    FlowModel& model_;
    int stateListener_ = 0;
    std::optional<std::string> shownLog_;
};

}  // namespace fernhollow::ui
