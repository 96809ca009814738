/*
 * Draws horizontal bars, one per result row, over a value axis that stays put while the rows
 * scroll. rowLayout and axisTicks compute the geometry and the two inner widgets only paint it;
 * both rest on barArea, which keeps the marks in line with the bars. Pointer events go out through
 * the callback, while the highlighted row changes only through setTouched. On a resize the content
 * must get its size before the axis is repainted, because barArea reads the content's width.
 */
#include "ui/visualization/bar_list_view.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "ui/shell/theme.h"
#include "ui/visualization/category_chart_model.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/chart_value_format.h"

namespace fernhollow::ui {
namespace {

constexpr double kMinRowHeight = 28;
constexpr double kGap = 8;
constexpr double kValueColumn = 64;  // the value column's least width
constexpr double kCorner = 4;
constexpr int kAxisHeight = 24;  // the value axis under the list

QFont labelFont() { return ChartText::font(ChartTextStyle::labelSmall); }

}  // namespace

class BarListView::Content : public QWidget {
public:
    explicit Content(BarListView& list) : QWidget(&list), list_(list) {
        setMouseTracking(true);
        setObjectName(QStringLiteral("barListContent"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = labelFont();
        painter.setFont(font);
        const Theme& theme = Theme::instance();
        // The theme has no surface-container colours; the surface itself would hide the track, so
        // it takes the outline variant, the nearest container tone.
        QColor track = theme.color(ColorRole::outlineVariant);
        track.setAlphaF(0.35f);
        const QColor text = theme.color(ColorRole::onSurface);
        const double row = list_.rowHeight();
        // Only rows that meet the exposed strip are painted: with rows 28 high, a strip from 60 to
        // 100 covers rows 2 and 3. Without rows, last is -1 and the loop does not run.
        const int first = std::max(0, static_cast<int>(event->rect().top() / row));
        const int last = std::min(static_cast<int>(list_.rows_.size()) - 1, static_cast<int>(event->rect().bottom() / row));
        for (int i = first; i <= last; ++i) {
            const RowLayout layout = list_.rowLayout(i);
            painter.setPen(text);
            painter.drawText(layout.label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, layout.labelText);
            painter.setPen(Qt::NoPen);
            painter.setBrush(track);
            painter.drawRoundedRect(layout.track, kCorner, kCorner);
            if (layout.bar.width() > 0) {
                painter.setBrush(ChartPalette::color(static_cast<size_t>(i)));
                // A bar 3 wide gets a radius of 1.5, as half its width is the most its corners can
                // take.
                const double radius = std::min(kCorner, layout.bar.width() / 2);
                painter.drawRoundedRect(layout.bar, radius, radius);
            }
            if (!layout.valueText.isEmpty()) {
                painter.setPen(text);
                painter.drawText(layout.value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.valueText);
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override { touch(rowAt(event->position().y())); }
    void mousePressEvent(QMouseEvent* event) override { touch(rowAt(event->position().y())); }
    void leaveEvent(QEvent*) override { touch(std::nullopt); }

private:
    std::optional<int> rowAt(double y) const {
        // The cast cuts towards zero, so a y of -5 would land on row 0; the test for y below 0
        // catches that. A y under the last row gives no row either.
        const int index = static_cast<int>(y / list_.rowHeight());
        if (y < 0 || index >= static_cast<int>(list_.rows_.size())) return std::nullopt;
        return index;
    }
    // Reports a change of row but does not store it. Until the owner answers with setTouched,
    // touched_ keeps its old value and further moves over the same row are reported again.
    void touch(std::optional<int> index) {
        if (index == list_.touched_) return;
        if (list_.onTouch_) list_.onTouch_(index);
    }

    BarListView& list_;
};

// A child of the list itself rather than of its content, so scrolling does not move it. It stands
// in the bottom margin that the constructor takes from the viewport.
class BarListView::Axis : public QWidget {
public:
    explicit Axis(BarListView& list) : QWidget(&list), list_(list) { setObjectName(QStringLiteral("barValueAxis")); }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ticks = list_.axisTicks();
        if (ticks.empty()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::instance();
        const QFont font = labelFont();
        painter.setFont(font);
        // The content lies in the viewport, which may start right of this strip's left edge.
        const double shift = list_.viewport()->geometry().left() - geometry().left();
        painter.setPen(QPen(theme.color(ColorRole::outline), 1));
        painter.drawLine(QPointF(shift + ticks.front().x, 1.5), QPointF(shift + ticks.back().x, 1.5));
        const QFontMetricsF metrics(font);
        for (const AxisTick& tick : ticks) {
            const double x = shift + tick.x;
            painter.setPen(QPen(theme.color(ColorRole::outline), 1));
            painter.drawLine(QPointF(x, 1.5), QPointF(x, 5.5));
            const double wide = metrics.horizontalAdvance(tick.text) + 2;
            // Keeps the end labels inside the strip: in a strip 400 wide, a label 42 wide centred
            // on 395 starts at 358 instead of 374. The inner max keeps the upper bound from
            // falling below 0, which std::clamp does not allow.
            const double left = std::clamp(x - wide / 2, 0.0, std::max(0.0, width() - wide));
            painter.setPen(theme.color(ColorRole::onSurface));
            painter.drawText(QRectF(left, 6, wide, height() - 6), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             tick.text);
        }
    }

private:
    BarListView& list_;
};

// format_ is made from the member rows_, not from the parameter, which has been moved from by
// then. This relies on rows_ being declared before format_.
BarListView::BarListView(std::vector<ChartResultRow> rows, bool showValue, std::optional<int> touched,
                         std::function<void(std::optional<int>)> onTouch, QWidget* parent)
    : QScrollArea(parent), rows_(std::move(rows)), showValue_(showValue), touched_(touched),
      onTouch_(std::move(onTouch)), valueWidth_(kValueColumn), format_(CategoryChartModel::valueFormatFor(rows_)) {
    setObjectName(QStringLiteral("barList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized by hand in fitContent, so the scroll area must not resize it.
    setWidgetResizable(false);
    setWidget(new Content(*this));
    viewport()->setAutoFillBackground(false);
    widget()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    double largest = 0;
    for (const ChartResultRow& row : rows_) largest = std::max(largest, std::fabs(row.value));
    // With no rows, or only zeros, the scale is 1: rowLayout divides by it and axisTicks takes a
    // logarithm of it.
    scale_ = largest == 0 ? 1 : largest;
    // Rows that are all zero do not count as negative, so their axis counts upwards. With mixed
    // signs the axis shows positive amounts, since bar lengths use the absolute value.
    allNegative_ = !rows_.empty() && std::all_of(rows_.begin(), rows_.end(), [](const ChartResultRow& row) { return row.value <= 0; }) &&
                   largest > 0;
    if (!rows_.empty()) {
        setViewportMargins(0, 0, 0, kAxisHeight);
        axis_ = new Axis(*this);
    }
    if (showValue_) {
        // The value column is 64 wide, or as wide as the widest value so no value is cut.
        const QFont font = labelFont();
        for (const ChartResultRow& row : rows_) {
            valueWidth_ = std::max(valueWidth_, std::ceil(ChartText::measureWidth(format_.format(row.value), font)) + 2);
        }
    }
}

// Does not call onTouch_, so an owner may call this from the callback without starting a loop.
void BarListView::setTouched(std::optional<int> touched) {
    touched_ = touched;
    widget()->update();
}

// The rows share the viewport's height until that would make them lower than 28. In a viewport 400
// high, 10 rows get 40 each; 20 rows would get 20, so they take 28 and the content grows to 560.
double BarListView::rowHeight() const {
    const double available = viewport()->height();
    return std::max(available / static_cast<double>(std::max<size_t>(1, rows_.size())), kMinRowHeight);
}

// One width for the whole list, so that the bars of all rows start at the same x. At a content
// width of 400 the upper bound is 140, and longer names are cut in rowLayout.
double BarListView::labelColumnWidth() const {
    const QFont font = labelFont();
    double width = 48;
    for (const ChartResultRow& row : rows_) {
        width = std::max(width, ChartText::measureWidth(QString::fromStdString(row.category), font) + 8);
    }
    // In a view narrower than about 137 the two bounds cross; the upper one wins so the bars keep room.
    const double upper = 0.35 * widget()->width();
    return std::max(0.0, std::min(std::max(width, 48.0), upper));
}

// With a content width of 400, labels of 100 and values of 64, the bars start at 108 and are 400 -
// 108 - 72 = 220 wide.
std::pair<double, double> BarListView::barArea() const {
    const double valueRoom = showValue_ ? kGap + valueWidth_ : 0;
    const double barLeft = labelColumnWidth() + kGap;
    return {barLeft, std::max(0.0, widget()->width() - barLeft - valueRoom)};
}

std::vector<BarListView::AxisTick> BarListView::axisTicks() const {
    std::vector<AxisTick> ticks;
    if (rows_.empty()) return ticks;
    const auto [left, width] = barArea();
    // Marks at a round step (1, 2, 2.5 or 5 times a power of ten) from 0 up to the largest amount,
    // as many as their amounts have room for.
    const QFont font = labelFont();
    // Measured with the minus sign when the axis counts down, as the sign makes the text wider.
    const double widest = ChartText::measureWidth(format_.format(allNegative_ ? -scale_ : scale_), font) + 16;
    // The number of steps aimed at, at most 4. A width of 220 with marks needing 60 gives 3, since
    // 220 / 4 is only 55.
    int wanted = 4;
    while (wanted > 1 && width / wanted < widest) --wanted;
    // The smallest round step not below this is taken. For a scale of 870 and 4 steps it is 217.5,
    // so 100 and 200 are too small and 250 is chosen, with marks at 0, 250, 500 and 750.
    const double raw = scale_ / wanted;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Holds when even 5 is too small: a raw step of 700 gives 1000. The factors near 1 here and
    // below absorb rounding, so an exact fit is not missed.
    double step = 10 * magnitude;
    for (const double round : {1.0, 2.0, 2.5, 5.0}) {
        if (round * magnitude >= raw * (1 - 1e-9)) {
            step = round * magnitude;
            break;
        }
    }
    for (int k = 0; k * step <= scale_ * (1 + 1e-9); ++k) {
        const double amount = k * step;
        // The first mark is left unnegated so that 0 does not turn into negative zero.
        ticks.push_back({left + width * std::min(1.0, amount / scale_), format_.format(allNegative_ && k > 0 ? -amount : amount)});
    }
    return ticks;
}

BarListView::RowLayout BarListView::rowLayout(int index) const {
    RowLayout layout;
    if (index < 0 || index >= static_cast<int>(rows_.size())) return layout;
    const ChartResultRow& row = rows_[static_cast<size_t>(index)];
    const double height = rowHeight();
    const double top = index * height;
    const double labelWidth = labelColumnWidth();
    const auto [barLeft, barWidth] = barArea();
    // A row 28 high has a bar 19.6 thick, or 23.6 when touched. The height is at least 28, so the
    // clamp's bounds never cross.
    const double thickness = std::clamp(0.7 * height, 8.0, height);
    const double drawn = touched_ == index ? std::min(thickness + 4, height) : thickness;
    const QFont font = labelFont();
    layout.label = QRectF(0, top, labelWidth, height);
    layout.labelText = QFontMetricsF(font).elidedText(QString::fromStdString(row.category), Qt::ElideRight, labelWidth);
    layout.track = QRectF(barLeft, top + (height - drawn) / 2, barWidth, drawn);
    // The sign is dropped: -50 on a scale of 200 fills a quarter of the track from the left, just
    // as 50 does.
    const double fraction = std::clamp(std::fabs(row.value) / scale_, 0.0, 1.0);
    layout.bar = QRectF(barLeft, layout.track.top(), barWidth * fraction, drawn);
    if (showValue_) {
        layout.value = QRectF(barLeft + barWidth + kGap, top, valueWidth_, height);
        layout.valueText = format_.format(row.value);
    }
    return layout;
}

void BarListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
    if (axis_) {
        const QRect port = viewport()->geometry();
        // QRect's bottom() is the last pixel row inside the rectangle, so the strip starts one
        // below it.
        axis_->setGeometry(0, port.bottom() + 1, width(), kAxisHeight);
        axis_->update();
    }
}

void BarListView::fitContent() {
    const double height = rowHeight() * static_cast<double>(rows_.size());
    // The half pixel of slack absorbs rounding when the rows just fill the viewport.
    const bool scrolls = height > viewport()->height() + 0.5;
    // A scroll bar that is needed but not yet visible has not narrowed the viewport, so its width
    // is taken off in advance; otherwise it would cover the right end of the rows.
    const int width = viewport()->width() - (scrolls && !verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0);
    widget()->resize(std::max(0, width), static_cast<int>(std::ceil(height)));
}

}  // namespace fernhollow::ui
