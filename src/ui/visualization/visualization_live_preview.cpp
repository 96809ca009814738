/*
 * Loads a chart's data through the database worker and keeps one child widget showing the present
 * state: spinner, error, notice or chart. The constructor and setParameters() lead into load(),
 * which either settles on a notice without a query or posts a read. An outcome that is still
 * wanted ends in finish(), which stores the notice, rebuilds the child through redraw() and then
 * reports the status. The generation counter ties an answer to the load that asked for it, so a
 * late answer changes nothing.
 */
#include "ui/visualization/visualization_live_preview.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"
#include "ui/visualization/visualization_chart_view.h"
#include "ui/visualization/visualization_editor_queries.h"
#include "ui/visualization/visualization_editor_state.h"

namespace fernhollow::ui {

namespace {

// The colour is fixed when the label is made, so a theme change shows only after the next
// redraw().
QLabel* centred(const QString& text, ColorRole role) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("livePreviewText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(role))));
    return label;
}

}  // namespace

VisualizationLivePreview::VisualizationLivePreview(DatabaseWorker& worker, std::string dbPath, VisualizationConfig config,
                                                   std::function<void(const std::string&)> onStatus, QWidget* parent)
    : QWidget(parent),
      worker_(worker),
      dbPath_(std::move(dbPath)),
      config_(std::move(config)),
      onStatus_(std::move(onStatus)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("visualizationLivePreview"));
    layout_->setContentsMargins(12, 12, 12, 12);
    // Comes last because redraw() needs layout_. When a notice settles the load, onStatus_ runs
    // before the constructor returns.
    load();
}

void VisualizationLivePreview::setParameters(const std::string& dbPath, const VisualizationConfig& config) {
    // Settings are compared by their JSON text, so a difference that toJson() does not write
    // starts no load and leaves config_ as it was.
    if (dbPath == dbPath_ && config.toJson().dump() == config_.toJson().dump()) return;
    dbPath_ = dbPath;
    config_ = config;
    load();
}

void VisualizationLivePreview::finish(std::optional<std::string> message, const std::string& status) {
    // Cleared before redraw(), which checks loading_ first and would otherwise go on showing the
    // spinner.
    loading_ = false;
    message_ = std::move(message);
    redraw();
    if (onStatus_) onStatus_(status);
}

void VisualizationLivePreview::load() {
    // Raised before the early returns too, so a notice also outdates a read still under way. With
    // reads 1 and 2 posted, the answer to 1 finds generation_ at 2 and is dropped.
    const int generation = ++generation_;
    const VisualizationConfig config = config_;
    auto clear = [this] {
        error_.reset();
        rows_.clear();
        points_.clear();
        trendStats_.reset();
        truncated_ = false;
    };
    if (auto notice = missingFieldsPreviewPrompt(config)) {
        clear();
        return finish(notice, "");
    }
    if (config_text::trim(config.sourceTable).empty()) {
        clear();
        return finish("Connect this Visualization to an upstream table and run the flow.", "");
    }
    loading_ = true;
    error_.reset();
    message_.reset();
    redraw();
    // Counts posted reads alone; a load settled by a notice leaves it unchanged.
    ++queries_;
    const std::string path = config_text::trim(dbPath_);
    const bool scatter = config.chartType == VisualizationChartType::scatter;
    worker_.postRead<viz_queries::PreviewData>(
        [path, config](DuckDbManager& db) { return viz_queries::runChartQuery(db, path, config); }, this,
        [this, generation, scatter](viz_queries::PreviewData data) {
            if (generation != generation_) return;
            if (scatter) {
                points_ = std::move(data.points);
                trendStats_ = ScatterTrendStats::fromPoints(points_);
                rows_.clear();
                // Reaching the limit counts as truncated, even if the table holds exactly that
                // many points.
                truncated_ = points_.size() >= static_cast<size_t>(viz_queries::kPreviewPointLimit);
                const bool none = points_.empty();
                return finish(none ? std::optional<std::string>(
                                         "No valid points to display. Null or non-numeric X/Y values are excluded.")
                                   : std::nullopt,
                              none ? "" : std::to_string(points_.size()) + " points");
            }
            rows_ = std::move(data.rows);
            points_.clear();
            trendStats_.reset();
            truncated_ = false;
            const bool none = rows_.empty();
            finish(none ? std::optional<std::string>("No data is available for the selected fields.") : std::nullopt,
                   none ? "" : std::to_string(rows_.size()) + " categories");
        },
        [this, generation, clear](const DatabaseError& failure) {
            if (generation != generation_) return;
            clear();
            // Set after clear(), which resets error_ as well.
            error_ = failure.message;
            finish(std::nullopt, "");
        });
}

void VisualizationLivePreview::redraw() {
    QWidget* body = nullptr;
    const bool scatter = config_.chartType == VisualizationChartType::scatter;
    const bool empty = scatter ? points_.empty() : rows_.empty();
    if (loading_) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(new BusySpinner(36), 0, Qt::AlignCenter);
        column->addStretch(1);
        body = box;
    } else if (error_) {
        body = centred(QStringLiteral("Could not load visualization:\n") + QString::fromStdString(*error_), ColorRole::error);
    } else if (message_ && empty) {
        body = centred(QString::fromStdString(*message_), ColorRole::onSurfaceVariant);
    } else {
        body = createChartView({config_, rows_, points_, trendStats_, truncated_});
    }
    if (body_) {
        // Hidden at once, since deleteLater() keeps the old body alive until control is back in
        // the event loop.
        layout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    // The layout gives the parentless body to this widget, which then owns it.
    layout_->addWidget(body_);
    body_->show();
}

}  // namespace fernhollow::ui
