/*
 * Draws the outcome counts as a pie and turns touches on it into a picked outcome. The slices, the
 * filter and the slice under the pointer decide the picture, and a change to them rebuilds the
 * chart data in one place. That data carries a callback through which touches come back as a slice
 * index.
 */
#include "ui/alteryx_import/alteryx_import_pie_chart.h"

#include <QVBoxLayout>

#include "ui/shell/theme.h"
#include "ui/visualization/drawing/pie_chart_view.h"

namespace fernhollow::ui {
namespace {

constexpr double kRadius = 46.0;
constexpr double kGrow = 6.0;  // how much larger a touched or filtered slice is drawn

}  // namespace

AlteryxImportPieChart::AlteryxImportPieChart(QWidget* parent) : QWidget(parent), view_(new chart::PieChartView(this)) {
    setObjectName(QStringLiteral("alteryxReviewPie"));
    setFixedSize(kSide, kSide);
    view_->setObjectName(QStringLiteral("alteryxReviewPieView"));
    view_->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    redraw();
}

void AlteryxImportPieChart::setSlices(std::vector<Slice> slices) {
    slices_ = std::move(slices);
    // The touched index counts into the old slices, so it can't outlive them.
    touched_.reset();
    redraw();
}

void AlteryxImportPieChart::setFilter(std::optional<AlteryxImportOutcome> filter) {
    filter_ = filter;
    redraw();
}

QPointF AlteryxImportPieChart::sliceCentre(int index) const { return view_->titleCentre(index) + view_->pos(); }

void AlteryxImportPieChart::touched(int kind, int section) {
    const auto touch = static_cast<chart::TouchKind>(kind);
    const std::optional<int> now =
        section >= 0 && touch != chart::TouchKind::exit ? std::optional<int>(section) : std::nullopt;
    // The outcome is copied and the hover state cleared first; the callback runs last because it
    // may call setFilter, which redraws again.
    if (touch == chart::TouchKind::release && now && picked_) {
        const AlteryxImportOutcome outcome = slices_[static_cast<std::size_t>(*now)].outcome;
        touched_.reset();
        redraw();
        picked_(outcome);
        return;
    }
    if (now == touched_) return;
    touched_ = now;
    redraw();
}

void AlteryxImportPieChart::redraw() {
    chart::PieChartData data;
    QFont font = Theme::font(TextStyle::bodyMedium);
    font.setBold(true);
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        const Slice& slice = slices_[i];
        // An empty optional matches no slice, which then keeps radius 46. A larger one gets 46 + 6
        // = 52, also when it is both touched and filtered.
        const bool larger = touched_ == static_cast<int>(i) || filter_ == slice.outcome;
        chart::PieSection section;
        section.value = static_cast<double>(slice.count);
        section.color = QColor(QRgb(alteryxImportOutcomeRgb(slice.outcome)));
        section.radius = kRadius + (larger ? kGrow : 0.0);
        section.title = QString::number(slice.count);
        section.titleFont = font;
        section.titleColor = Qt::white;
        section.titleShadow = Qt::transparent;
        section.titlePosition = 0.6;
        data.sections.push_back(section);
    }
    // A gap belongs between slices; a single one closes into a full circle.
    data.sectionsSpace = slices_.size() > 1 ? 1.5 : 0.0;
    data.onTouch = [this](chart::TouchKind kind, bool, int section) { touched(static_cast<int>(kind), section); };
    view_->setData(std::move(data));
}

}  // namespace fernhollow::ui
