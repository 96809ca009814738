/*
 * Shows result rows as a pie or donut with a headline for the touched section and an optional
 * legend. New input rebuilds the child widgets, while a touch or a size change only refreshes
 * them: boxes, headline and section data are computed again from the rows, the touched index and
 * the area's size. Sections, palette colours and legend entries share the row index, so their
 * order must stay that of the rows.
 */
#include "ui/visualization/pie_chart_renderer.h"

#include <algorithm>
#include <cmath>

#include <QVBoxLayout>

#include "ui/visualization/category_chart_model.h"
#include "ui/visualization/chart_frame.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/chart_value_format.h"
#include "ui/visualization/drawing/pie_chart_view.h"

namespace fernhollow::ui {
namespace {

constexpr double kSideLegendFrom = 420;
constexpr double kLegendGap = 16;

}  // namespace

// Places the pie and its legend at every size change.
class PieChartRenderer::Area : public QWidget {
public:
    Area(PieChartRenderer& renderer, QWidget* parent) : QWidget(parent), renderer_(renderer) {}

protected:
    void resizeEvent(QResizeEvent*) override { renderer_.refresh(); }

private:
    PieChartRenderer& renderer_;
};

PieChartRenderer::PieChartRenderer(VisualizationConfig config, std::vector<ChartResultRow> rows, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("pieChartRenderer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void PieChartRenderer::setInput(VisualizationConfig config, std::vector<ChartResultRow> rows) {
    config_ = std::move(config);
    rows_ = std::move(rows);
    rebuild();
}

double PieChartRenderer::percentage(double value, double total) {
    // Uses the magnitude, to match a total that sums magnitudes: -30 and 70 give a total of 100
    // and shares of 30 and 70. A zero total gives 0 rather than a division by zero.
    return total == 0 ? 0 : std::fabs(value) / total * 100;
}

QString PieChartRenderer::percentageText(double value, double total) {
    return ChartValueFormat(ChartValueFormat::Pattern::percent1).format(percentage(value, total));
}

// Puts the legend beside the pie from a width of 420, otherwise below it. For 600 x 300 the legend
// takes min(192, 220) = 192, the pie is 300 square and starts at x = (392 - 300) / 2 = 46. For 300
// x 400 with a legend the pie is 0.68 * 400 = 272 square at y = 2, and the legend starts at 282
// with a height of 116. The pie's side does not go below 120.
PieChartRenderer::Layout PieChartRenderer::layoutFor(QSizeF size, bool showLegend) {
    const double w = size.width();
    const double h = size.height();
    Layout layout;
    layout.legendAtSide = showLegend && w >= kSideLegendFrom;
    if (layout.legendAtSide) {
        const double legendWidth = std::min(0.32 * w, 220.0);
        const double s = std::max(120.0, std::min(w - (kLegendGap + legendWidth), h));
        layout.legendBox = QRectF(w - legendWidth, 0, legendWidth, h);
        const double room = w - legendWidth - kLegendGap;
        layout.pieBox = QRectF((room - s) / 2, (h - s) / 2, s, s);
        return layout;
    }
    const double s = std::max(120.0, std::min(w, showLegend ? 0.68 * h : h));
    if (!showLegend) {
        layout.pieBox = QRectF((w - s) / 2, (h - s) / 2, s, s);
        return layout;
    }
    const double legendHeight = std::max(h - s - 12, 64.0);
    const double room = std::max(s, h - legendHeight - 8);
    layout.pieBox = QRectF((w - s) / 2, (room - s) / 2, s, s);
    layout.legendBox = QRectF(0, layout.pieBox.bottom() + 8, w, legendHeight);
    return layout;
}

QString PieChartRenderer::headline() const {
    // Asks isHidden rather than isVisible, so the text is also returned while the window itself is
    // not yet on screen.
    return headline_ && !headline_->isHidden() ? headline_->text() : QString();
}

void PieChartRenderer::rebuild() {
    // Takes the old area, pie and legend with it, as they are its descendants; their pointers must
    // be set again before refresh uses them.
    delete body_;
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    total_ = 0;
    // Must run before the legend entries, whose percentages divide by this total.
    for (const ChartResultRow& row : rows_) total_ += std::fabs(row.value);
    auto* column = ChartFrame::titledColumn(body_, config_);
    headline_ = ChartFrame::addHeadline(*column);
    column->addSpacing(8);
    area_ = new Area(*this, body_);
    column->addWidget(area_, 1);
    pie_ = new chart::PieChartView(area_);
    pie_->setObjectName(QStringLiteral("piePlot"));
    legend_ = nullptr;
    if (config_.showLegend) {
        std::vector<LegendEntry> entries;
        for (size_t i = 0; i < rows_.size(); ++i) {
            QString label = QString::fromStdString(rows_[i].category);
            if (config_.showPercentage) label += QStringLiteral(" (") + percentageText(rows_[i].value, total_) + QStringLiteral("%)");
            entries.push_back({ChartPalette::color(i), false, label, LegendEntry::Swatch::square});
        }
        legend_ = new ChartLegend(std::move(entries), ChartLegend::Flow::wrap, area_);
        legend_->setVerticallyCentred(true);
    }
    // Needed after a later setInput, when the parent is already visible and a new child would stay
    // hidden.
    body_->show();
    refresh();
}

void PieChartRenderer::setTouched(std::optional<int> touched) {
    // Stops repeated reports for the same section from computing everything again.
    if (touched == touched_) return;
    touched_ = touched;
    refresh();
}

void PieChartRenderer::refresh() {
    if (!area_) return;
    // The touched index survives setInput and may come straight from the view, so it is checked
    // against the current rows here; out of range counts as untouched.
    const bool valid = touched_ && *touched_ >= 0 && *touched_ < static_cast<int>(rows_.size());
    if (headline_) {
        if (valid) {
            const ChartResultRow& row = rows_[static_cast<size_t>(*touched_)];
            headline_->setText(QString::fromStdString(row.category) + QStringLiteral(": ") +
                               CategoryChartModel::valueFormatFor(rows_).format(row.value) + QStringLiteral(" (") +
                               percentageText(row.value, total_) + QStringLiteral("%)"));
        }
        headline_->setVisible(valid);
    }
    const Layout layout = layoutFor(QSizeF(area_->size()), legend_ != nullptr);
    pie_->setGeometry(layout.pieBox.toAlignedRect());
    if (legend_) legend_->setGeometry(layout.legendBox.toAlignedRect());

    const double s = layout.pieBox.width();
    // The hole is 52% of the untouched outer radius: a box of 300 gives an outer radius of 126 and
    // a hole of 65.52.
    const double hole = config_.donutHole ? 0.52 * 0.42 * s : 0;
    // Follows the pie's size within 10 to 14 pixels: a box of 200 would give 7 and gets 10.
    const double titleSize = std::clamp(0.035 * s, 10.0, 14.0);
    QFont titleFont = ChartText::font(ChartTextStyle::bodySmall, 600);
    titleFont.setPixelSize(static_cast<int>(std::lround(titleSize)));
    chart::PieChartData data;
    data.centerSpaceRadius = hole;
    data.sectionsSpace = 1.5;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ChartResultRow& row = rows_[i];
        chart::PieSection section;
        // A zero row keeps a tiny section instead of being left out, so the section index still
        // equals the row index. Negative values are drawn by their magnitude, while the title
        // shows the signed value.
        section.value = row.value == 0 ? 0.0001 : std::fabs(row.value);
        section.color = ChartPalette::color(i);
        const double outer = (touched_ == static_cast<int>(i) ? 0.46 : 0.42) * s;
        // The radius is the ring's thickness outside the hole. With a box of 300 it is 60.48, and
        // 72.48 for the touched section, which grows outwards only.
        section.radius = outer - hole;
        QStringList lines;
        if (config_.showPercentage) lines << percentageText(row.value, total_) + QStringLiteral("%");
        if (config_.showValue) lines << CategoryChartModel::valueFormatFor(rows_).format(row.value);
        section.title = lines.join(QLatin1Char('\n'));
        section.titleFont = titleFont;
        section.titleColor = Qt::white;
        section.titleShadow = QColor::fromRgba(0x42000000u);
        section.titlePosition = 0.55;
        data.sections.push_back(std::move(section));
    }
    data.onTouch = [this](chart::TouchKind, bool ongoing, int section) {
        setTouched(ongoing ? std::optional(section) : std::nullopt);
    };
    pie_->setData(std::move(data));
}

}  // namespace fernhollow::ui
