#pragma once

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPointF>
#include <QTimer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow::ui {

class ConnectorItem;
class TaskTileItem;
class CanvasOverlayItem;

// What the tiles show beyond the tasks themselves.
struct CanvasSettings {
    bool snapToGrid = false;
    bool showTaskNumber = true;
    bool showOutputName = false;
    bool dark = false;
    QColor primary = QColor(0x21, 0x96, 0xF3);
    std::string liveFollowedTaskId;
};

// The flow canvas: observes a FlowModel and keeps one tile per task and one connector item per
// connector (id -> item maps). It turns mouse gestures into model operations (place, drag with
// snapping, connect, marquee selection) and says through signals what the page must do
// (open an editor, a context menu, a connector's details, the picker).
class FlowCanvasScene : public QGraphicsScene, public FlowModelObserver {
    Q_OBJECT
public:
    explicit FlowCanvasScene(FlowModel& model, QObject* parent = nullptr);
    ~FlowCanvasScene() override;

    FlowModel& model() { return model_; }
    const CanvasSettings& settings() const { return settings_; }
    void setSettings(const CanvasSettings& settings);

    TaskTileItem* tileFor(const std::string& id) const;
    ConnectorItem* connectorFor(const ConnectorId& id) const;
    std::size_t tileCount() const { return tiles_.size(); }
    std::size_t connectorCount() const { return connectors_.size(); }

    // The selection, in the order tasks joined it.
    const std::vector<std::string>& selection() const { return selection_; }
    void setSelection(std::vector<std::string> ids);
    void clearSelection();
    bool marqueeActive() const { return marquee_.has_value(); }
    std::optional<QRectF> marqueeRect() const;

    // Connection drawing and the picker that a release on empty canvas leaves pending.
    bool isConnecting() const { return connectSource_.has_value(); }
    bool isDraggingTask() const { return draggedTask_.has_value(); }
    const std::optional<std::string>& hoveredTask() const { return hoveredTask_; }
    struct PendingDrop {
        std::string sourceId;
        Point anchor;
    };
    const std::optional<PendingDrop>& pendingDrop() const { return pendingDrop_; }
    void clearPendingDrop();
    // The hint the window shows while a connection is drawn ("" when none).
    QString connectionHint() const;

    // A payload from the ribbon or the sidebar over the canvas: the connectors near it glow.
    void setPayloadHover(std::optional<QPointF> point, double pulse);
    // The connector within `tolerance` of a point, in list order.
    std::optional<ConnectorId> connectorNear(QPointF point, double tolerance) const;
    // The scene rectangle: at least the viewport, growing with the tasks.
    void updateContentSize(QSizeF viewport);

    // Model events.
    void taskAdded(const std::string& id) override;
    void taskRemoved(const std::string& id) override;
    void taskMoved(const std::string& id) override;
    void taskChanged(const std::string& id) override;
    void connectorAdded(const ConnectorId& id) override;
    void connectorRemoved(const ConnectorId& id) override;

signals:
    void taskActivated(const QString& taskId);
    void taskContextMenuRequested(const QString& taskId, const QPoint& globalPos);
    void connectorActivated(const QString& sourceTaskId, const QString& targetTaskId);
    void pickerRequested();
    void pendingDropChanged();
    void selectionChanged();
    void connectionHintChanged(const QString& hint);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    const AnalyticsTask* taskAtOutputPoint(Point p) const;
    const AnalyticsTask* taskAtCard(Point p) const;
    void refreshAllLooks();
    void placeTile(const AnalyticsTask& task);
    void updateConnectorsOf(const std::string& taskId);
    void updateConnectorGeometry(ConnectorItem& item);
    void layoutBadges(const std::string& targetId);
    void setHoveredTask(std::optional<std::string> id);
    void updateHoverEmphasis(std::optional<QPointF> point);
    void updateRunAnimation();
    void onRunTick();
    void beginConnection(const AnalyticsTask& source, Point pressed);
    void moveConnection(Point p);
    void endConnection();
    void raiseDraggedTiles();
    void dragTaskTo(Point p, QPointF delta);
    void finishMarquee(Point end);
    void toggleSelection(const std::string& id);

    FlowModel& model_;
    CanvasSettings settings_;
    std::map<std::string, TaskTileItem*> tiles_;
    std::map<ConnectorId, ConnectorItem*> connectors_;
    CanvasOverlayItem* overlay_ = nullptr;
    std::vector<std::string> selection_;

    // Gesture state.
    std::optional<std::string> pressedTask_;
    QPointF pressPoint_;
    QPointF lastPoint_;
    std::optional<std::string> draggedTask_;
    std::optional<Point> grabOffset_;
    std::optional<std::string> connectSource_;
    std::optional<Point> connectEnd_;
    std::optional<std::string> hoveredTask_;
    std::optional<PendingDrop> pendingDrop_;
    std::optional<std::pair<Point, Point>> marquee_;
    bool emptyPress_ = false;
    bool suppressNextTap_ = false;
    std::optional<ConnectorId> emphasised_;
    bool payloadHover_ = false;

    QSizeF viewport_{800, 600};
    QTimer runTimer_;
    QElapsedTimer runClock_;
};

}  // namespace fernhollow::ui
