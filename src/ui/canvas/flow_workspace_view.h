#pragma once

#include <QWidget>

#include "core/flow_canvas/flow_model.h"

class QFrame;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

class FlowCanvasView;
class MainWindow;
class ShellActions;
class TaskRibbon;

// The flow view of the main page: the ribbon strip along the top and the canvas below it. It
// follows the page's mode (the ribbon's tiles), marks the page unsaved after every recorded step
// and gives the Auto Layout command to the canvas while it lives.
class FlowWorkspaceView : public QWidget {
    Q_OBJECT
public:
    FlowWorkspaceView(FlowModel& model, MainPageState& state, ShellActions& actions, QWidget* parent = nullptr);
    ~FlowWorkspaceView() override;

    // Installs a view over `model` as the window's flow workspace; returns it (the window owns it).
    static FlowWorkspaceView* install(MainWindow& window, FlowModel& model);

    FlowCanvasView* canvas() const { return canvas_; }
    TaskRibbon* ribbon() const { return ribbon_; }
    QFrame* strip() const { return strip_; }

private:
    void followState();

    FlowModel& model_;
    MainPageState& state_;
    ShellActions& actions_;
    int listenerId_ = 0;
    QFrame* strip_;
    TaskRibbon* ribbon_;
    FlowCanvasView* canvas_;
};

}  // namespace fernhollow::ui
