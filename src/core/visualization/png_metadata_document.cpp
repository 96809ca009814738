/*
 * Describes an exported chart as a JSON document and derives query text and field list from a
 * configuration. buildQxjPngMetadataJson combines the drawn configuration, the optional stored
 * record and the values handed in; it copies the query from its inputs and does not call
 * queryForConfig itself. qxjPngMetadataText then turns the finished document into text.
 */
#include "core/visualization/png_metadata_document.h"

#include "core/utils/build_info.h"
#include "core/utils/config_text.h"
#include "core/visualization/pie_aggregation_query_builder.h"
#include "core/visualization/scatter_query_builder.h"
#include "core/visualization/visualization_json_text.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;
using config_text::isBlank;
using config_text::trim;

constexpr long long kExportPointLimit = 50000;

// Trimmed; null when nothing is left or there was nothing.
Json trimmedOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    const std::string trimmed = trim(*text);
    return trimmed.empty() ? Json(nullptr) : Json(trimmed);
}

Json timeOrNull(const std::optional<DbTimestamp>& time) {
    return time ? Json(formatVisualizationTime(*time)) : Json(nullptr);
}

Json sourceFlowOf(const QxjPngMetadataInputs& in) {
    const VisualizationCreationSource* source = in.record ? &in.record->creationSource : nullptr;
    // The record's own value wins. Only an unset one gives way to the value handed in; a blank one
    // is kept and becomes null through trimmedOrNull.
    const auto pick = [&](const std::optional<std::string> VisualizationCreationSource::*member,
                          const std::optional<std::string>& handedIn) {
        return source && (source->*member) ? source->*member : handedIn;
    };
    Json flow = Json::object();
    // Flow id and name have no handed-in counterpart, so without a record they are null.
    flow["flowId"] = trimmedOrNull(source ? source->flowId : std::nullopt);
    flow["flowName"] = trimmedOrNull(source ? source->flowName : std::nullopt);
    flow["taskId"] = trimmedOrNull(pick(&VisualizationCreationSource::taskId, in.sourceTaskId));
    flow["taskName"] = trimmedOrNull(pick(&VisualizationCreationSource::taskName, in.sourceTaskName));
    flow["creationSourceType"] = source ? Json(std::string(enumId(source->type))) : Json(nullptr);
    return flow;
}

}  // namespace

Json buildQxjPngMetadataJson(const QxjPngMetadataInputs& in) {
    const VisualizationConfig& config = in.config;
    std::string name;
    // The name handed in comes first, then the record's, then the resolved title. A name that is
    // present but blank is still taken and ends up empty after trimming.
    if (in.visualizationName) name = *in.visualizationName;
    else if (in.record) name = in.record->name;
    else name = config.resolvedTitle();
    std::optional<std::string> tableId = in.sourceTableId;
    if (!tableId && in.record) tableId = in.record->sourceTableId;

    // ordered_json keeps insertion order, so the order of these assignments is the key order of
    // the document.
    Json json = Json::object();
    json["qxjVersion"] = applicationVersion();
    json["application"] = "Fernhollow";
    json["exportDateTime"] = formatVisualizationTime(in.exportMoment);
    json["visualizationName"] = trim(name);
    json["title"] = config.resolvedTitle();
    json["subtitle"] = visualization_json::optionalText(config.subtitle);
    json["visualizationType"] = std::string(enumId(config.chartType));
    json["visualizationTypeDisplay"] = std::string(displayName(config.chartType));
    // Without a record the id is an empty string, while the two dates further down become null.
    json["visualizationId"] = in.record ? in.record->visualizationId : std::string();
    json["settings"] = config.toJson();
    json["sourceTable"] = visualization_json::optionalText(in.sourceTable);
    json["sourceTableId"] = trim(tableId.value_or(""));
    json["sourceFlow"] = sourceFlowOf(in);
    json["query"] = visualization_json::optionalText(in.query);
    json["selectedFields"] = selectedFieldsForConfig(config);
    json["filters"] = Json{{"excludeBlankCategories", config.excludeBlankCategories}};
    json["sorting"] = Json{{"sortDescending", config.sortDescending}};
    json["recordCount"] = in.recordCount;
    json["createdDate"] = timeOrNull(in.record ? in.record->createdDate : std::nullopt);
    json["modifiedDate"] = timeOrNull(in.record ? in.record->modifiedDate : std::nullopt);
    return json;
}

std::string qxjPngMetadataText(const Json& document) { return config_text::dumpCompact(document); }

std::optional<std::string> queryForConfig(const VisualizationConfig& config) {
    try {
        // No field check is needed before this call: the scatter builder throws when required
        // fields are missing, and the handler below turns that into none.
        if (config.chartType == VisualizationChartType::scatter) return ScatterQueryBuilder::build(config, kExportPointLimit);
        if (!config.hasRequiredFields()) return std::nullopt;
        return PieAggregationQueryBuilder::build(config);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> selectedFieldsForConfig(const VisualizationConfig& config) {
    std::vector<std::string> fields;
    const auto addIfSet = [&fields](const std::string& field) {
        if (!isBlank(field)) fields.push_back(field);
    };
    if (config.chartType == VisualizationChartType::scatter) {
        // Axis and tooltip fields go in unchecked; the erase at the end removes the blank ones
        // among them.
        fields = {config.xAxisField, config.yAxisField};
        addIfSet(config.groupField);
        addIfSet(config.pointLabelField);
        // A size field that is filled in but not used for sizing is left out, since the chart does
        // not draw it.
        if (config.isBubbleSizing()) addIfSet(config.bubbleSizeField);
        fields.insert(fields.end(), config.tooltipFields.begin(), config.tooltipFields.end());
    } else {
        fields = {config.categoryField, config.valueField};
        addIfSet(config.groupField);
        addIfSet(config.secondaryValueField);
    }
    // Duplicates stay: X field "a", Y field "b" and tooltip fields "a" and "" give a, b, a.
    std::erase_if(fields, [](const std::string& field) { return isBlank(field); });
    return fields;
}

}  // namespace fernhollow
