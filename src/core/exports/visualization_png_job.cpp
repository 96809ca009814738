/*
 * Fills a chart image job with its data, choosing the path by chart type: scatter charts read
 * points and trend statistics, the other types read aggregated rows. Both paths hold the project
 * while they query it and leave the SQL text in the job. They differ on failure: an exception of
 * the category query reaches the caller, while a scatter query may fail as long as the job already
 * has points.
 */
#include "core/exports/visualization_png_job.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/fernhollow_exception.h"
#include "core/visualization/pie_aggregation_query_builder.h"
#include "core/visualization/png_metadata_document.h"
#include "core/visualization/scatter_query_builder.h"

namespace fernhollow {
namespace {

void loadCategoryRows(DuckDbManager& manager, const std::string& dbPath, VisualizationPngJob& job) {
    const std::string sql = PieAggregationQueryBuilder::build(job.config);
    DbRows rows;
    {
        // The hold ends with this block, once the rows are in memory, so converting them does not
        // keep the project held.
        const auto held = manager.holdProject(dbPath);
        rows = manager.query(sql);
    }
    job.rows.clear();
    for (const DbRow& row : rows) job.rows.push_back(ChartResultRow::fromQueryRow(row));
    job.query = queryForConfig(job.config);
}

void loadScatterPoints(DuckDbManager& manager, const std::string& dbPath, VisualizationPngJob& job) {
    std::optional<std::string> sql;
    try {
        sql = ScatterQueryBuilder::build(job.config, kPngScatterPointLimit);
        const auto held = manager.holdProject(dbPath);
        job.points = ScatterQueryBuilder::parseRows(manager.query(*sql), job.config);
        job.trendStats = ScatterTrendStats::fromPoints(job.points);
        // Reaching the limit counts as cut off, even if the source has exactly 50000 points; 49999
        // points do not.
        job.isTruncated = static_cast<long long>(job.points.size()) >= kPngScatterPointLimit;
    } catch (const std::exception&) {
        // The points the caller already has (the editor's preview) serve instead.
    }
    if (job.points.empty()) throw FernhollowException("No valid points to export for scatter PNG.");
    VisualizationConfigChanges statistics;
    if (job.trendStats) {
        statistics.correlationCoefficient = job.trendStats->r;
        statistics.rSquared = job.trendStats->rSquared;
    } else {
        // Without statistics, r and R² are cleared so that the configuration does not carry
        // figures of other points.
        statistics.clearCorrelation = true;
        statistics.clearRSquared = true;
    }
    job.config = job.config.copyWith(statistics);
    job.query = sql ? sql : queryForConfig(job.config);
}

}  // namespace

long long VisualizationPngJob::recordCount() const {
    return static_cast<long long>(config.chartType == VisualizationChartType::scatter ? points.size() : rows.size());
}

void loadVisualizationPngData(DuckDbManager& manager, const std::string& dbPath, VisualizationPngJob& job) {
    if (job.config.chartType == VisualizationChartType::scatter) {
        loadScatterPoints(manager, dbPath, job);
    } else {
        loadCategoryRows(manager, dbPath, job);
    }
}

}  // namespace fernhollow
