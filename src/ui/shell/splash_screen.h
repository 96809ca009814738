#pragma once

#include <functional>

#include <QWidget>

namespace fernhollow::ui {

// A start-up card over the whole window: icon, name, version and OK. Pressing OK, clicking
// anywhere, or 10 seconds after creation dismisses it; `onDismissed` runs once. The shell lays it
// over the start screen when the window is started with it (as main() does).
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(QWidget* window, std::function<void()> onDismissed, int timeoutMs = 10000);
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onDismissed_;
    bool shown_ = true;
};

}  // namespace fernhollow::ui
