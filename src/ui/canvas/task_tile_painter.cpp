/*
 * Draws a task's canvas tile in tile-local coordinates, taking what varies from the TileLook. The
 * card comes first, with its shadow, its centred column of text and the selection frame;
 * connection points, badges, the run frame and the chips then go on top in that order. The column
 * is measured in one pass and drawn in a second, so both must use the same fonts and gaps. Helpers
 * leave their pen, brush and font set on the painter, so each step sets what it needs itself.
 */
#include "ui/canvas/task_tile_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Spans x 18 to 138 and y 25 to 135. The connection points in paint (x 15 and 141, y 80) and the
// badge boxes are fixed numbers placed around this card, so they have to move with it.
constexpr QRectF kCard(18, 25, 120, 110);

QFont textFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Qt takes whole pixel sizes above zero: 7.5 becomes 8, and anything that rounds below 1
    // becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// One centred line inside the card, cut with an ellipsis; returns the y below it.
double drawLine(QPainter& painter, double y, const QString& text, const QFont& font, const QColor& color) {
    const QFontMetricsF metrics(font);
    // Six pixels stay free on each side, which leaves 108 for text; fittedTypeFont tests against
    // the same width.
    const double width = kCard.width() - 12;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(kCard.left() + 6, y, width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, shown);
    return y + metrics.height();
}

// The type name's font: 13 pixels, a little smaller when that lets the whole name fit.
QFont fittedTypeFont(const QString& text) {
    QFont font = textFont(13, QFont::Medium);
    // Each round measures the font of the round before: 13 is tested first, then 12. Size 11 is
    // taken untested, and drawLine shortens a name that is still too wide.
    for (int size = 12; size >= 11 && QFontMetricsF(font).horizontalAdvance(text) > kCard.width() - 12; --size) {
        font = textFont(size, QFont::Medium);
    }
    return font;
}

// Blurred drop shadows stand in as a few rounded rectangles of falling opacity.
void softRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur) {
    constexpr int kLayers = 8;
    painter.setPen(Qt::NoPen);
    // Each layer has an eighth of the opacity and they overlap toward the middle. With blur 4 they
    // reach out 4, 3.5 and so on down to 0.5 pixels, and a colour of opacity 0.25 builds up to
    // about 0.22 where all eight lie.
    for (int i = kLayers; i >= 1; --i) {
        const double grow = blur * i / kLayers;
        painter.setBrush(withAlpha(color, color.alphaF() / kLayers));
        painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
}

// Plots log10(1 + 1/d) for the digits 1 to 9, scaled so that digit 1 reaches the top of the axis;
// digit 9 then stands at 0.046 / 0.301, about 15 percent of the height. The insets repeat those in
// paintTypeIcon, and both must change together or the curve leaves its axes.
QPainterPath benfordCurve(const QRectF& square) {
    const double w = square.width(), h = square.height();
    const double m = 0.1 * w, y0 = h - 0.85 * m, xr = w - 0.5 * m, yt = 0.35 * m;
    QPainterPath path;
    QPointF previous;
    for (int d = 1; d <= 9; ++d) {
        const QPointF p(square.left() + m + (d - 1) / 8.0 * (xr - m),
                        square.top() + y0 - std::log10(1.0 + 1.0 / d) / std::log10(2.0) * (y0 - yt));
        if (d == 1) {
            path.moveTo(p);
        } else {
            // Both control points sit halfway across, each at the height of its nearer end, so
            // every piece leaves and arrives level. The joins are smooth and the curve does not
            // overshoot between digits.
            const double midX = (previous.x() + p.x()) / 2;
            path.cubicTo(QPointF(midX, previous.y()), QPointF(midX, p.y()), p);
        }
        previous = p;
    }
    return path;
}

}  // namespace

void TaskTilePainter::paintTypeIcon(QPainter& painter, const QRectF& square, const QString& type, const QString& icon,
                                    const QColor& color) {
    // Other types are a single piece of text in the icon font, sized to the square; this one is
    // drawn by hand below.
    if (type != QLatin1String("Benford Analysis")) {
        painter.setFont(IconFont::font(static_cast<int>(square.height())));
        painter.setPen(color);
        painter.drawText(square, Qt::AlignCenter, icon);
        return;
    }
    const double w = square.width(), h = square.height();
    const double m = 0.1 * w, y0 = square.top() + h - 0.85 * m, xr = square.left() + w - 0.5 * m;
    const double left = square.left() + m, top = square.top() + 0.35 * m;
    QColor axis = color;
    axis.setAlphaF(0.4);
    // The width follows the icon within limits: a 24-pixel square gives 1.44, a 10-pixel one is
    // raised from 0.6 to 1.
    painter.setPen(QPen(axis, std::clamp(0.06 * w, 1.0, 1.75), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(left, y0), QPointF(xr, y0));
    painter.drawLine(QPointF(left, y0), QPointF(left, top));
    const QPainterPath curve = benfordCurve(square);
    QPainterPath fill = curve;
    // The curve ends at digit 9 on the right, so the outline drops to the axis there, runs back to
    // the left end and closes up to digit 1, which bounds the area under the curve.
    fill.lineTo(xr, y0);
    fill.lineTo(left, y0);
    fill.closeSubpath();
    QColor area = color;
    area.setAlphaF(0.18);
    painter.fillPath(fill, area);
    painter.strokePath(curve, QPen(color, std::clamp(0.12 * w, 1.6, 3.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void TaskTilePainter::paintShadow(QPainter& painter, const QRectF& card, const TileLook& look) {
    QColor color;
    double blur, spread;
    QPointF offset;
    if (look.dark) {
        color = look.glowing ? withAlpha(Qt::white, 0.28) : look.hovered ? withAlpha(look.primary, 0.5) : withAlpha(Qt::white, 0.25);
        blur = look.hovered ? 16 : 2;
        spread = look.hovered ? 4 : 0;
        offset = look.hovered ? QPointF(0, 0) : QPointF(6, 6);
    } else {
        color = look.glowing ? withAlpha(Qt::white, 0.42) : look.hovered ? withAlpha(look.color, 0.45) : withAlpha(Qt::black, 0.25);
        blur = look.hovered ? 14 : 4;
        spread = look.hovered ? 3 : 2;
        offset = look.hovered ? QPointF(0, 0) : QPointF(8, 8);
    }
    // Runs last so that a glow wins over hover and rest in size, as it already did in colour. The
    // zero offset makes a halo on all sides instead of a shadow to the lower right.
    if (look.glowing) {
        blur = look.dark ? 16 : 14;
        spread = look.dark ? 4 : 3;
        offset = QPointF(0, 0);
    }
    // The widest case, 16 + 4 in the dark theme, covers x from -2 to 158.
    // TaskTileItem::boundingRect has to contain whatever this reaches, or a moving tile leaves
    // traces behind.
    softRect(painter, card.translated(offset).adjusted(-spread, -spread, spread, spread), 8, color, blur);
}

void TaskTilePainter::paintCard(QPainter& painter, const TileLook& look) {
    // The shadow is filled under the whole card and would show through a half-transparent one.
    if (!look.transparent) paintShadow(painter, kCard, look);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.transparent ? withAlpha(look.color, 0.5) : look.color);
    painter.drawRoundedRect(kCard, 8, 8);

    painter.save();
    // Cuts a column that is too tall at the card's edge. The matching restore lifts the clip
    // before the selection frame is drawn.
    painter.setClipRect(kCard);
    const QFont typeFont = fittedTypeFont(look.type);
    const QFont nameFont = textFont(10);
    const QFont detailFont = textFont(look.filterDetail ? 9 : 8, QFont::Normal, true);
    const QFont outputFont = textFont(10, QFont::Bold);
    // A configured import is a denser column: a smaller icon and type, then its kind and name.
    const bool summary = !look.importKind.isEmpty() && !look.importName.isEmpty();
    const QFont summaryTypeFont = summary ? textFont(11, QFont::Medium) : typeFont;
    const QFont summaryNameFont = summary ? textFont(9) : nameFont;
    const QFont kindFont = textFont(8, QFont::DemiBold);
    const QFont importNameFont = textFont(7.5, QFont::Bold);
    const double iconSize = summary ? 20 : 24;
    const double iconGap = summary ? 2 : 4;
    // Lay the column out once to centre it vertically.
    double height = iconSize + iconGap + QFontMetricsF(summaryTypeFont).height();
    // Each term from here on has its counterpart in the drawing below; a gap or font changed in
    // one place alone puts the column off centre.
    if (look.showName) height += QFontMetricsF(summaryNameFont).height();
    for (int i = 0; i < look.details.size(); ++i) height += (look.filterDetail ? 4 : 2) + QFontMetricsF(detailFont).height();
    if (summary) height += 1 + QFontMetricsF(kindFont).height() + QFontMetricsF(importNameFont).height();
    if (!look.outputLine.isEmpty()) height += QFontMetricsF(outputFont).height();
    // A 70-pixel column starts 20 below the card's top, at y 45. From 98 pixels on the start stays
    // at 6, and past 104 the lower end falls to the clip.
    double y = kCard.top() + std::max(6.0, (kCard.height() - height) / 2);
    paintTypeIcon(painter, QRectF(kCard.center().x() - iconSize / 2, y, iconSize, iconSize), look.type, look.icon,
                  Qt::white);
    y += iconSize + iconGap;
    y = drawLine(painter, y, look.type, summaryTypeFont, Qt::white);
    if (look.showName) y = drawLine(painter, y, look.name, summaryNameFont, Qt::white);
    for (const QString& detail : look.details) y = drawLine(painter, y + (look.filterDetail ? 4 : 2), detail, detailFont, Qt::white);
    if (summary) {
        y = drawLine(painter, y + 1, look.importKind, kindFont, Qt::white);
        y = drawLine(painter, y, look.importName, importNameFont, QColor(0xFF, 0xEB, 0x3B));
    }
    if (!look.outputLine.isEmpty()) drawLine(painter, y, look.outputLine, outputFont, QColor(0xFF, 0xEB, 0x3B));
    painter.restore();

    const QRectF frame = cardArea();
    if (look.selected) {
        softRect(painter, frame, 10, withAlpha(look.primary, 0.25), 6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(look.primary, 2.5));
        painter.drawRoundedRect(frame, 10, 10);
    }
}

void TaskTilePainter::paintConnectionPoint(QPainter& painter, QPointF centre, const QColor& color, bool hovered) {
    // A 22-pixel square with corner radius 11 is a circle, so the shadow rings the disc of radius
    // 10 evenly.
    softRect(painter, QRectF(centre.x() - 11, centre.y() - 11, 22, 22), 11, withAlpha(Qt::black, hovered ? 0.4 : 0.2), 4);
    painter.setBrush(withAlpha(color, hovered ? 0.9 : 0.7));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(centre, 10, 10);
    painter.setFont(IconFont::font(12));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), Qt::AlignCenter, QStringLiteral("arrow_forward"));
}

// The anchor is the chip's top left corner, or its top right one with alignRight, and longer text
// grows away from it. Text 30 pixels wide makes a chip of 40, which from a right anchor at x 142
// covers 102 to 142.
void TaskTilePainter::paintChip(QPainter& painter, const QString& text, QPointF anchor, bool alignRight) {
    const QFont font = textFont(8, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
    const QRectF rect(alignRight ? anchor.x() - size.width() : anchor.x(), anchor.y(), size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 0.72));
    painter.drawRoundedRect(rect, 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void TaskTilePainter::paintAttentionBadge(QPainter& painter) {
    // Straddles the card's top edge at y 25; the corner radius of 10 turns the 20-pixel box into a
    // disc.
    const QRectF box(116, 20, 20, 20);
    softRect(painter, box.translated(0, 1), 10, withAlpha(Qt::black, 0.3), 1);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 10, 10);
    painter.setFont(IconFont::font(16));
    painter.setPen(QColor(0xFF, 0x98, 0x00));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("construction"));
}

// Below the attention badge's place, so both can show at once.
void TaskTilePainter::paintConversionWarningBadge(QPainter& painter) {
    // The attention badge ends at y 40, so this leaves a gap of 4 pixels.
    const QRectF box(116, 44, 20, 20);
    softRect(painter, box.translated(0, 1), 10, withAlpha(Qt::black, 0.3), 1);
    painter.setBrush(QColor(0xFF, 0xC1, 0x07));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 10, 10);
    painter.setFont(IconFont::font(14));
    painter.setPen(QColor(0x3E, 0x27, 0x23));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("warning"));
}

void TaskTilePainter::paintRunFrame(QPainter& painter, const QRectF& rect, TaskStatus status, double phase) {
    QPainterPath outline;
    outline.addRoundedRect(rect, 8, 8);
    painter.setBrush(Qt::NoBrush);
    switch (status) {
        case TaskStatus::completed:
            painter.strokePath(outline, QPen(QColor(0x4C, 0xAF, 0x50), 3));
            return;
        case TaskStatus::failed: {
            // For a phase from 0 to 1 the opacity runs from 0.35 to 1, so the frame pulses without
            // vanishing; 0.5 gives 0.675. The thinner dark line fades along with it.
            const double a = 0.35 + 0.65 * phase;
            painter.strokePath(outline, QPen(withAlpha(QColor(0xF4, 0x43, 0x36), a), 3.5));
            painter.strokePath(outline, QPen(withAlpha(QColor(0xB7, 0x1C, 0x1C), 0.7 * a), 1.35));
            return;
        }
        case TaskStatus::inProgress: {
            const double length = outline.length();
            auto piece = [&](double start, double fraction, const QPen& pen) {
                // Measured along the outline from `start`, wrapping past its end.
                QPainterPath part;
                // A full piece is 30 percent of the outline: on one of 400 pixels, fraction 1.0 is
                // 120 long and 0.6 is 72.
                const double end = start + fraction * 0.3 * length;
                bool first = true;
                for (double d = start; d <= end; d += 2) {
                    // pointAtPercent takes 0 to 1 only, so a distance past the end is brought
                    // round to the start: 430 on a 400-pixel outline becomes 30.
                    const QPointF p = outline.pointAtPercent(std::fmod(d, length) / length);
                    // Without the moveTo the piece would begin with a line from the origin.
                    if (first) part.moveTo(p), first = false;
                    else part.lineTo(p);
                }
                painter.strokePath(part, pen);
            };
            // Two runners half an outline apart: phase 0.75 on 400 pixels starts them at 300 and
            // 100.
            for (double start : {phase * length, std::fmod(phase * length + length / 2, length)}) {
                // The three pieces share a start and shrink, so drawing order matters: a thin
                // white line lies over the first 9 percent of the outline, blue shows up to 18 and
                // green up to 30.
                piece(start, 1.0, QPen(QColor(0x4C, 0xAF, 0x50), 3, Qt::SolidLine, Qt::RoundCap));
                piece(start, 0.6, QPen(QColor(0x21, 0x96, 0xF3), 3, Qt::SolidLine, Qt::RoundCap));
                piece(start, 0.3, QPen(QColor(255, 255, 255, 204), 1.5, Qt::SolidLine, Qt::RoundCap));
            }
            return;
        }
        case TaskStatus::notProcessed:
            return;
    }
}

void TaskTilePainter::paint(QPainter& painter, const TileLook& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintCard(painter, look);
    if (look.showOutputPoint) paintConnectionPoint(painter, QPointF(141, 80), look.color, false);
    // A glowing tile also shows its input point in the stronger hovered form.
    if (look.showInputPoint) paintConnectionPoint(painter, QPointF(15, 80), look.color, look.glowing);
    if (look.needsAttention) paintAttentionBadge(painter);
    if (look.conversionWarning) paintConversionWarningBadge(painter);
    if (look.runStatus != TaskStatus::notProcessed) paintRunFrame(painter, cardArea(), look.runStatus, look.runPhase);
    // These three share the right corner, so only the first that applies is shown: a disabled tile
    // hides that its run is stale. The live view chip grows from the left and is decided
    // separately.
    if (look.userDisabled) paintChip(painter, QStringLiteral("Disabled"), QPointF(156 - 14, 12), true);
    else if (look.staleRun) paintChip(painter, QStringLiteral("Stale"), QPointF(156 - 14, 12), true);
    else if (look.outputNotKept) paintChip(painter, QStringLiteral("Not kept"), QPointF(156 - 14, 12), true);
    if (look.liveFollowed) paintChip(painter, QStringLiteral("Data Live View"), QPointF(14, 12), false);
}

}  // namespace fernhollow::ui
