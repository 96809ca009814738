#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/records/db_value.h"
#include "core/visualization/visualization_config.h"

namespace fernhollow {

enum class VisualizationCreationSourceType { manual, flow, script };

std::string_view enumId(VisualizationCreationSourceType value);
// Trimmed and lower-cased: "flow" and "script" are read, anything else is manual.
VisualizationCreationSourceType visualizationCreationSourceTypeFromId(std::string_view id);

// Where a visualization came from: the editor, a Visualization flow task, or a script.
struct VisualizationCreationSource {
    VisualizationCreationSourceType type = VisualizationCreationSourceType::manual;
    std::optional<std::string> flowId;
    std::optional<std::string> flowName;
    std::optional<std::string> taskId;
    std::optional<std::string> taskName;
    std::optional<std::string> scriptId;
    std::optional<std::string> scriptName;

    // The source of every record that has no other: manual, nothing else set.
    static const VisualizationCreationSource& manualSource();

    nlohmann::ordered_json toJson() const;
    // Not an object (null included) gives the manual source; missing keys are none.
    static VisualizationCreationSource fromJson(const nlohmann::ordered_json& object);
};

struct VisualizationRecordChanges;

// One stored visualization: identity, the chart, its source and dates. Its JSON is the viz_json
// of qxj_meta.visualizations.
class VisualizationRecord {
public:
    std::string visualizationId;
    std::string name;
    VisualizationChartType chartType = VisualizationChartType::pie;
    std::string sourceTableId;
    std::string sourceTableName;
    std::string title;
    VisualizationCreationSource creationSource;
    std::optional<DbTimestamp> createdDate;
    std::optional<DbTimestamp> modifiedDate;

    // Name and title are the configuration's resolved title, trimmed ("Visualization" when
    // empty); the configuration's own sourceTable is not used.
    static VisualizationRecord fromConfig(const VisualizationConfig& config, std::string visualizationId,
                                          std::string sourceTableId, std::string sourceTableName,
                                          VisualizationCreationSource creationSource,
                                          std::optional<DbTimestamp> createdDate = std::nullopt,
                                          std::optional<DbTimestamp> modifiedDate = std::nullopt);
    // The chart with this record's type, source table and title.
    VisualizationConfig toConfig() const;
    // The chart settings are kept; to change them, build a new record with fromConfig.
    VisualizationRecord copyWith(const VisualizationRecordChanges& changes) const;

    // The 41 chart keys, then visualizationId, itemType, name, sourceTableId, sourceTableName,
    // creationSource, createdDate, modifiedDate.
    nlohmann::ordered_json toJson() const;
    // Never fails on missing or mistyped values. A value that is not an object reads as {}.
    static VisualizationRecord fromJson(const nlohmann::ordered_json& object);

private:
    // The chart settings from subtitle to rSquared; its chartType, sourceTable and title are
    // those of the record at the time it was made and are not read.
    VisualizationConfig settings_;
};

struct VisualizationRecordChanges {
    std::optional<std::string> visualizationId{};
    std::optional<std::string> name{};
    std::optional<VisualizationChartType> chartType{};
    std::optional<std::string> sourceTableName{};
    std::optional<std::string> title{};
    std::optional<VisualizationCreationSource> creationSource{};
    std::optional<DbTimestamp> createdDate{};
    std::optional<DbTimestamp> modifiedDate{};
};

}  // namespace fernhollow
