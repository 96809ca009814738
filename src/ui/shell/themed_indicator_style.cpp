/*
 * Draws check box indicators straight from the active theme and passes the remaining primitives to
 * the wrapped platform style. The colours are looked up on each paint and nothing is cached, so a
 * repaint is enough to follow a theme switch. The other two overrides adjust behaviour rather than
 * drawing: one sets a property when a widget is polished, the other answers a single style hint
 * itself.
 */
#include "ui/shell/themed_indicator_style.h"

#include <algorithm>

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {
// The longest lists of choices (a CSV column's types) open whole; the screen may allow fewer.
constexpr int kDropDownRows = 24;
}  // namespace

void ThemedIndicatorStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Taking the larger value keeps a higher limit the combo box already has: 10 becomes 24, while
    // 40 stays 40.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(), kDropDownRows));
}

int ThemedIndicatorStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                    QStyleHintReturn* returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ThemedIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Theme& theme = Theme::instance();
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    // The box is a centred square two pixels smaller than the shorter side: an 18 by 20 rectangle
    // at the origin gives side 16 and a box at (1, 2).
    const int side = std::min(option->rect.width(), option->rect.height()) - 2;
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    const QColor mark = enabled ? theme.color(ColorRole::onPrimary) : theme.color(ColorRole::surface);
    const QColor filled = enabled ? theme.color(ColorRole::primary) : theme.disabledTextColor();
    const QColor edge = enabled ? theme.color(ColorRole::onSurfaceVariant) : theme.disabledTextColor();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 pen width, so the outline, which is stroked half to each side of
    // its path, stays within the box.
    const QRectF inner = box.adjusted(0.75, 0.75, -0.75, -0.75);
    if (on || partly) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(filled);
        painter->drawRoundedRect(box, 2.5, 2.5);
        // The stroke grows with the box, 2 pixels at side 16, and stops shrinking at 1.5 below
        // side 12.
        painter->setPen(QPen(mark, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // The partial state is tested first, so a dash is drawn even when the on flag is set as
        // well.
        if (partly) {
            painter->drawLine(QPointF(inner.left() + side * 0.25, inner.center().y()),
                              QPointF(inner.right() - side * 0.25, inner.center().y()));
        } else {
            // The points are fractions of the side, measured from the inner corner: at side 16 the
            // tick runs through (3.52, 8.32), (6.72, 11.52) and (12.48, 4.8).
            QPainterPath tick;
            tick.moveTo(inner.left() + side * 0.22, inner.top() + side * 0.52);
            tick.lineTo(inner.left() + side * 0.42, inner.top() + side * 0.72);
            tick.lineTo(inner.left() + side * 0.78, inner.top() + side * 0.30);
            painter->drawPath(tick);
        }
    } else {
        painter->setPen(QPen(edge, 1.5));
        painter->setBrush(theme.color(ColorRole::surface));
        painter->drawRoundedRect(inner, 2.0, 2.0);
    }
    painter->restore();
}

}  // namespace fernhollow::ui
