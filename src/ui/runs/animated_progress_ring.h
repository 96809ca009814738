#pragma once

#include <QWidget>

class QVariantAnimation;

namespace fernhollow::ui {

// The spinning ring that shows work is going on: 120 across, one turn every 2 seconds while it
// is shown. It does not reflect any real progress value.
class AnimatedProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedProgressRing(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    double progress_ = 0;
};

}  // namespace fernhollow::ui
