/*
 * Draws a document outline with a marked corner and a short label, either straight onto a painter
 * or as a ready icon. The shapes are fractions of the given box, while stroke and label size come
 * from forWidth(), which clamps them. sqlDocumentIcon() repeats the drawing for normal and
 * disabled ink at device ratios 1 and 2.
 */
#include "ui/shell/sql_document_icon.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fernhollow::ui {

SqlDocumentIconMetrics SqlDocumentIconMetrics::forWidth(double width) {
    // Width 20 gives a stroke of 1.4 and a label of 6.8; width 10 would give 0.7 and 3.4, so both
    // are raised to 1.0 and 5.5.
    return {std::clamp(0.07 * width, 1.0, 1.4), std::clamp(0.34 * width, 5.5, 8.0)};
}

void paintSqlDocumentIcon(QPainter& painter, const QRectF& box, const QColor& color, const QString& label) {
    const double sw = box.width();
    const double sh = box.height();
    const auto metrics = SqlDocumentIconMetrics::forWidth(sw);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    QPen pen(color, metrics.strokeWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.12 * sw, 0.08 * sh, 0.76 * sw, 0.84 * sh), 0.08 * sw, 0.08 * sw);
    QPainterPath corner;
    corner.moveTo(0.68 * sw, 0.08 * sh);
    corner.lineTo(0.88 * sw, 0.08 * sh);
    corner.lineTo(0.88 * sw, 0.28 * sh);
    corner.closeSubpath();
    painter.drawPath(corner);

    QFont font = painter.font();
    // Fractional pixel sizes go through points at the device's resolution.
    font.setPointSizeF(metrics.labelPixelSize * 72.0 / painter.device()->logicalDpiY());
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    painter.setFont(font);
    // A strip centred at 52% of the height: for a box of 20 by 20 it starts at 10.4 - 3.4 = 7.0. A
    // label that does not fit is still drawn whole because of TextDontClip.
    const QRectF line(0, 0.52 * sh - metrics.labelPixelSize / 2, sw, metrics.labelPixelSize);
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, label);
    painter.restore();
}

QIcon sqlDocumentIcon(double side, const QColor& color, const QColor& disabledColor, const QString& label) {
    QIcon icon;
    const int pixels = static_cast<int>(std::ceil(side));
    for (const qreal ratio : {1.0, 2.0}) {
        for (const auto& [mode, ink] : {std::pair{QIcon::Normal, color}, std::pair{QIcon::Disabled, disabledColor}}) {
            QPixmap pixmap(static_cast<int>(pixels * ratio), static_cast<int>(pixels * ratio));
            // Set before painting so that the same logical box fills the pixmap at both ratios.
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            paintSqlDocumentIcon(painter, QRectF(0, 0, side, side), ink, label);
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

}  // namespace fernhollow::ui
