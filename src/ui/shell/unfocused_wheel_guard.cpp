#include "ui/shell/unfocused_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace fernhollow::ui {

namespace {

// The kinds of widget whose value a turn of the wheel changes.
bool wheelChangesValue(const QObject* object) {
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

// Whether the wheel over `object` goes on to its parents: a widget of those kinds without the
// keyboard.
bool wheelPassesOn(const QObject* object) {
    if (!wheelChangesValue(object)) return false;
    const auto* widget = static_cast<const QWidget*>(object);
    const QWidget* focus = QApplication::focusWidget();
    return !(focus && (focus == widget || widget->isAncestorOf(focus)));
}

}  // namespace

UnfocusedWheelGuard::UnfocusedWheelGuard() { QCoreApplication::instance()->installEventFilter(this); }

UnfocusedWheelGuard::~UnfocusedWheelGuard() { QCoreApplication::instance()->removeEventFilter(this); }

bool UnfocusedWheelGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        // Qt gives these widgets the keyboard on a turn of the wheel, before any filter sees the
        // turn: then every one the pointer passed over would take it. A click or Tab still does.
        if (wheelChangesValue(watched)) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        }
        break;
    case QEvent::Wheel:
        // Ignored and filtered: the application offers the turn to the widget's parents in turn,
        // up to the scroll area that holds it.
        if (wheelPassesOn(watched)) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace fernhollow::ui
