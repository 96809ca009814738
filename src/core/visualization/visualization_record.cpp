/*
 * Converts a visualization record between three forms: the chart configuration, the record's own
 * fields and the JSON that is stored. fromConfig builds the record, and fromJson goes through it
 * before setting the name and chart type again. toConfig is the way back, and toJson starts from
 * its result. The record's type, source table and title exist twice, in its public fields and in
 * the private settings; the public fields count, and toConfig lays them over the settings.
 */
#include "core/visualization/visualization_record.h"

#include "core/utils/config_text.h"
#include "core/visualization/visualization_json_text.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// An absent time becomes null, so the key is still written; timeOf reads that null as none.
Json timeJson(const std::optional<DbTimestamp>& time) {
    return time ? Json(formatVisualizationTime(*time)) : Json(nullptr);
}

// None here lets a loader put in a time from elsewhere, as the repository does with the table's
// own columns.
std::optional<DbTimestamp> timeOf(const Json& object, const char* key) {
    const auto text = visualization_json::textOf(object, key);
    return text ? parseVisualizationTime(*text) : std::nullopt;
}

}  // namespace

// These words are stored in the JSON and read back by visualizationCreationSourceTypeFromId, so a
// change here must be made there too, or older records read as manual.
std::string_view enumId(VisualizationCreationSourceType value) {
    switch (value) {
        case VisualizationCreationSourceType::flow: return "flow";
        case VisualizationCreationSourceType::script: return "script";
        case VisualizationCreationSourceType::manual: break;
    }
    return "manual";
}

VisualizationCreationSourceType visualizationCreationSourceTypeFromId(std::string_view id) {
    const std::string key = config_text::toLower(config_text::trim(id));
    if (key == "flow") return VisualizationCreationSourceType::flow;
    if (key == "script") return VisualizationCreationSourceType::script;
    return VisualizationCreationSourceType::manual;
}

const VisualizationCreationSource& VisualizationCreationSource::manualSource() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const VisualizationCreationSource source;
    return source;
}

// Ids and names that are not set are written as null, so the object has the same keys for each
// type of source.
Json VisualizationCreationSource::toJson() const {
    Json json = Json::object();
    json["type"] = std::string(enumId(type));
    json["flowId"] = visualization_json::optionalText(flowId);
    json["flowName"] = visualization_json::optionalText(flowName);
    json["taskId"] = visualization_json::optionalText(taskId);
    json["taskName"] = visualization_json::optionalText(taskName);
    json["scriptId"] = visualization_json::optionalText(scriptId);
    json["scriptName"] = visualization_json::optionalText(scriptName);
    return json;
}

VisualizationCreationSource VisualizationCreationSource::fromJson(const Json& object) {
    if (!object.is_object()) return manualSource();
    using visualization_json::textOf;
    VisualizationCreationSource source;
    // A missing or unknown type reads as manual, yet the ids and names below are still kept.
    source.type = visualizationCreationSourceTypeFromId(textOf(object, "type").value_or(""));
    source.flowId = textOf(object, "flowId");
    source.flowName = textOf(object, "flowName");
    source.taskId = textOf(object, "taskId");
    source.taskName = textOf(object, "taskName");
    source.scriptId = textOf(object, "scriptId");
    source.scriptName = textOf(object, "scriptName");
    return source;
}

VisualizationRecord VisualizationRecord::fromConfig(const VisualizationConfig& config, std::string visualizationId,
                                                    std::string sourceTableId, std::string sourceTableName,
                                                    VisualizationCreationSource creationSource,
                                                    std::optional<DbTimestamp> createdDate,
                                                    std::optional<DbTimestamp> modifiedDate) {
    VisualizationRecord record;
    // The same text serves as name and title; callers that want another name set it on the
    // returned record, as fromJson does.
    std::string title = config_text::trim(config.resolvedTitle());
    if (title.empty()) title = "Visualization";
    record.visualizationId = std::move(visualizationId);
    record.name = title;
    record.chartType = config.chartType;
    record.sourceTableId = std::move(sourceTableId);
    record.sourceTableName = std::move(sourceTableName);
    record.title = title;
    record.creationSource = std::move(creationSource);
    record.createdDate = createdDate;
    record.modifiedDate = modifiedDate;
    // The whole configuration is kept, including a type, table and title that go stale once the
    // public fields change.
    record.settings_ = config;
    return record;
}

// After copyWith sets the title "Sales v2" the settings may still say "Sales"; the overlay here
// makes the chart say "Sales v2". Read the chart through this method, not from settings_.
VisualizationConfig VisualizationRecord::toConfig() const {
    return settings_.copyWith({.chartType = chartType, .sourceTable = sourceTableName, .title = title});
}

VisualizationRecord VisualizationRecord::copyWith(const VisualizationRecordChanges& changes) const {
    VisualizationRecord copy = *this;
    if (changes.visualizationId) copy.visualizationId = *changes.visualizationId;
    if (changes.name) copy.name = *changes.name;
    if (changes.chartType) copy.chartType = *changes.chartType;
    if (changes.sourceTableName) copy.sourceTableName = *changes.sourceTableName;
    if (changes.title) copy.title = *changes.title;
    if (changes.creationSource) copy.creationSource = *changes.creationSource;
    // An unset date means no change, so a date can be replaced but not cleared this way.
    if (changes.createdDate) copy.createdDate = changes.createdDate;
    if (changes.modifiedDate) copy.modifiedDate = changes.modifiedDate;
    return copy;
}

Json VisualizationRecord::toJson() const {
    // The chart's keys come first because ordered_json keeps the order of insertion. A key that
    // the chart had already written would keep its place and take the new value.
    Json json = toConfig().toJson();
    json["visualizationId"] = visualizationId;
    json["itemType"] = "visualization";
    json["name"] = name;
    json["sourceTableId"] = sourceTableId;
    json["sourceTableName"] = sourceTableName;
    json["creationSource"] = creationSource.toJson();
    json["createdDate"] = timeJson(createdDate);
    json["modifiedDate"] = timeJson(modifiedDate);
    return json;
}

VisualizationRecord VisualizationRecord::fromJson(const Json& given) {
    using visualization_json::firstText;
    using visualization_json::textOf;
    // Anything but an object becomes an empty one, so the lookups below find nothing and the
    // defaults apply.
    const Json object = given.is_object() ? given : Json::object();
    const std::string tableName = firstText(object, {"sourceTableName", "sourceTable"}).value_or("");
    VisualizationConfig config = VisualizationConfig::fromJson(object, tableName);
    // Set before fromConfig, which takes the record's title from the configuration. A JSON that
    // has a name but no title is thus titled by its name.
    if (const auto title = firstText(object, {"title", "name"})) config.title = title;
    const std::string id = firstText(object, {"visualizationId", "visualization_id"}).value_or("");
    // With only {"sourceTable": "orders"} both the table's id and its name become "orders".
    const std::string tableId = firstText(object, {"sourceTableId", "sourceTableName"}).value_or(tableName);
    const auto found = object.find("creationSource");
    const VisualizationCreationSource source = found != object.end() && found->is_object()
                                                   ? VisualizationCreationSource::fromJson(*found)
                                                   : VisualizationCreationSource::manualSource();
    VisualizationRecord record = fromConfig(config, id, tableId, tableName, source, timeOf(object, "createdDate"),
                                            timeOf(object, "modifiedDate"));
    // Replaces the name that fromConfig took from the title, so {"name": "A", "title": "B"} keeps
    // "A". The text is taken as it stands, without trimming.
    record.name = firstText(object, {"name", "title"}).value_or("Visualization");
    // Without this key the record keeps the type that the configuration settled on.
    if (const auto type = textOf(object, "chartType")) record.chartType = visualizationChartTypeFromId(*type);
    return record;
}

}  // namespace fernhollow
