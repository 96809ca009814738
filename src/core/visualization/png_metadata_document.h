#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/db_value.h"
#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"

namespace fernhollow {

// What the chart image's metadata document describes.
struct QxjPngMetadataInputs {
    VisualizationConfig config{};                 // as drawn
    std::optional<VisualizationRecord> record{};  // the stored visualization, when there is one
    DbTimestamp exportMoment{};                   // UTC
    std::optional<std::string> query{};           // the SQL that produced the data
    long long recordCount = 0;                  // chart rows or scatter points
    std::optional<std::string> sourceTable{};
    std::optional<std::string> sourceTableId{};
    std::optional<std::string> sourceTaskId{};
    std::optional<std::string> sourceTaskName{};
    std::optional<std::string> visualizationName{};
};

// The 20-key document of the QXJ_Metadata chunk, in its fixed key order.
nlohmann::ordered_json buildQxjPngMetadataJson(const QxjPngMetadataInputs& inputs);
// Compact JSON with non-ASCII characters as they are, the chunk's text.
std::string qxjPngMetadataText(const nlohmann::ordered_json& document);

// The chart's data query (scatter charts limited to 50000 points); none when it cannot be built.
std::optional<std::string> queryForConfig(const VisualizationConfig& config);
// The fields the chart uses, in a fixed order; blank entries dropped, the others as stored.
std::vector<std::string> selectedFieldsForConfig(const VisualizationConfig& config);

}  // namespace fernhollow
