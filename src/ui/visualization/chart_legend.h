#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QScrollArea>
#include <QString>

class QPainter;

namespace fernhollow::ui {

struct LegendEntry {
    enum class Swatch { line, square, circle };
    QColor color;
    bool dashed = false;
    QString label;
    Swatch swatch = Swatch::square;
};

// A line swatch: a 2.5 wide stroke along the middle of `box`, solid or in 3-on 2-off dashes.
void paintLegendSwatch(QPainter& painter, const QRectF& box, const QColor& color, bool dashed);

// The legend of a chart: entries of a swatch, a gap of 6 and a label, either stacked in a column
// (6 apart; a label too long for its line goes on over a second one, cut with an ellipsis only past that) or flowing left to right and wrapping (12 between items,
// 8 between lines, each item at most `itemMaxWidth` wide). It scrolls vertically when its box is
// too small. A wrapping legend cuts each label with an ellipsis.
class ChartLegend : public QScrollArea {
    Q_OBJECT
public:
    enum class Flow { column, wrap };
    ChartLegend(std::vector<LegendEntry> entries, Flow flow, QWidget* parent = nullptr);

    const std::vector<LegendEntry>& entries() const { return entries_; }
    // The label of entry `index` as drawn (cut to its room).
    QString shownLabel(size_t index) const;
    // Where entry `index` is drawn inside the legend's content.
    QRectF entryRect(size_t index) const;
    void setVerticallyCentred(bool centred);
    // The width a column legend needs for its longest entry on one line, within `least`..`most`.
    double columnWidthFor(double least, double most) const;

    static constexpr double kItemMaxWidth = 200;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();
    class Content;
    std::vector<LegendEntry> entries_;
    Flow flow_;
    Content* content_;
};

}  // namespace fernhollow::ui
