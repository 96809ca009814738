/*
 * Turns the charts' text styles into theme fonts and draws one-line labels that shorten
 * themselves. The label keeps its full text; the cut form is worked out from the current font and
 * width on demand, so painting, the tooltip and the elision test agree without a cached copy.
 */
#include "ui/visualization/chart_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

QFont ChartText::font(ChartTextStyle style) {
    switch (style) {
        case ChartTextStyle::titleMedium: return Theme::font(TextStyle::titleMedium);
        case ChartTextStyle::titleSmall: return Theme::font(TextStyle::titleSmall);
        case ChartTextStyle::bodyMedium: return Theme::font(TextStyle::bodyMedium);
        case ChartTextStyle::bodySmall: return Theme::font(TextStyle::bodySmall);
        case ChartTextStyle::labelSmall: {
            // Starting from bodySmall keeps the rest of the theme's font; just the size and the
            // weight are replaced.
            QFont f = Theme::font(TextStyle::bodySmall);
            f.setPixelSize(11);
            f.setWeight(QFont::Medium);
            return f;
        }
    }
    // Reached only by a value outside the five enumerators, since each case above returns.
    return Theme::font(TextStyle::bodyMedium);
}

QFont ChartText::font(ChartTextStyle style, int weight) {
    QFont f = font(style);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

double ChartText::measureWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

QColor ChartText::muted() { return Theme::instance().color(ColorRole::onSurfaceVariant); }

ChartLabel::ChartLabel(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
                       QWidget* parent)
    : QWidget(parent), text_(text), color_(color), alignment_(alignment) {
    setFont(font);
    // Ignored lets the layout make the label narrower or wider than its text, while the height
    // stays at that of sizeHint().
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ChartLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    // A new text at an unchanged width brings no resize event, so the tooltip has to be renewed
    // here as well.
    setToolTip(isElided() ? text_ : QString());
    update();
}

QString ChartLabel::shownText() const {
    return QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width());
}

QSize ChartLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, because a truncated width would cut the text at its own size hint: 40.2 becomes
    // 41, not 40.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize ChartLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ChartLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

void ChartLabel::resizeEvent(QResizeEvent*) { setToolTip(isElided() ? text_ : QString()); }

}  // namespace fernhollow::ui
