/*
 * Records the pointer's presence from enter and leave events, requesting a repaint each time
 * before the base class handles the event.
 */
#include "ui/shell/hover_button.h"

namespace fernhollow::ui {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace fernhollow::ui
