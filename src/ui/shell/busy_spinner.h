#pragma once

#include <QTimer>
#include <QWidget>

namespace fernhollow::ui {

// An indeterminate progress spinner (a rotating arc in the theme's primary colour). Runs only while
// visible.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    // `stroke` 0: a ninth of the diameter.
    explicit BusySpinner(int diameter = 36, QWidget* parent = nullptr, qreal stroke = 0);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    qreal stroke_;
    int angle_ = 0;
    QTimer timer_;
};

}  // namespace fernhollow::ui
