#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow::ui {

namespace chart {
class PieChartView;
}

// The review panel's pie: one slice per outcome with rows, in outcome order, its count written
// on it in white. The slice under the pointer and the filtered one are drawn larger; releasing a
// tap on a slice picks its outcome.
class AlteryxImportPieChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 112;

    explicit AlteryxImportPieChart(QWidget* parent = nullptr);

    struct Slice {
        AlteryxImportOutcome outcome;
        std::size_t count;
    };
    void setSlices(std::vector<Slice> slices);
    void setFilter(std::optional<AlteryxImportOutcome> filter);
    void setPicked(std::function<void(AlteryxImportOutcome)> picked) { picked_ = std::move(picked); }

    const std::optional<int>& touchedSlice() const { return touched_; }
    chart::PieChartView* view() const { return view_; }
    // Where a slice's count is drawn, in this widget's coordinates (tests tap there).
    QPointF sliceCentre(int index) const;

private:
    void redraw();
    void touched(int kind, int section);

    chart::PieChartView* view_;
    std::vector<Slice> slices_;
    std::optional<AlteryxImportOutcome> filter_;
    std::optional<int> touched_;
    std::function<void(AlteryxImportOutcome)> picked_;
};

}  // namespace fernhollow::ui
