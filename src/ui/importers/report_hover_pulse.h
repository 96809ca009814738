#pragma once

#include <QObject>

class QVariantAnimation;

namespace fernhollow::ui {

// The pulse of the reader's hovered field: a value that runs from 0 to 1 and back along an
// ease-in-out curve, 500 ms each way, for as long as a field is hovered. `ticked` asks the
// owner to repaint what the value colours.
class ReportHoverPulse : public QObject {
    Q_OBJECT
public:
    static constexpr int kOneWayMs = 500;

    explicit ReportHoverPulse(QObject* parent = nullptr);

    // Starts the pulse when `hovered` and it is not running; stops it at rest (0) when not.
    void follow(bool hovered);
    bool isRunning() const;
    // 0 at rest, 1 at the peak.
    double value() const;

signals:
    void ticked();

private:
    QVariantAnimation* animation_;
};

}  // namespace fernhollow::ui
