// Union, Summarize and Cross Tab: tools that combine or aggregate records.
#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/crosstab_config.h"
#include "core/models/unset_task_settings.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

#include <algorithm>

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::join;
using config_text::trim;

// Used twice: as the message of the unset settings on the task and as the import note, so both
// tell the user the same.
constexpr const char* kSummarizeWithoutGroups =
    "Without a Group By field the Summarize task copies its input, where Alteryx writes one row of totals: set "
    "the Group By fields before running.";

std::vector<std::string> fieldAttributes(std::string_view text) {
    static const ConfigRegex field(R"re(<Field\s+field="([^"]*)")re", true);
    std::vector<std::string> names;
    // Each search resumes where the last match ended. The pattern cannot match empty text, so the
    // offset moves on and the loop ends.
    for (std::size_t offset = 0; const auto match = field.search(text, offset);) {
        names.push_back(AlteryxFieldSanitize::fieldName(*match->group(1)));
        offset = match->end;
    }
    return names;
}

// The setting may be an attribute or the text of the tag; the text is read only when there is no
// attribute. With neither, an empty name goes through the same clean-up.
std::string crossTabFieldSetting(const std::optional<std::string>& configXml, const char* tag) {
    auto value = AlteryxConfigReader::attribute(configXml, tag, "field");
    if (!value) value = AlteryxConfigReader::tagText(configXml, tag);
    return AlteryxFieldSanitize::fieldName(value.value_or(std::string()));
}


// The task as converted, with the settings the run waits for.
Json withUnsetSettings(Json task, const std::string& message) {
    // Stores the message together with the inputData the task has at this moment, so call this
    // only once inputData is final. A task without that key is recorded with an empty string.
    task["unsetSettings"] = UnsetTaskSettings{message, task.value("inputData", std::string())}.toJson();
    return task;
}

}  // namespace

// Returns the names as they stand in the XML, so callers that write them into a task must clean
// them first. The action is escaped and closed by a quote, which makes it match as a whole: "Sum"
// does not find "SumX". The field attribute must come directly before action.
std::vector<std::string> summarizeFields(const std::optional<std::string>& configXml, const std::string& action) {
    std::vector<std::string> names;
    if (!configXml) return names;
    const ConfigRegex entry(R"re(<SummarizeField\s+field="([^"]+)"\s+action=")re" +
                                AlteryxConfigReader::escapePattern(action) + "\"",
                            true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        names.push_back(*match->group(1));
        offset = match->end;
    }
    return names;
}

// Gives the origin tool ids in the order the Union lists its connections. An empty result means
// that no order is known: the switch is off, the section is missing, or a listed name has no
// connection into this tool. One unknown name discards the origins found so far, so a caller does
// not get a partial order.
std::vector<std::string> unionOutputOrder(const AlteryxToolNode& tool, const std::vector<AlteryxConnection>& connections) {
    std::vector<std::string> origins;
    if (!AlteryxConfigReader::flagTrue(tool.configXml, "SetOutputOrder")) return origins;
    static const ConfigRegex section(R"(<OutputOrder\b[^>]*>([\s\S]*?)</OutputOrder>)", true);
    static const ConfigRegex named(R"(<Connection\b[^>]*>([^<]*)</Connection>)", true);
    const std::string config = tool.configXml.value_or(std::string());
    const auto order = section.search(config);
    if (!order) return origins;
    const std::string listed = *order->group(1);
    for (std::size_t offset = 0; const auto match = named.search(listed, offset);) {
        offset = match->end;
        const std::string name = trim(AlteryxFieldSanitize::decodeXmlEntities(*match->group(1)));
        const auto feed = std::find_if(connections.begin(), connections.end(), [&](const AlteryxConnection& c) {
            return c.destinationToolId == tool.toolId && c.name == name;
        });
        // A name no connection carries leaves the order unknown: nothing is guessed.
        if (name.empty() || feed == connections.end()) return {};
        origins.push_back(feed->originToolId);
    }
    return origins;
}

// Writes the task ids in output order, closed by a bar: origins on tasks 4 and 7 give "4,7|". An
// origin that has no task makes the whole result nullopt, since leaving it out would silently drop
// an input.
std::optional<std::string> buildUnionInputData(const AlteryxToolNode& tool,
                                               const std::vector<AlteryxConnection>& alteryxConnections,
                                               const std::unordered_map<std::string, std::string>& toolTask) {
    std::vector<std::string> ids;
    for (const auto& origin : unionOutputOrder(tool, alteryxConnections)) {
        const auto task = toolTask.find(origin);
        if (task == toolTask.end()) return std::nullopt;
        config_text::appendOnce(ids, task->second);
    }
    if (ids.empty()) return std::nullopt;
    return join(ids, ",") + "|";
}

// inputData holds a readable note for the user here, not task ids; the ids in order come from
// buildUnionInputData.
Json mapUnion(const AlteryxMappingContext& context) {
    const std::string mode = AlteryxConfigReader::tagText(context.tool.configXml, "AutoResetMode").value_or("ByName");
    AlteryxTaskSpec spec = context.spec("Append");
    spec.inputData = context.tool.annotation.empty()
                         ? "Imported from Alteryx Union (" + mode + ") — review inputs in QXJ."
                         : "Alteryx Union (" + mode + "): " + context.tool.annotation;
    return AlteryxTaskBuilder::task(spec);
}

// Lower-cases the mode before testing it, so "ByPosition" and "bypos" both count as by position. A
// missing or unknown mode falls through to by name.
UnionFieldMapping unionFieldMapping(const AlteryxToolNode& tool) {
    const std::string mode = config_text::toLower(trim(AlteryxConfigReader::tagText(tool.configXml, "Mode").value_or("")));
    if (config_text::contains(mode, "manual")) return UnionFieldMapping::manual;
    if (config_text::startsWith(mode, "bypos") || mode == "position") return UnionFieldMapping::byPosition;
    return UnionFieldMapping::byName;
}

// Pairs each input's fields with those of the first input by position. On success, renames has one
// list per input, the first one empty: inputs (A, B) and (A, C) give an empty list and one with C
// to B. If problem is set, renames is empty. No inputs at all give neither renames nor a problem.
UnionPositionalRenames unionPositionalRenames(const std::vector<std::optional<std::vector<std::string>>>& inputFields) {
    UnionPositionalRenames out;
    for (std::size_t i = 0; i < inputFields.size(); ++i) {
        // All inputs are checked before a rename is made, as one unknown field list makes the
        // positions useless. Messages count inputs from 1.
        if (!inputFields[i] || inputFields[i]->empty()) {
            out.problem = "the fields of input " + std::to_string(i + 1) + " are not known here";
            return out;
        }
    }
    if (inputFields.empty()) return out;
    const std::vector<std::string>& first = *inputFields.front();
    out.renames.emplace_back();
    for (std::size_t i = 1; i < inputFields.size(); ++i) {
        const std::vector<std::string>& fields = *inputFields[i];
        if (fields.size() != first.size()) {
            out.problem = "input " + std::to_string(i + 1) + " has " + std::to_string(fields.size()) +
                          " fields where the first has " + std::to_string(first.size());
            out.renames.clear();
            return out;
        }
        auto& renames = out.renames.emplace_back();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // Equal names need no rename. Pairs refer to the input's old names: fields (B, A)
            // against (A, B) give both B to A and A to B, so applying them one after another would
            // mix the two up.
            if (fields[f] != first[f]) renames.emplace_back(fields[f], first[f]);
        }
    }
    return out;
}

// Meant for manual and by-position mappings only, since every kind but manual gets the by-position
// wording. The problem text is used just in that second case.
std::string unionFieldMapLoss(UnionFieldMapping mapping, const std::string& problem) {
    const std::string how = mapping == UnionFieldMapping::manual ? "by a field map set by hand, which is not converted"
                                                                 : "by position, and " + problem;
    return "The Union lines up its inputs' fields " + how +
           ": the Append stacks them by name. Rename the fields of each input to the names of the first before the "
           "Append, then set the Append's inputs.";
}

// Builds inputData as groups, sums, an empty part and 1, divided by bars: group Region with sum
// Amount gives "Region|Amount||1". The names are cleaned here because summarizeFields returns them
// raw.
Json mapSummarize(const AlteryxMappingContext& context) {
    const auto sanitized = [&](const char* action) {
        std::vector<std::string> names = summarizeFields(context.tool.configXml, action);
        for (auto& name : names) name = AlteryxFieldSanitize::fieldName(name);
        return join(names, ",");
    };
    AlteryxTaskSpec spec = context.spec("Summarize");
    // Sorted by the groups, as Alteryx writes them, so that a run gives its rows in one order.
    spec.inputData = sanitized("GroupBy") + "|" + sanitized("Sum") + "||1";
    // Without groups the task copies its input: the run waits until the settings are set.
    if (summarizeFields(context.tool.configXml, "GroupBy").empty()) {
        return withUnsetSettings(AlteryxTaskBuilder::task(spec), kSummarizeWithoutGroups);
    }
    return AlteryxTaskBuilder::task(spec);
}

// Only Group By and Sum become the task; every other action and every output name is listed.
AlteryxClassification classifySummarize(const AlteryxToolNode& tool, const Json&) {
    // The word boundary keeps the enclosing SummarizeFields tag from matching, and the optional
    // slash outside the group keeps the end of a self-closing tag out of the attributes.
    static const ConfigRegex entry(R"re(<SummarizeField\b([^>]*?)/?>)re", true);
    std::vector<std::string> dropped;
    std::vector<std::string> renamed;
    const std::string config = tool.configXml.value_or(std::string());
    for (std::size_t offset = 0; const auto match = entry.search(config, offset);) {
        offset = match->end;
        const std::string attributes = match->group(1).value_or(std::string());
        const std::string field = AlteryxConfigReader::attributeValue(attributes, "field").value_or("");
        const std::string action = AlteryxConfigReader::attributeValue(attributes, "action").value_or("");
        const std::string lowered = config_text::toLower(action);
        const auto rename = AlteryxConfigReader::attributeValue(attributes, "rename");
        // Each entry lands in one list at most. A Count of Id is noted as "Count of Id", and its
        // new name is not listed as well; a Sum of Amount renamed to Total is noted as "Amount →
        // Total".
        if (lowered != "groupby" && lowered != "sum") dropped.push_back(action + " of " + field);
        else if (rename && *rename != field) renamed.push_back(field + " → " + *rename);
    }
    std::string note;
    if (!dropped.empty() || !renamed.empty()) {
        note = "Only Group By and Sum are converted.";
        if (!dropped.empty()) note += " Not converted: " + join(dropped, ", ") + ".";
        if (!renamed.empty()) note += " Output names not kept: " + join(renamed, ", ") + ".";
        note += " Add them in the Summarize task.";
    }
    const std::string task = summarizeFields(tool.configXml, "GroupBy").empty()
                                 ? std::string(kSummarizeWithoutGroups)
                                 : "The Summarize task also writes a COUNT column, which Alteryx does not.";
    // The outcome is needsAttention even if every action was converted, because the extra COUNT
    // column or the missing groups still concern the user.
    return {note.empty() ? task : note + " " + task, AlteryxImportOutcome::needsAttention};
}

// Reads the group, header and data fields into a CrosstabConfig, which encodes them as the task's
// inputData. Missing settings get defaults, except for the group fields: without them the task is
// marked as waiting for its settings.
Json mapCrossTab(const AlteryxMappingContext& context) {
    const auto& configXml = context.tool.configXml;
    const std::string config = configXml.value_or(std::string());
    CrosstabConfig crosstab;
    static const ConfigRegex groupSection(R"(<GroupFields[^>]*>([\s\S]*?)</GroupFields>)", true);
    const auto group = groupSection.search(config);
    // Without a GroupFields section the whole configuration is searched for fields. A section that
    // is present but empty does not fall back and leaves rowFields empty.
    crosstab.rowFields = fieldAttributes(group ? std::string_view(*group->group(1)) : std::string_view(config));
    crosstab.columnFields = {crossTabFieldSetting(configXml, "HeaderField")};

    static const ConfigRegex method(R"re(<Method\s+method="([^"]*)")re", true);
    // Without a Method tag the values are summed.
    const auto methodMatch = method.search(config);
    const std::string methodText = methodMatch ? trim(*methodMatch->group(1)) : std::string("sum");
    static const ConfigRegex separator(R"(<Separator>([\s\S]*?)</Separator>)", true);
    const auto separatorMatch = separator.search(config);

    CrosstabAggSpec value;
    value.field = crossTabFieldSetting(configXml, "DataField");
    // Entities are decoded first, so that a CDATA wrapper written in escaped form can be
    // recognised and removed. The comma stands in only when the tag is missing.
    value.separator = separatorMatch ? AlteryxFieldSanitize::unwrapCdata(
                                           AlteryxFieldSanitize::decodeXmlEntities(*separatorMatch->group(1)))
                                     : std::string(",");
    // A method the parser knows is taken as it is. Otherwise any text containing "concat", in
    // whatever case, becomes concat, and the rest becomes sum.
    value.method = tryParseCrosstabAggMethod(methodText)
                       .value_or(config_text::contains(config_text::toLower(methodText), "concat")
                                     ? CrosstabAggMethod::concat
                                     : CrosstabAggMethod::sum);
    crosstab.valueSpecs = {value};

    AlteryxTaskSpec spec = context.spec("Crosstab");
    spec.inputData = crosstab.encodeWithMethods();
    spec.outputFieldList = AlteryxConfigReader::aclFieldsFromMetaInfo(AlteryxConfigReader::metaInfoFields(configXml));
    // Without groups the task is no pivot: the run waits until they are set.
    if (crosstab.rowFields.empty()) return withUnsetSettings(AlteryxTaskBuilder::task(spec), kCrossTabWithoutGroups);
    return AlteryxTaskBuilder::task(spec);
}

}  // namespace fernhollow::alteryx_mappings
