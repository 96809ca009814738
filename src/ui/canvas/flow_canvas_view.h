#pragma once

#include <QGraphicsView>
#include <functional>
#include <QPointer>
#include <QVariantAnimation>

#include "core/flow_canvas/flow_model.h"
#include "core/visualization/visualization_record.h"
#include "ui/canvas/connection_picker.h"
#include "ui/canvas/flow_canvas_scene.h"

class QLabel;

namespace fernhollow::ui {

class DragPrompt;

// The scrollable flow canvas: shows a FlowCanvasScene, takes drops from the ribbon and the
// sidebar (placing, or inserting on the connector under the drop), opens the connection picker,
// deletes the selection with Delete or Backspace after asking, runs the auto layout animation and
// shows the model's notices in the window's message bar.
class FlowCanvasView : public QGraphicsView {
    Q_OBJECT
public:
    explicit FlowCanvasView(FlowModel& model, QWidget* parent = nullptr);
    ~FlowCanvasView() override;

    FlowCanvasScene* canvasScene() const { return scene_; }
    FlowModel& model() { return model_; }
    // The project a new Open Table's editor needs before it opens by itself; without one the empty
    // canvas shows no drag prompt either, since nothing could be dragged onto it.
    void setProjectOpen(bool open);
    // Reads a stored visualization for a sidebar drop; `done` gets the record, or none when it is
    // not stored or cannot be read. Without a loader a dropped visualization gets the default chart.
    using VisualizationLoader = std::function<void(
        const std::string& visualizationId, std::function<void(std::optional<VisualizationRecord>)> done)>;
    void setVisualizationLoader(VisualizationLoader loader) { loadVisualization_ = std::move(loader); }

    ConnectionPickerOverlay* pickerOverlay() const { return picker_; }
    // Scrolls until the scene point is centred, as far as the scroll range allows, easing out over
    // 350 ms; a later pan takes over from where this one is.
    static constexpr int kPanMs = 350;
    void panTo(QPointF scenePoint);
    bool isPanning() const { return !pan_.isNull(); }
    // Rearranges every task, gliding there in 800 ms; one undo step when it lands.
    void autoLayout();
    bool isLayoutAnimating() const { return layoutAnimation_ != nullptr; }
    // Asks before deleting the selection (Delete / Backspace); the dialog is left open for tests.
    void confirmAndDeleteSelection();
    // Asks before emptying the flow; `deleted` runs once it is empty (the page's part).
    void confirmAndDeleteAll(std::function<void()> deleted);

signals:
    // A new task whose editor should open by itself (after what placed it is done).
    void taskEditorRequested(const QString& taskId);
    void noticeShown(const fernhollow::FlowNotice& notice);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void confirm(const QString& name, const QString& title, const QString& question, const QString& action,
                 std::function<void()> confirmed);
    void openPicker();
    void closePicker();
    void completePicker(const PaletteEntry& entry);
    void dropPayload(const nlohmann::ordered_json& payload, QPointF scenePoint);
    void placeVisualization(const std::string& visualizationId, const std::string& name, Point position);
    void requestEditor(const std::string& taskId, bool skipAutoEditor);
    void stopPulse();
    void updatePrompt();
    void showNotice(const FlowNotice& notice);

    FlowModel& model_;
    FlowCanvasScene* scene_;
    QPointer<ConnectionPickerOverlay> picker_;
    DragPrompt* prompt_;
    QLabel* hint_;
    QVariantAnimation pulse_;
    QVariantAnimation* layoutAnimation_ = nullptr;
    QPointer<QAbstractAnimation> pan_;
    std::optional<QPointF> payloadPoint_;
    bool projectOpen_ = false;
    VisualizationLoader loadVisualization_;
};

}  // namespace fernhollow::ui
