#pragma once

#include "core/sql_generators/visualization_chart_service.h"

namespace fernhollow {

// What flow generation needs of charts: the Visualization task's chart from its input data, the
// record it stores when the flow runs, and its data query.
class FlowVisualizationChartService : public VisualizationChartService {
public:
    std::optional<VisualizationTaskChart> parseTaskConfig(const std::string& inputData,
                                                          const std::string& sourceTable) const override;
    // Through the process-wide gateway: opens the project for the length of the call when it is
    // not open. An update keeps the stored record's created date.
    StoredRecord storeRecord(const VisualizationTaskChart& chart, const std::string& databasePath,
                             const std::string& taskId, const std::string& taskName,
                             const std::string& sourceTable) override;
    // The scatter query (no limit) or the aggregation query.
    std::string buildChartQuery(const VisualizationTaskChart& chart) const override;
};

// Registers the service for flow runs (window and batch).
void registerVisualizationCharts();

}  // namespace fernhollow
