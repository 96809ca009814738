/*
 * Draws the two Benford charts with QPainter and stacks them, with titles and legends, in one
 * block. A chart takes its scale from its own copy of the rows when it is built; painting then
 * derives positions from that scale and the widget's current size, so a resize needs only a
 * repaint. With two or more digits outside the export layout, the block gives both charts a fixed
 * width inside scroll areas, and follow() keeps their offsets equal.
 */
#include "ui/viewer/benford_charts.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// The plot runs from kLeft to kRightGap short of the widget's right edge. The strip left of kLeft
// holds the percent labels, so a longer label or a larger font needs a larger kLeft.
constexpr double kLeft = 44;
constexpr double kRightGap = 12;
constexpr double kTop = 8;
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xE5, 0x39, 0x35);


// Chart text sizes are logical pixels, like the chart's geometry.
QFont chartFont(int pixels, int weight = QFont::Normal) {
    QFont font = Theme::font(TextStyle::bodySmall);
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The box is one pixel wider than the text on both sides, so that rounding does not clip it. With
// right 38 and text 20 wide it spans 17 to 39.
void drawRightAligned(QPainter& painter, double right, double centreY, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double w = metrics.horizontalAdvance(text);
    painter.drawText(QRectF(right - w - 1, centreY - metrics.height() / 2, w + 2, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
}

// A legend item: a 14 x 14 rounded square, or a 22 x 3 bar for a line, then its label.
QWidget* legendItem(const QColor& color, bool line, const QString& text, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* swatch = new QLabel(item);
    swatch->setObjectName(QStringLiteral("legendSwatch"));
    QPixmap pixmap(line ? QSize(22, 14) : QSize(14, 14));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The bar sits in the middle of the 14 high pixmap: 5.5 above, 3 of bar, 5.5 below. It
    // therefore lines up with the square swatches and the label.
    if (line) painter.drawRect(QRectF(0, 5.5, 22, 3));
    else painter.drawRoundedRect(QRectF(0, 0, 14, 14), 2, 2);
    // The painter has to let go of the pixmap before the label takes its copy.
    painter.end();
    swatch->setPixmap(pixmap);
    layout->addWidget(swatch);
    auto* label = new QLabel(text, item);
    label->setFont(Theme::font(TextStyle::bodySmall));
    layout->addWidget(label);
    return item;
}

QWidget* legend(std::initializer_list<QWidget*> items, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(20);
    for (QWidget* item : items) {
        // The items were created under the caller's parent; from here the row owns them and they
        // are deleted with it.
        item->setParent(row);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return row;
}

QLabel* chartTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    QFont font = Theme::font(TextStyle::titleSmall);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    return title;
}

}  // namespace

// The scale is computed from the member rows_, not from the parameter, which has been moved from
// by then. This relies on rows_ being declared before scale_ in the class.
BenfordChart::BenfordChart(Kind kind, std::vector<BenfordResultRow> rows, int digits, QWidget* parent)
    : QWidget(parent), kind_(kind), rows_(std::move(rows)), digits_(digits),
      scale_(kind == Kind::actualVersusExpected ? BenfordChartScale::actualVersusExpected(rows_, digits)
                                                 : BenfordChartScale::deviation(rows_, digits)) {
    setObjectName(kind == Kind::actualVersusExpected ? QStringLiteral("benfordActualChart")
                                                     : QStringLiteral("benfordDeviationChart"));
    // The height is fixed by the scale while the width is left to the layout or the scroller. Both
    // paint methods measure their base line up from height().
    setFixedHeight(scale_.height);
    setMinimumWidth(200);
}

// The plot width is split into equal slots, one per row. At width 506 with nine rows a slot is 450
// / 9 = 50, so index 0 is centred on 69 and index 8 on 469. It divides by the row count, so the
// paint methods return on empty rows before calling it.
double BenfordChart::slotCentre(size_t index) const {
    const double slot = (width() - kRightGap - kLeft) / static_cast<double>(rows_.size());
    return kLeft + static_cast<double>(index) * slot + slot / 2;
}

void BenfordChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind_ == Kind::actualVersusExpected) paintActual(painter);
    else paintDeviation(painter);
}

void BenfordChart::paintDigitLabels(QPainter& painter, double baseline) const {
    QColor ink(Qt::black);
    ink.setAlphaF(0.87);
    painter.setPen(ink);
    painter.setFont(chartFont(digits_ == 1 ? 12 : 9));
    const QFontMetricsF metrics(painter.font());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int digit = rows_[i].digit;
        // The first and last values are labelled whatever the step; those between only when they
        // are multiples of it. With a step of 5 the values 10 to 99 show 10, 15, 20 and so on up
        // to 95, then 99.
        if (i != 0 && i + 1 != rows_.size() && digit % scale_.labelStep != 0) continue;
        const QString text = QString::number(digit);
        const double w = metrics.horizontalAdvance(text) + 2;
        painter.drawText(QRectF(slotCentre(i) - w / 2, baseline + 6, w, metrics.height()), Qt::AlignHCenter, text);
    }
    painter.setPen(kGrey);
    painter.setFont(chartFont(12, QFont::Medium));
    const double right = width() - kRightGap;
    // The title is centred on the plot rather than on the widget, whose left strip would pull it
    // off centre.
    painter.drawText(QRectF(kLeft, height() - 14, right - kLeft, 14 + 4), Qt::AlignHCenter | Qt::AlignTop,
                     digits_ == 1 ? QStringLiteral("Leading digit") : QStringLiteral("Leading digits"));
}

// Percentages map linearly from base (zero) up to kTop (axisMax). At height 248, base is 220 and
// plot 212, so 10 on an axis of 40 lies 53 above base, at y 167. The 28 pixels below base are for
// the digit labels and the axis title.
void BenfordChart::paintActual(QPainter& painter) const {
    const double right = width() - kRightGap;
    const double base = height() - 28;
    const double plot = base - kTop;
    const double m = scale_.axisMax;
    painter.setFont(chartFont(11));
    // The 0.001 keeps the top grid line when repeated addition overshoots, as three steps of 0.1
    // sum to slightly more than 0.3. The step must be above zero or the loop would not end.
    for (double v = 0; v <= m + 0.001; v += scale_.gridStep) {
        const double y = base - (v / m) * plot;
        painter.setPen(QPen(kGrey, 0.5));
        painter.drawLine(QPointF(kLeft, y), QPointF(right, y));
        drawRightAligned(painter, kLeft - 6, y, qs(BenfordChartScale::percentLabel(v)));
    }
    painter.setPen(QPen(kGrey, 0.5));
    painter.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, base));
    painter.drawLine(QPointF(kLeft, base), QPointF(right, base));
    // An empty result still shows its grid and axes. The code below needs at least one row, both
    // for the slot width and for expected.front().
    if (rows_.empty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    QPolygonF expected;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // A value beyond the axis is cut at the top of the plot instead of running over the title:
        // 50 on an axis of 40 gives 1.25, clamped to 1. Bars of half a pixel or less are left out.
        const double bar = std::clamp(rows_[i].actualPercent / m, 0.0, 1.0) * plot;
        if (bar > 0.5) painter.drawRect(QRectF(slotCentre(i) - scale_.barWidth / 2, base - bar, scale_.barWidth, bar));
        expected << QPointF(slotCentre(i), base - std::clamp(rows_[i].expectedPercent / m, 0.0, 1.0) * plot);
    }
    painter.setBrush(kOrange);
    // A line needs two points, so a single row gets one slightly larger dot instead. The pen is
    // switched off again after the line so that the dots are plain filled circles.
    if (expected.size() >= 2) {
        QPen line(kOrange, 2.5);
        line.setJoinStyle(Qt::RoundJoin);
        painter.setPen(line);
        painter.drawPolyline(expected);
        painter.setPen(Qt::NoPen);
        for (const QPointF& point : expected) painter.drawEllipse(point, 2.5, 2.5);
    } else {
        painter.drawEllipse(expected.front(), 3, 3);
    }
    // This comes last because it changes the painter's pen and font.
    paintDigitLabels(painter, base);
}

void BenfordChart::paintDeviation(QPainter& painter) const {
    const double right = width() - kRightGap;
    // One zero line that both kinds of bar start from: above expected rises over it, below hangs
    // under it (two lines a few pixels apart read as a bar hanging from nothing under "+0%").
    const double half = (height() - 28 - 8) / 2.0;
    // The zero line lies half a plot below kTop. At height 236, half is 100 and the line is at
    // 108; on an axis of 5 a deviation of 2 is 40 pixels, so its grid lines are at 68 and 148.
    const double upper = half + kTop;
    const double lower = upper;
    const double m = scale_.axisMax;
    painter.setFont(chartFont(10));
    for (double v = 0; v <= m + 0.001; v += scale_.gridStep) {
        painter.setPen(QPen(kGrey, 0.35));
        const QString label = qs(BenfordChartScale::percentLabel(v));
        // Zero gets one label without a sign. Its line is drawn after the loop, with a heavier pen
        // and over the grid.
        if (v == 0) {
            drawRightAligned(painter, kLeft - 4, upper, label);
            continue;
        }
        const double up = upper - (v / m) * half;
        const double down = lower + (v / m) * half;
        painter.drawLine(QPointF(kLeft, up), QPointF(right, up));
        painter.drawLine(QPointF(kLeft, down), QPointF(right, down));
        // Both labels come from the same positive value, so the sign is added here.
        drawRightAligned(painter, kLeft - 4, up, QStringLiteral("+") + label);
        drawRightAligned(painter, kLeft - 4, down, QStringLiteral("-") + label);
    }
    painter.setPen(QPen(kGrey, 0.35));
    painter.setPen(QPen(kGrey, 0.8));
    painter.drawLine(QPointF(kLeft, upper), QPointF(right, upper));
    painter.setPen(QPen(kGrey, 0.35));
    painter.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, height() - 28));
    if (rows_.empty()) return;
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const double difference = rows_[i].differencePercent;
        const double bar = std::clamp(std::fabs(difference) / m, 0.0, 1.0) * half;
        // A bar too short to see is skipped, and its digit label is still drawn below.
        if (difference == 0 || bar <= 0.5) continue;
        const double x = slotCentre(i) - scale_.barWidth / 2;
        painter.setBrush(difference < 0 ? kBlue : kRed);
        // Rectangles grow downwards, so a positive bar starts at its top edge and a negative one
        // at the zero line. With half 100 and an axis of 5, a difference of -3 hangs 60 pixels
        // below the line, in blue.
        painter.drawRect(difference > 0 ? QRectF(x, upper - bar, scale_.barWidth, bar)
                                        : QRectF(x, lower, scale_.barWidth, bar));
    }
    paintDigitLabels(painter, height() - 28);
}

BenfordChartsBlock::BenfordChartsBlock(const std::vector<BenfordResultRow>& rows, int digits, bool exportLayout,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("benfordCharts"));
    // The export layout has no scroll bars to move, so there the charts are laid out at the full
    // width of the block.
    const bool scrolling = digits >= 2 && !exportLayout;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Builds one chart and appends it to the layout, so the order of the calls is the order on
    // screen. The lambda refers to the constructor's arguments and must not outlive it.
    const auto addChart = [&](int index, BenfordChart::Kind kind) {
        charts_[index] = new BenfordChart(kind, rows, digits, this);
        if (!scrolling) {
            layout->addWidget(charts_[index]);
            return;
        }
        charts_[index]->setFixedWidth(BenfordChartScale::scrolledWidth(rows.size()));
        auto* scroller = new QScrollArea(this);
        scroller->setObjectName(index == 0 ? QStringLiteral("benfordActualScroller")
                                           : QStringLiteral("benfordDeviationScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setWidget(charts_[index]);
        // The chart's fixed height is already in force from its constructor. The extra 18 pixels
        // make room for the horizontal bar, which is always shown; without them it would cover the
        // axis title, as vertical scrolling is off.
        scroller->setFixedHeight(charts_[index]->height() + 18);
        scrollers_[index] = scroller;
        // Both bars report here with their own index, so dragging either one moves the other.
        connect(scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, index] { follow(index); });
        layout->addWidget(scroller);
    };
    layout->addWidget(chartTitle(QStringLiteral("Actual vs expected (%)"), this));
    layout->addWidget(legend({legendItem(kBlue, false, QStringLiteral("Actual %"), this),
                              legendItem(kOrange, true, QStringLiteral("Expected %"), this)},
                             this));
    if (scrolling) {
        auto* note = new QLabel(QStringLiteral("Scroll horizontally to view all %1 leading values (charts stay aligned).")
                                    .arg(rows.size()),
                                this);
        note->setObjectName(QStringLiteral("benfordScrollNote"));
        note->setFont(Theme::font(TextStyle::bodySmall));
        note->setStyleSheet(QStringLiteral("color: #757575;"));
        layout->addWidget(note);
    }
    addChart(0, BenfordChart::Kind::actualVersusExpected);
    layout->addSpacing(12);
    layout->addWidget(chartTitle(QStringLiteral("Deviation from expected (%)"), this));
    layout->addWidget(legend({legendItem(kBlue, false, QStringLiteral("Below expected"), this),
                              legendItem(kRed, false, QStringLiteral("Above expected"), this)},
                             this));
    addChart(1, BenfordChart::Kind::deviation);
}

// The other scroller jumps to the moved one's offset, clamped to its own range.
void BenfordChartsBlock::follow(int moved) {
    QScrollArea* other = scrollers_[1 - moved];
    // setValue() below emits valueChanged at once, which calls this method again for the other
    // bar; syncing_ ends that echo. The null check covers the time before the second scroller
    // exists, and the block without scrollers.
    if (syncing_ || !other || !scrollers_[moved]->isVisible() || !other->isVisible()) return;
    QScrollBar* target = other->horizontalScrollBar();
    // If this bar stands at 900 and the other can reach only 850, the other stops at 850.
    const int wanted = std::clamp(scrollers_[moved]->horizontalScrollBar()->value(), 0, target->maximum());
    if (std::abs(target->value() - wanted) < 1) return;
    syncing_ = true;
    target->setValue(wanted);
    syncing_ = false;
}

}  // namespace fernhollow::ui
