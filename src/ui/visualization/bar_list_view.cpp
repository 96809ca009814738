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
        const int index = static_cast<int>(y / list_.rowHeight());
        if (y < 0 || index >= static_cast<int>(list_.rows_.size())) return std::nullopt;
        return index;
    }
    void touch(std::optional<int> index) {
        if (index == list_.touched_) return;
        if (list_.onTouch_) list_.onTouch_(index);
    }

    BarListView& list_;
};

BarListView::BarListView(std::vector<ChartResultRow> rows, bool showValue, std::optional<int> touched,
                         std::function<void(std::optional<int>)> onTouch, QWidget* parent)
    : QScrollArea(parent), rows_(std::move(rows)), showValue_(showValue), touched_(touched),
      onTouch_(std::move(onTouch)), valueWidth_(kValueColumn), format_(CategoryChartModel::valueFormatFor(rows_)) {
    setObjectName(QStringLiteral("barList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(new Content(*this));
    viewport()->setAutoFillBackground(false);
    widget()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    double largest = 0;
    for (const ChartResultRow& row : rows_) largest = std::max(largest, std::fabs(row.value));
    scale_ = largest == 0 ? 1 : largest;
    if (showValue_) {
        // The value column is 64 wide, or as wide as the widest value so no value is cut.
        const QFont font = labelFont();
        for (const ChartResultRow& row : rows_) {
            valueWidth_ = std::max(valueWidth_, std::ceil(ChartText::measureWidth(format_.format(row.value), font)) + 2);
        }
    }
}

void BarListView::setTouched(std::optional<int> touched) {
    touched_ = touched;
    widget()->update();
}

double BarListView::rowHeight() const {
    const double available = viewport()->height();
    return std::max(available / static_cast<double>(std::max<size_t>(1, rows_.size())), kMinRowHeight);
}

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

BarListView::RowLayout BarListView::rowLayout(int index) const {
    RowLayout layout;
    if (index < 0 || index >= static_cast<int>(rows_.size())) return layout;
    const ChartResultRow& row = rows_[static_cast<size_t>(index)];
    const double height = rowHeight();
    const double top = index * height;
    const double labelWidth = labelColumnWidth();
    const double width = widget()->width();
    const double valueRoom = showValue_ ? kGap + valueWidth_ : 0;
    const double barLeft = labelWidth + kGap;
    const double barWidth = std::max(0.0, width - barLeft - valueRoom);
    const double thickness = std::clamp(0.7 * height, 8.0, height);
    const double drawn = touched_ == index ? std::min(thickness + 4, height) : thickness;
    const QFont font = labelFont();
    layout.label = QRectF(0, top, labelWidth, height);
    layout.labelText = QFontMetricsF(font).elidedText(QString::fromStdString(row.category), Qt::ElideRight, labelWidth);
    layout.track = QRectF(barLeft, top + (height - drawn) / 2, barWidth, drawn);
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
}

void BarListView::fitContent() {
    const double height = rowHeight() * static_cast<double>(rows_.size());
    const bool scrolls = height > viewport()->height() + 0.5;
    const int width = viewport()->width() - (scrolls && !verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0);
    widget()->resize(std::max(0, width), static_cast<int>(std::ceil(height)));
}

}  // namespace fernhollow::ui
