/*
 * Links the Visualization tasks of a flow to the chart records and the query builders.
 * parseTaskConfig turns a task's input data into a VisualizationTaskChart whose config is JSON;
 * storeRecord and buildChartQuery each rebuild a VisualizationConfig from that JSON, so the chart
 * object carries the settings between the steps. The class keeps no state of its own, and
 * registerVisualizationCharts hands one shared instance to the registry.
 */
#include "core/visualization/flow_visualization_chart_service.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/visualization/pie_aggregation_query_builder.h"
#include "core/visualization/scatter_query_builder.h"
#include "core/visualization/visualization_flow_task_config.h"
#include "core/visualization/visualization_repository.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

std::optional<VisualizationTaskChart> FlowVisualizationChartService::parseTaskConfig(
    const std::string& inputData, const std::string& sourceTable) const {
    // An empty id stays empty: generation derives a stable one from the task.
    const auto task =
        VisualizationFlowTaskConfig::tryParse(inputData, VisualizationFlowTaskConfig::MissingId::keepEmpty);
    if (!task) return std::nullopt;
    // The table handed in replaces the one in the task's configuration before the required-field
    // check and the JSON are made.
    const VisualizationConfig config = task->config.copyWith({.sourceTable = sourceTable});
    VisualizationTaskChart chart;
    chart.visualizationId = task->visualizationId;
    chart.visualizationName = task->visualizationName;
    chart.chartType = std::string(enumId(config.chartType));
    chart.hasRequiredFields = config.hasRequiredFields();
    chart.config = config.toJson();
    return chart;
}

VisualizationChartService::StoredRecord FlowVisualizationChartService::storeRecord(
    const VisualizationTaskChart& chart, const std::string& databasePath, const std::string& taskId,
    const std::string& taskName, const std::string& sourceTable) {
    VisualizationFlowTaskConfig task;
    task.visualizationId = chart.visualizationId;
    task.visualizationName = chart.visualizationName;
    task.config = VisualizationConfig::fromJson(chart.config, sourceTable);

    VisualizationCreationSource source;
    source.type = VisualizationCreationSourceType::flow;
    source.taskId = taskId;
    source.taskName = taskName;

    DuckDbManager& db = DuckDbManager::instance();
    // Must stay alive to the end of the function: the load and the insert or update below need the
    // project held open.
    const auto held = db.holdProject(databasePath);
    const auto stored = VisualizationRepository::loadById(db, chart.visualizationId);
    const DbTimestamp now = currentVisualizationTime();
    // The stored date survives an update; a new record, or a stored one without a date, gets the
    // current time.
    const std::optional<DbTimestamp> created = stored && stored->createdDate ? stored->createdDate : now;
    const VisualizationRecord record = task.toRecord(sourceTable, sourceTable, created, source, now);
    if (stored) {
        VisualizationRepository::update(db, record);
    } else {
        VisualizationRepository::insert(db, record);
    }
    // The flag is true for a newly inserted record and false for an update.
    return {!stored, record.name};
}

// Both builders throw std::invalid_argument when required fields are missing, so a caller can look
// at hasRequiredFields from parseTaskConfig first.
std::string FlowVisualizationChartService::buildChartQuery(const VisualizationTaskChart& chart) const {
    const VisualizationConfig config = VisualizationConfig::fromJson(chart.config, "");
    if (config.chartType == VisualizationChartType::scatter) return ScatterQueryBuilder::build(config);
    return PieAggregationQueryBuilder::build(config);
}

void registerVisualizationCharts() { registerVisualizationChartService(std::make_shared<FlowVisualizationChartService>()); }

}  // namespace fernhollow
