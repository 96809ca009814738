#pragma once

#include <vector>

#include <QWidget>

#include "core/table_viewer/benford_results.h"

class QScrollArea;

namespace fernhollow::ui {

// One of the two Benford charts drawn over the rows: the actual percentages as bars with the
// expected curve over them, or the deviation from expected in two halves (below above, above below).
class BenfordChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { actualVersusExpected, deviation };
    BenfordChart(Kind kind, std::vector<BenfordResultRow> rows, int digits, QWidget* parent = nullptr);

    const BenfordChartScale& scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintActual(QPainter& painter) const;
    void paintDeviation(QPainter& painter) const;
    void paintDigitLabels(QPainter& painter, double baseline) const;
    double slotCentre(size_t index) const;

    Kind kind_;
    std::vector<BenfordResultRow> rows_;
    int digits_;
    BenfordChartScale scale_;
};

// The charts block: titles, legends, the scroll note, and both charts. For two digits outside the
// export layout the charts are drawn 14 per value wide and scroll sideways together.
class BenfordChartsBlock : public QWidget {
    Q_OBJECT
public:
    BenfordChartsBlock(const std::vector<BenfordResultRow>& rows, int digits, bool exportLayout,
                       QWidget* parent = nullptr);

    bool scrolls() const { return scrollers_[0] != nullptr; }
    QScrollArea* scroller(int index) const { return scrollers_[index]; }
    BenfordChart* chart(int index) const { return charts_[index]; }

private:
    void follow(int moved);

    BenfordChart* charts_[2] = {nullptr, nullptr};
    QScrollArea* scrollers_[2] = {nullptr, nullptr};
    bool syncing_ = false;
};

}  // namespace fernhollow::ui
