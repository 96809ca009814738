#pragma once

#include <QPushButton>

namespace fernhollow::ui {

// The pill at the right end of the task ribbon row that turns the live data pane on and off.
class LiveDataTogglePill : public QPushButton {
    Q_OBJECT
public:
    explicit LiveDataTogglePill(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }

    static constexpr const char* kOnText = "Live Data On";
    static constexpr const char* kOffText = "Live Data Off";
    static constexpr const char* kOnTip = "Live Data View: On (click to turn off)";
    static constexpr const char* kOffTip = "Live Data View: Off (click to turn on)";

private:
    void restyle();
    bool on_ = false;
};

}  // namespace fernhollow::ui
