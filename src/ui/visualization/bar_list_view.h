#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QRectF>
#include <QScrollArea>
#include <QString>

#include "core/visualization/chart_result_row.h"
#include "ui/visualization/chart_value_format.h"

namespace fernhollow::ui {

// The bar chart: one row per result row, scrolling when the rows do not fit. A row holds the
// category (right-aligned, cut with an ellipsis) in a label column, a track with the bar in the
// row's palette colour (length |value| / largest |value| of the track) and, when asked, the value.
// Hovering a row touches it (its bar grows thicker); leaving clears it; a click touches it too.
// Under the list, outside its scrolling, a value axis gives the amounts the bar lengths stand for.
class BarListView : public QScrollArea {
    Q_OBJECT
public:
    BarListView(std::vector<ChartResultRow> rows, bool showValue, std::optional<int> touched,
                std::function<void(std::optional<int>)> onTouch, QWidget* parent = nullptr);

    void setTouched(std::optional<int> touched);

    struct RowLayout {
        QRectF label;
        QString labelText;  // as drawn
        QRectF track;
        QRectF bar;
        QRectF value;
        QString valueText;
    };
    // The layout of row `index` in the list's content coordinates.
    RowLayout rowLayout(int index) const;
    double rowHeight() const;
    // The value axis's marks, in the list's width: where each stands and its amount.
    struct AxisTick {
        double x;
        QString text;
    };
    std::vector<AxisTick> axisTicks() const;
    QWidget* axis() const { return axis_; }
    double labelColumnWidth() const;
    QWidget* content() const { return widget(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Content;
    class Axis;
    // The bar area's left edge and width in the content's coordinates.
    std::pair<double, double> barArea() const;
    void fitContent();

    std::vector<ChartResultRow> rows_;
    bool showValue_;
    std::optional<int> touched_;
    std::function<void(std::optional<int>)> onTouch_;
    double scale_ = 1;
    double valueWidth_ = 64;
    ChartValueFormat format_;
    bool allNegative_ = false;  // the axis counts down from 0
    QWidget* axis_ = nullptr;
};

}  // namespace fernhollow::ui
