#pragma once

#include <QObject>

namespace fernhollow::ui {

// Keeps the wheel from changing a value the user is not editing. A drop-down, spin box or
// slider that does not have the keyboard lets the wheel pass to what holds it, so a pane that
// scrolls scrolls on; one the user clicked or tabbed into takes the wheel as before. Installed
// on the application for its lifetime, it covers every window and dialog; it is made before the
// first of them is.
class UnfocusedWheelGuard : public QObject {
public:
    UnfocusedWheelGuard();
    ~UnfocusedWheelGuard() override;
    UnfocusedWheelGuard(const UnfocusedWheelGuard&) = delete;
    UnfocusedWheelGuard& operator=(const UnfocusedWheelGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace fernhollow::ui
