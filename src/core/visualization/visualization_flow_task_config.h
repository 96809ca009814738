#pragma once

#include <optional>
#include <string>

#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"

namespace fernhollow {

// The input data of a Visualization flow task: the stored visualization it saves and its chart.
struct VisualizationFlowTaskConfig {
    int version = 1;
    std::string visualizationId{};
    std::string visualizationName{};
    VisualizationConfig config{};

    // What a read does with an input data text that has no visualizationId.
    enum class MissingId {
        newId,      // a new id (the current time in milliseconds), until the text is written back
        keepEmpty,  // left empty, for a caller that derives a stable id of its own
    };
    // None for a blank text, no JSON, or JSON that is not an object; never throws. A text without
    // a "config" object is the older flat form: the chart keys stand beside the task keys.
    static std::optional<VisualizationFlowTaskConfig> tryParse(const std::optional<std::string>& text,
                                                               MissingId missingId = MissingId::newId);
    // Compact JSON: version, visualizationId, visualizationName, config.
    std::string toInputData() const;

    bool hasName() const;
    bool hasRequiredChartFields() const { return config.hasRequiredFields(); }

    struct Changes {
        std::optional<VisualizationConfig> config{};
        std::optional<std::string> visualizationId{};
        std::optional<std::string> visualizationName{};
    };
    VisualizationFlowTaskConfig copyWith(const Changes& changes) const;

    // The record the task saves: titled by the chart's title, else by the visualization name, and
    // named by the visualization name, else by the chart's resolved title.
    VisualizationRecord toRecord(const std::string& sourceTableId, const std::string& sourceTableName,
                                 std::optional<DbTimestamp> createdDate = std::nullopt,
                                 std::optional<VisualizationCreationSource> creationSource = std::nullopt,
                                 std::optional<DbTimestamp> modifiedDate = std::nullopt) const;
};

// The Visualization task that a stored visualization dragged from the sidebar becomes on the canvas.
struct VisualizationTaskDrop {
    std::string taskName;
    std::string inputData;  // empty: the task starts unconfigured

    // Named after the record (else the dragged name, else "Visualization"), carrying the record's
    // chart; an id without a record (not stored, or unreadable) carries the default chart; no id, no
    // input data.
    static VisualizationTaskDrop fromSidebar(const std::string& visualizationId, const std::string& draggedName,
                                             const std::optional<VisualizationRecord>& record);
};

}  // namespace fernhollow
