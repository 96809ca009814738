/*
 * Turns the input text of a flow task into a typed configuration and back, and links both to
 * stored records. tryParse reads the nested and the flat form, while toInputData writes the nested
 * one, so a flat text changes form once it is written back. toRecord goes from configuration to
 * record when the task saves; fromSidebar goes the other way, from a record to the input text of a
 * new task. The structs hold plain values, and copyWith works on a copy.
 */
#include "core/visualization/visualization_flow_task_config.h"

#include <cmath>

#include "core/utils/config_text.h"
#include "core/visualization/visualization_json_text.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

using Json = nlohmann::ordered_json;

std::optional<VisualizationFlowTaskConfig> VisualizationFlowTaskConfig::tryParse(const std::optional<std::string>& text,
                                                                                 MissingId missingId) {
    const std::string trimmed = config_text::trim(text.value_or(""));
    if (trimmed.empty()) return std::nullopt;
    const auto decoded = config_text::tryParseJson(trimmed);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    const Json& object = *decoded;
    using visualization_json::firstText;
    using visualization_json::textOf;
    VisualizationFlowTaskConfig parsed;
    // A null "visualizationName" falls through to "name", but an empty string counts as a value:
    // {"visualizationName": "", "name": "A"} gives an empty name.
    parsed.visualizationName = firstText(object, {"visualizationName", "name"}).value_or("");
    parsed.visualizationId = textOf(object, "visualizationId").value_or("");
    const auto chart = object.find("config");
    // In the flat form the whole object is handed on as the chart, task keys included. A "config"
    // that is null or not an object is treated as that form too.
    const Json& chartObject = chart != object.end() && chart->is_object() ? *chart : object;
    parsed.config = VisualizationConfig::fromJson(chartObject, textOf(chartObject, "sourceTable").value_or(""));
    const auto version = object.find("version");
    if (version != object.end() && version->is_number()) {
        const double number = version->get<double>();
        // The range check comes before the cast, since converting a double outside the range of
        // int is undefined. 2.7 becomes 2, and 1e12 falls back to 1; a version that is not a
        // number keeps the default 1.
        parsed.version = std::isfinite(number) && std::abs(number) < 1e9 ? static_cast<int>(std::trunc(number)) : 1;
    }
    // A missing id, a null and an empty string have all become "" by now, so each of them gets a
    // new id here when the caller asked for one.
    if (parsed.visualizationId.empty() && missingId == MissingId::newId) parsed.visualizationId = newVisualizationId();
    return parsed;
}

std::string VisualizationFlowTaskConfig::toInputData() const {
    Json json = Json::object();
    json["version"] = version;
    json["visualizationId"] = visualizationId;
    json["visualizationName"] = visualizationName;
    json["config"] = config.toJson();
    return config_text::dumpCompact(json);
}

bool VisualizationFlowTaskConfig::hasName() const { return !config_text::isBlank(visualizationName); }

// A change that is set replaces the field even when it is an empty string; an unset one keeps the
// present value. The version cannot be changed this way and is carried over.
VisualizationFlowTaskConfig VisualizationFlowTaskConfig::copyWith(const Changes& changes) const {
    VisualizationFlowTaskConfig copy = *this;
    if (changes.config) copy.config = *changes.config;
    if (changes.visualizationId) copy.visualizationId = *changes.visualizationId;
    if (changes.visualizationName) copy.visualizationName = *changes.visualizationName;
    return copy;
}

VisualizationRecord VisualizationFlowTaskConfig::toRecord(const std::string& sourceTableId,
                                                          const std::string& sourceTableName,
                                                          std::optional<DbTimestamp> createdDate,
                                                          std::optional<VisualizationCreationSource> creationSource,
                                                          std::optional<DbTimestamp> modifiedDate) const {
    // The title is dereferenced only when it is not blank, which also means that it is present.
    const std::string title =
        config_text::isBlank(config.title.value_or("")) ? visualizationName : *config.title;
    // The title and table are put into the chart first, because fromConfig derives the record's
    // title from the configuration it is given.
    const VisualizationConfig chart = config.copyWith({.sourceTable = sourceTableName, .title = title});
    VisualizationRecord record = VisualizationRecord::fromConfig(
        chart, visualizationId, sourceTableId, sourceTableName,
        creationSource.value_or(VisualizationCreationSource::manualSource()), createdDate, modifiedDate);
    // fromConfig has set the name to the chart's title, so the name is replaced afterwards and the
    // two may differ: visualizationName " Sales " with chart title "Q1" gives a record named
    // "Sales".
    const std::string name = config_text::trim(visualizationName);
    record.name = name.empty() ? chart.resolvedTitle() : name;
    return record;
}

VisualizationTaskDrop VisualizationTaskDrop::fromSidebar(const std::string& visualizationId,
                                                         const std::string& draggedName,
                                                         const std::optional<VisualizationRecord>& record) {
    VisualizationTaskDrop drop;
    drop.taskName = config_text::trim(draggedName);
    if (drop.taskName.empty()) drop.taskName = "Visualization";
    const std::string id = config_text::trim(visualizationId);
    if (id.empty()) return drop;
    // From here on there is an id, so input data is written even without a record; the chart then
    // keeps its defaults.
    VisualizationFlowTaskConfig config;
    config.visualizationId = id;
    if (record) {
        // The stored name wins over the dragged one, but a blank stored name leaves the name
        // chosen above.
        if (!config_text::trim(record->name).empty()) drop.taskName = record->name;
        config.visualizationId = record->visualizationId;
        config.config = record->toConfig();
    }
    // Set after the record was looked at, so that the task and its input data carry the same name.
    config.visualizationName = drop.taskName;
    drop.inputData = config.toInputData();
    return drop;
}

}  // namespace fernhollow
