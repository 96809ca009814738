/*
 * Stateless helpers for chart drawing: a round axis step, a pen with pixel-based dashes, and the
 * fitting of text over two lines. Both text functions rest on the same search for a blank, one
 * taking the position of the break and the other the resulting width, so they agree on where a
 * text breaks.
 */
#include "ui/visualization/drawing/chart_geometry.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

namespace fernhollow::ui::chart {

double niceInterval(double range, double count) {
    // The negated test also catches NaN, so a zero, negative or undefined range gets step 1 and
    // never reaches the logarithm.
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double rough = range / std::max(1.0, count);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    // For a range of 2200 and a count of 4 the rough step is 550, the power 100 and the fraction
    // 5.5, which rounds up to 10 and gives 1000.
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

QPen strokePen(const QColor& color, double width, const std::vector<double>& dashes) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!dashes.empty() && width > 0) {
        // Qt measures dashes in pen widths; round caps would swallow the gaps, so dashes are flat.
        QList<qreal> pattern;
        for (double length : dashes) pattern.append(length / width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(pattern);
    }
    return pen;
}

namespace {

// The blank whose break gives the narrowest wider line, or -1 when the text has none.
qsizetype evenBreak(const QString& text, const QFontMetricsF& metrics, double* wider) {
    qsizetype best = -1;
    double bestWidth = metrics.horizontalAdvance(text);
    for (qsizetype blank = text.indexOf(QLatin1Char(' ')); blank > 0; blank = text.indexOf(QLatin1Char(' '), blank + 1)) {
        const double width =
            std::max(metrics.horizontalAdvance(text.left(blank)), metrics.horizontalAdvance(text.mid(blank + 1)));
        // The search starts from the unbroken width, so a break must make the wider line strictly
        // narrower; among equal breaks the first one stays.
        if (width < bestWidth) {
            bestWidth = width;
            best = blank;
        }
    }
    if (wider) *wider = bestWidth;
    return best;
}

}  // namespace

QString inTwoLines(const QString& text, const QFont& font, double room) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= room) return text;
    const qsizetype blank = evenBreak(text, metrics, nullptr);
    if (blank < 0) return metrics.elidedText(text, Qt::ElideRight, room);
    return metrics.elidedText(text.left(blank), Qt::ElideRight, room) + QLatin1Char('\n') +
           metrics.elidedText(text.mid(blank + 1), Qt::ElideRight, room);
}

double twoLineWidth(const QString& text, const QFont& font) {
    double wider = 0;
    evenBreak(text, QFontMetricsF(font), &wider);
    return wider;
}

}  // namespace fernhollow::ui::chart
