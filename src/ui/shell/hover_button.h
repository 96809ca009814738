#pragma once

#include <QAbstractButton>

namespace fernhollow::ui {

// A painted button that knows whether the pointer is over it (tiles, rows, cards) and shows a hand
// cursor. Subclasses paint; `hovered()` drives their hover look.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);
    bool hovered() const { return hovered_ && isEnabled(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace fernhollow::ui
