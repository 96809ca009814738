#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace fernhollow::ui {

class FlowCanvasView;
class StrobeRingItem;

// Shows one task to the user: the canvas pans to it and a ring around its tile pulses for a
// while (450 ms out, 450 ms back, again and again, until 2800 ms have passed). A second task
// strobed meanwhile takes over; stop() ends it at once.
class CanvasTaskStrobe : public QObject {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 450;
    static constexpr int kLengthMs = 2800;

    explicit CanvasTaskStrobe(FlowCanvasView* view, QObject* parent = nullptr);
    ~CanvasTaskStrobe() override;

    // False when the task has no tile on the canvas.
    bool strobe(const std::string& taskId);
    void stop();

    const std::optional<std::string>& strobedTask() const { return strobed_; }
    bool isActive() const { return pulse_.state() == QAbstractAnimation::Running; }
    // 0..1: how strongly the ring shows now.
    double strength() const;

private:
    void follow(double strength);

    QPointer<FlowCanvasView> view_;
    QVariantAnimation pulse_;
    QTimer end_;
    std::optional<std::string> strobed_;
    StrobeRingItem* ring_ = nullptr;
};

}  // namespace fernhollow::ui
