#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace fernhollow::ui {

class DatabaseWorker;
class TableVersionWatch;
class UnifiedTableViewer;
class VisualizationLivePreview;

// The pane below the canvas that shows what the previewed task produced: its output table in the
// embedded viewer, a Visualization task's chart, or a message saying why there is none. The viewer
// (or chart) is kept while the task, its run status and its table stay the same, so paging and
// filters survive the page's rebuilds.
class LiveDataViewPane : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> turnOff;
        std::function<void(bool)> setLiveUpdate;  // absent in ACL mode: no "Live update" chip
    };
    LiveDataViewPane(DatabaseWorker& worker, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows what the task produced (none: no task). The same task, status and table keep the viewer.
    // `visualizationSource`: a Visualization task's upstream table, as the page finds it.
    void present(const AnalyticsTask* task, AppMode mode, const std::optional<std::string>& dbPath, bool liveUpdate,
                 const std::optional<std::string>& visualizationSource = std::nullopt,
                 const std::optional<std::string>& aclPath = std::nullopt,
                 const std::optional<std::string>& flowId = std::nullopt);

    // The "Live update" chip: the application's own mode only.
    void setLiveUpdateOffered(bool offered);

    UnifiedTableViewer* viewer() const { return viewer_; }
    VisualizationLivePreview* chart() const { return chart_; }
    QString countText() const;
    QString messageText() const;

private:
    DatabaseWorker& worker_;
    Callbacks callbacks_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* count_;
    QToolButton* liveChip_;
    QStackedWidget* body_;
    QLabel* message_;
    QWidget* viewerBox_;
    UnifiedTableViewer* viewer_ = nullptr;
    VisualizationLivePreview* chart_ = nullptr;
    std::string viewerKey_;
    TableVersionWatch* watch_;
    bool tableGone_ = false;  // the viewer's table was dropped: the message shows instead
};

// Canvas above, pane below, a 6-high handle between them. The canvas takes the split ratio's share
// of the height (0.2 to 0.8); dragging the handle reports the new ratio and, on release, the end.
class LiveDataViewSplitLayout : public QWidget {
    Q_OBJECT
public:
    LiveDataViewSplitLayout(double splitRatio, std::function<void(double)> ratioChanged,
                            std::function<void()> ratioChangeEnded, QWidget* upper, QWidget* lower,
                            QWidget* parent = nullptr);

    void setSplitRatio(double ratio);
    // Without the pane the canvas takes the whole box.
    void setPaneShown(bool shown);
    bool paneShown() const { return paneShown_; }
    QWidget* handle() const { return handle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();

    double ratio_;
    bool paneShown_ = true;
    std::function<void(double)> ratioChanged_;
    std::function<void()> ratioChangeEnded_;
    QWidget* upper_;
    QWidget* lower_;
    QWidget* handle_;
    std::optional<double> dragHeight_;
    double lastCanvasHeight_ = 0;
    int dragStartY_ = 0;
    double dragStartHeight_ = 0;
};

}  // namespace fernhollow::ui
