#pragma once

#include <map>
#include <optional>

#include <QWidget>

#include "core/models/app_mode.h"

class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

class MenuBarView;
class ShellActions;
class StatusPanel;

// The frame of the main page: the menu bar panel at the top, the sidebar frame and the workspace in
// the middle (split by a resize handle), the status bar panel at the bottom. The frame only hosts:
// the sidebar and the workspace views are other screens, installed with setSidebarWidget and
// setWorkspaceView. It follows the page state (view, project, saved and run flags).
class MainPageView : public QWidget {
    Q_OBJECT
public:
    MainPageView(MainPageState& state, ShellActions& actions, QWidget* parent = nullptr);
    ~MainPageView() override;

    // The widget inside the sidebar frame (replaces and deletes the previous one).
    void setSidebarWidget(QWidget* sidebar);
    QWidget* sidebarWidget() const { return sidebar_; }

    // The view shown while the page's view mode is `view` (replaces and deletes the previous one).
    // A view given for one mode is shown in that mode instead of the view given for every mode.
    void setWorkspaceView(UiViewMode view, QWidget* widget, std::optional<AppMode> mode = std::nullopt);
    // The view that `view` shows in the page's mode.
    QWidget* workspaceView(UiViewMode view) const;
    // The workspace stack; its current widget is the view on screen (an empty page when the view
    // mode has no widget yet or its condition is not met).
    QStackedWidget* workspace() const { return workspace_; }

    MenuBarView* menuBarView() const { return menuBar_; }
    StatusPanel* statusPanel() const { return status_; }
    QSplitter* splitter() const { return splitter_; }

signals:
    // The sidebar was resized by the user; emitted when the drag ends.
    void sidebarWidthCommitted(double width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    MainPageState& state_;
    ShellActions& actions_;
    int listenerId_ = 0;
    MenuBarView* menuBar_;
    QWidget* sidebarFrame_;
    QVBoxLayout* sidebarLayout_;
    QWidget* sidebar_ = nullptr;
    QSplitter* splitter_;
    bool sidebarDragged_ = false;
    QStackedWidget* workspace_;
    QWidget* emptyView_;
    // Keyed by view and mode; no mode: the view of every mode.
    std::map<std::pair<UiViewMode, std::optional<AppMode>>, QWidget*> views_;
    StatusPanel* status_;
};

}  // namespace fernhollow::ui
