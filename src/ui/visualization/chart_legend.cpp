/*
 * Shows the legend of a chart as a scrolling list of swatches and labels, either one below the
 * other or flowing in lines that wrap. A single layout pass, layoutFor, turns a width into
 * rectangles and final texts, and painting, measuring and the lookups by index all run it, so they
 * agree at the same width. When the viewport changes size, fitContent resizes the inner widget to
 * match, and the scroll area scrolls whatever does not fit.
 */
#include "ui/visualization/chart_legend.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "ui/shell/theme.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/drawing/chart_geometry.h"

namespace fernhollow::ui {
namespace {

// Distances in pixels: from swatch to label, between entries in a column, between entries on a
// wrapped line, and between wrapped lines.
constexpr double kSwatchGap = 6;
constexpr double kColumnGap = 6;
constexpr double kItemGap = 12;
constexpr double kLineGap = 8;

QSizeF swatchSize(LegendEntry::Swatch swatch) {
    return swatch == LegendEntry::Swatch::line ? QSizeF(14, 12) : QSizeF(12, 12);
}

}  // namespace

void paintLegendSwatch(QPainter& painter, const QRectF& box, const QColor& color, bool dashed) {
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    const double y = box.top() + box.height() / 2;
    if (!dashed) {
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        return;
    }
    // Dashes are 3 long and start every 5. A swatch 14 wide gets 0 to 3, 5 to 8 and 10 to 13; at
    // 12 wide the last one is cut to end at 12.
    for (double x = 0; x < box.width(); x += 5) {
        painter.drawLine(QPointF(box.left() + x, y), QPointF(box.left() + std::min(x + 3, box.width()), y));
    }
}

// Lays the entries out for the viewport's width and paints them.
class ChartLegend::Content : public QWidget {
public:
    Content(const ChartLegend& legend, QWidget* parent) : QWidget(parent), legend_(legend) {}

    struct Placed {
        QRectF item;
        QRectF swatch;
        QRectF label;
        QString text;
    };

    // Returns exactly one item per entry, in the order of the entries. paintEvent and the lookups
    // by index rely on that.
    std::vector<Placed> layoutFor(double width) const {
        const QFont font = ChartText::font(ChartTextStyle::bodySmall);
        const QFontMetricsF metrics(font);
        const double lineHeight = std::max(12.0, metrics.height());
        std::vector<Placed> placed;
        double x = 0;
        double y = 0;
        for (const LegendEntry& entry : legend_.entries_) {
            const QSizeF swatch = swatchSize(entry.swatch);
            // A column gives the label the whole width, while a wrapped item is held to
            // kItemMaxWidth. In a column 150 wide a swatch of 12 and the gap of 6 leave 132.
            const double textRoom = legend_.flow_ == Flow::column
                                        ? width - swatch.width() - kSwatchGap
                                        : std::min(kItemMaxWidth, width) - swatch.width() - kSwatchGap;
            // A very narrow viewport would make the room negative, so it stops at 0.
            const double room = std::max(0.0, textRoom);
            // In a column a label too long for its line goes on over a second one ("Marketing" over
            // "(361,754.50)") before anything is cut.
            const QString text = legend_.flow_ == Flow::column ? chart::inTwoLines(entry.label, font, room)
                                                              : metrics.elidedText(entry.label, Qt::ElideRight, room);
            double textWidth = 0;
            for (const QString& line : text.split(QLatin1Char('\n'))) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
            const double itemWidth = swatch.width() + kSwatchGap + std::min(textWidth, room);
            const double itemHeight = text.contains(QLatin1Char('\n')) ? 2 * lineHeight : lineHeight;
            // Testing x > 0 keeps an item wider than the line at the start of its line instead of
            // leaving an empty one above it. At width 200, a first item of 110 puts x at 122, and
            // a second of 90 would end at 212, so it moves down.
            if (legend_.flow_ == Flow::wrap && x > 0 && x + itemWidth > width) {
                x = 0;
                y += lineHeight + kLineGap;
            }
            Placed p;
            p.item = QRectF(x, y, itemWidth, itemHeight);
            // Centred on the first text line and not on the whole item, so the swatch stays beside
            // the start of a label that takes two lines.
            p.swatch = QRectF(QPointF(x, y + (lineHeight - swatch.height()) / 2), swatch);
            // The label gets all the room, while the item rectangle ends where the text does.
            p.label = QRectF(x + swatch.width() + kSwatchGap, y, room, itemHeight);
            p.text = text;
            placed.push_back(p);
            if (legend_.flow_ == Flow::column) {
                y += itemHeight + kColumnGap;
            } else {
                x += itemWidth + kItemGap;
            }
        }
        return placed;
    }

    double contentHeight(double width) const {
        const auto placed = layoutFor(width);
        // Entries are placed downwards, so the last one has the lowest edge and no gap is counted
        // after it.
        return placed.empty() ? 0 : placed.back().item.bottom();
    }

    double offsetY() const {
        if (!centred_) return 0;
        // Half the spare height, so 80 of content in 200 starts at 60. Content taller than the
        // widget starts at 0, since a negative offset would push the first entries out of reach.
        return std::max(0.0, (height() - contentHeight(width())) / 2);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, offsetY());
        painter.setFont(ChartText::font(ChartTextStyle::bodySmall));
        const QColor text = Theme::instance().color(ColorRole::onSurface);
        const auto placed = layoutFor(width());
        for (size_t i = 0; i < placed.size(); ++i) {
            const LegendEntry& entry = legend_.entries_[i];
            // Squares and circles are filled without an outline. The line swatch sets a pen of its
            // own, so the text pen is set again for each entry below.
            painter.setPen(Qt::NoPen);
            painter.setBrush(entry.color);
            switch (entry.swatch) {
                case LegendEntry::Swatch::line: paintLegendSwatch(painter, placed[i].swatch, entry.color, entry.dashed); break;
                case LegendEntry::Swatch::square: painter.drawRoundedRect(placed[i].swatch, 2, 2); break;
                case LegendEntry::Swatch::circle: painter.drawEllipse(placed[i].swatch); break;
            }
            painter.setPen(text);
            painter.drawText(placed[i].label, Qt::AlignLeft | Qt::AlignVCenter, placed[i].text);
        }
    }

    bool centred_ = false;

private:
    const ChartLegend& legend_;
};

ChartLegend::ChartLegend(std::vector<LegendEntry> entries, Flow flow, QWidget* parent)
    : QScrollArea(parent), entries_(std::move(entries)), flow_(flow) {
    setObjectName(QStringLiteral("chartLegend"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the content itself, because fitContent gives it a height that
    // may exceed the viewport.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    content_ = new Content(*this, this);
    content_->setAutoFillBackground(false);
    setWidget(content_);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

void ChartLegend::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

void ChartLegend::fitContent() {
    // A scroll bar that takes space narrows the viewport, which brings another resizeEvent and a
    // new layout for the smaller width.
    const int width = viewport()->width();
    const int needed = static_cast<int>(std::ceil(content_->contentHeight(width)));
    // At least as tall as the viewport, which gives centring its spare height. A content height of
    // 120.4 in a viewport of 100 gives 121, and the area scrolls.
    content_->resize(width, std::max(viewport()->height(), needed));
}

void ChartLegend::setVerticallyCentred(bool centred) {
    // Centring moves only the painted offset, not the size, so a repaint is enough.
    content_->centred_ = centred;
    content_->update();
}

double ChartLegend::columnWidthFor(double least, double most) const {
    const QFontMetricsF metrics(ChartText::font(ChartTextStyle::bodySmall));
    double widest = 0;
    for (const LegendEntry& entry : entries_) {
        // The extra 1 is slack, so a label that just fits is not broken over rounding. A swatch of
        // 12 and a label of 131.2 give 12 + 6 + 131.2 + 1 = 150.2.
        widest = std::max(widest, swatchSize(entry.swatch).width() + kSwatchGap + metrics.horizontalAdvance(entry.label) + 1);
    }
    // A legend without entries gets the least width, and a widest entry of 240 is cut to a limit
    // of 220. least must not be greater than most, as std::clamp requires.
    return std::clamp(widest, least, most);
}

QString ChartLegend::shownLabel(size_t index) const {
    // Laid out again at the current width, so the text comes back as painted, with its line break
    // or ellipsis.
    const auto placed = content_->layoutFor(content_->width());
    return index < placed.size() ? placed[index].text : QString();
}

QRectF ChartLegend::entryRect(size_t index) const {
    const auto placed = content_->layoutFor(content_->width());
    // The centring offset is added because paintEvent shifts the painter by it. The result is in
    // the content's coordinates and does not take scrolling into account.
    return index < placed.size() ? placed[index].item.translated(0, content_->offsetY()) : QRectF();
}

}  // namespace fernhollow::ui
