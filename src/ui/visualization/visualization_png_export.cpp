/*
 * Turns an export request into a job, asks for a path and passes both to the exporter. The call
 * returns before the user has answered; the rest runs in callbacks. Scatter charts take a detour
 * through a worker read for their points, while other types are saved straight from the rows in
 * the request.
 */
#include "ui/visualization/visualization_png_export.h"

#include <QPointer>
#include <QWidget>

#include "core/exports/visualization_png_job.h"
#include "core/utils/config_text.h"
#include "core/visualization/png_metadata_document.h"
#include "ui/worker/database_worker.h"
#include "ui/visualization/visualization_png_exporter.h"

namespace fernhollow::ui {
namespace {

VisualizationPngJob jobFor(const VisualizationPngExportRequest& request) {
    VisualizationPngJob job{request.config};
    job.record = request.existingRecord;
    job.includeFooter = true;
    job.rows = request.rows;
    job.points = request.points;
    job.trendStats = request.trendStats;
    job.sourceTable = request.sourceTable;
    // A blank name stays unset so that the footer can fall back to the record's name; passed on
    // blank, it would lead straight to the title.
    if (request.visualizationName && !config_text::trim(*request.visualizationName).empty())
        job.visualizationName = request.visualizationName;
    if (!config_text::trim(request.sourceTableId).empty()) job.sourceTableId = request.sourceTableId;
    job.query = queryForConfig(request.config);
    return job;
}

}  // namespace

void exportVisualizationPng(QWidget* parent, DatabaseWorker& worker, const VisualizationPngExportRequest& request,
                            std::function<void(const std::optional<std::string>& error)> done) {
    QPointer<QWidget> context(parent);
    // Job and path are copied because the request may be gone when the callbacks run. The worker
    // is held by reference and must outlive them.
    VisualizationPngJob job = jobFor(request);
    const std::string dbPath = request.dbPath;
    VisualizationPngExporter::pickSavePath(
        parent, QString::fromStdString(request.config.resolvedTitle()),
        [context, &worker, job, dbPath, done](std::optional<std::string> path) {
            // The editor went away while the dialog was open: nothing to report to.
            if (!context) return;
            if (!path) return done(std::nullopt);
            if (job.config.chartType != VisualizationChartType::scatter) {
                return done(VisualizationPngExporter::saveToPath(job, *path, context));
            }
            worker.postRead<VisualizationPngJob>(
                [job, dbPath](DuckDbManager& db) {
                    // A std::exception from the load is swallowed, so the run still answers
                    // through the success callback, with whatever points this copy then holds.
                    VisualizationPngJob fresh = job;
                    try {
                        loadVisualizationPngData(db, dbPath, fresh);
                    } catch (const std::exception&) {
                        // No points at all: the exporter tells the user there is nothing to draw.
                    }
                    return fresh;
                },
                context, [context, path, done](VisualizationPngJob fresh) {
                    if (context) done(VisualizationPngExporter::saveToPath(fresh, *path, context));
                },
                [context, done](const DatabaseError& error) {
                    if (context) done(error.message);
                });
        });
}

}  // namespace fernhollow::ui
