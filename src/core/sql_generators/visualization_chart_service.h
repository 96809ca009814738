#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// What the Visualization and Export to PNG generators need of a Visualization task's chart.
struct VisualizationTaskChart {
    // Empty when the stored configuration carries none (the generator then uses an id derived
    // from the task, so that every generation stores the same record).
    std::string visualizationId;
    std::string visualizationName;
    std::string chartType;  // "bar", "column", "line", "area", "pie" or "scatter"
    bool hasRequiredFields = false;
    // The chart settings as JSON (VisualizationConfig::toJson), sourceTable set by the caller's request.
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
};

// The chart store and query builders live with the charts subsystem; the application registers
// its implementation at start. Generation only talks to this interface.
class VisualizationChartService {
public:
    virtual ~VisualizationChartService() = default;

    // The decoded Visualization task configuration with the chart's source table set; none when
    // the text does not decode.
    virtual std::optional<VisualizationTaskChart> parseTaskConfig(const std::string& inputData,
                                                                  const std::string& sourceTable) const = 0;

    struct StoredRecord {
        bool created = false;  // inserted (true) or updated (false)
        std::string recordName;
    };
    // Inserts the record of chart.visualizationId, or updates it keeping its created date, in the
    // project database at the path. Throws with the failure's text.
    virtual StoredRecord storeRecord(const VisualizationTaskChart& chart, const std::string& databasePath,
                                     const std::string& taskId, const std::string& taskName,
                                     const std::string& sourceTable) = 0;

    // The chart's data query. Throws with the failure's text when the settings are incomplete.
    virtual std::string buildChartQuery(const VisualizationTaskChart& chart) const = 0;
};

// Registers the process-wide service (null unregisters); the last registration wins.
void registerVisualizationChartService(std::shared_ptr<VisualizationChartService> service);
// The registered service, or null.
std::shared_ptr<VisualizationChartService> visualizationChartService();

// The id a Visualization task's record is stored under: the configured id, else one derived from
// the task id.
std::string visualizationRecordId(const VisualizationTaskChart& chart, const std::string& taskId);

}  // namespace fernhollow
