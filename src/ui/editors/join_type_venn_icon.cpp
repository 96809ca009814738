/*
 * Draws a join type as a small two-circle diagram with QPainter. The constructor fixes the widget
 * at sizeHint(), and paintEvent works out its geometry from the same size_, so the picture scales
 * with that one number. Changing the style only schedules a repaint, because the style decides
 * which fills are drawn and not where the circles lie.
 */
#include "ui/editors/join_type_venn_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace fernhollow::ui {

namespace {

const QColor kBlueFill("#42A5F5");
const QColor kGreenFill("#66BB6A");
const QColor kBlueLine("#1E88E5");
const QColor kGreenLine("#43A047");

// Vertical bars 2.5 wide, blue and green in turn, clipped to the region.
void paintStriped(QPainter& painter, const QPainterPath& region) {
    const QRectF box = region.boundingRect();
    if (box.width() <= 0 || box.height() <= 0) return;
    painter.save();
    painter.setClipPath(region);
    constexpr double bar = 2.5;
    bool blue = true;
    // Starts one bar before the box and runs past its right edge; the clip path trims the excess,
    // so the overlap's curved border has no gaps.
    for (double x = box.left() - bar; x < box.right() + bar; x += bar, blue = !blue) {
        painter.fillRect(QRectF(x, box.top() - 1, bar, box.height() + 2), blue ? kBlueFill : kGreenFill);
    }
    painter.restore();
}

}  // namespace

JoinTypeVennIcon::JoinTypeVennIcon(JoinVennStyle style, int size, QWidget* parent)
    : QWidget(parent), style_(style), size_(size) {
    setFixedSize(sizeHint());
}

void JoinTypeVennIcon::setStyle(JoinVennStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

QSize JoinTypeVennIcon::sizeHint() const { return QSize(size_, qRound(size_ * 0.72)); }

void JoinTypeVennIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size_, h = size_ * 0.72;
    // For size 100, h is 72 and the radius 30.24; the centres lie at x 36 and 64, closer than two
    // radii, so the circles overlap.
    const double radius = 0.42 * h;
    QPainterPath leftCircle, rightCircle;
    leftCircle.addEllipse(QPointF(0.36 * w, 0.52 * h), radius, radius);
    rightCircle.addEllipse(QPointF(0.64 * w, 0.52 * h), radius, radius);
    if (style_ == JoinVennStyle::left || style_ == JoinVennStyle::full) {
        painter.fillPath(leftCircle.subtracted(rightCircle), kBlueFill);
    }
    if (style_ == JoinVennStyle::right || style_ == JoinVennStyle::full) {
        painter.fillPath(rightCircle.subtracted(leftCircle), kGreenFill);
    }
    paintStriped(painter, leftCircle.intersected(rightCircle));
    // The outlines come after the fills, which would otherwise cover the inner half of each line.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBlueLine, 1.8));
    painter.drawPath(leftCircle);
    painter.setPen(QPen(kGreenLine, 1.8));
    painter.drawPath(rightCircle);
}

}  // namespace fernhollow::ui
