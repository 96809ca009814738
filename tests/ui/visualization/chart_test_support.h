/*
 * ChartHost takes a freshly made renderer into its window, while row and chartConfig build the
 * data and settings for category charts. A test makes the renderer first, hands it to a host, and
 * only then reads geometry, moves the pointer or saves a picture. The host must stay alive through
 * those steps, because its window owns the chart.
 */
#pragma once

// A window of a fixed size on the theme's surface that holds one chart renderer, shown offscreen.
#include <memory>

#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/visualization_config.h"
#include "support/ui_screenshots.h"
#include "ui/shell/theme.h"

namespace fernhollow::testing {

inline const QString kChartSuite = QStringLiteral("visualization");

class ChartHost {
public:
    ChartHost(QWidget* chart, int width, int height) : window_(std::make_unique<QWidget>()) {
        window_->setAutoFillBackground(true);
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, ui::Theme::instance().color(ColorRole::surface));
        window_->setPalette(palette);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(20, 20, 20, 20);
        // From here the window owns the chart and deletes it, so tests pass a plain new pointer
        // and must not delete it themselves.
        chart->setParent(window_.get());
        layout->addWidget(chart);
        window_->resize(width, height);
        window_->show();
        (void)QTest::qWaitForWindowExposed(window_.get());
        // Runs events still queued after showing, so that tests start from a settled layout.
        QCoreApplication::processEvents();
    }
    QWidget* window() const { return window_.get(); }
    void save(const QString& name) const { saveScreenshot(window_.get(), kChartSuite, name); }

private:
    std::unique_ptr<QWidget> window_;
};

inline ChartResultRow row(const std::string& category, double value, std::optional<std::string> series = std::nullopt,
                          std::optional<double> secondary = std::nullopt) {
    return ChartResultRow{category, value, std::move(series), secondary};
}

inline VisualizationConfig chartConfig(VisualizationChartType type, const std::string& category = "Region",
                                       const std::string& value = "Amount") {
    VisualizationConfig config("Sales");
    config.chartType = type;
    config.categoryField = category;
    config.valueField = value;
    return config;
}

}  // namespace fernhollow::testing
