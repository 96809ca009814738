#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_trend_stats.h"
#include "core/visualization/visualization_config.h"

class QVBoxLayout;

namespace fernhollow::ui {

class DatabaseWorker;

// The chart of a Visualization task drawn from its source table, read-only, for the live data
// pane: it loads at once when made and again when the project or the chart's settings change,
// and reports "<n> categories", "<n> points" or an empty text after each load.
class VisualizationLivePreview : public QWidget {
    Q_OBJECT
public:
    VisualizationLivePreview(DatabaseWorker& worker, std::string dbPath, VisualizationConfig config,
                             std::function<void(const std::string&)> onStatus, QWidget* parent = nullptr);

    // New parameters: loads again unless the path and the encoded settings are unchanged.
    void setParameters(const std::string& dbPath, const VisualizationConfig& config);

    bool isLoading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::vector<ChartResultRow>& rows() const { return rows_; }
    const std::vector<ScatterPoint>& points() const { return points_; }
    bool pointsTruncated() const { return truncated_; }
    int loadCount() const { return queries_; }

private:
    void load();
    void finish(std::optional<std::string> message, const std::string& status);
    void redraw();

    DatabaseWorker& worker_;
    std::string dbPath_;
    VisualizationConfig config_;
    std::function<void(const std::string&)> onStatus_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::optional<std::string> message_;
    std::vector<ChartResultRow> rows_;
    std::vector<ScatterPoint> points_;
    std::optional<ScatterTrendStats> trendStats_;
    bool truncated_ = false;
    int generation_ = 0;
    int queries_ = 0;
};

}  // namespace fernhollow::ui
