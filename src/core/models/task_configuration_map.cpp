/*
 * Expands a task's stored input text into a JSON map of named settings. Both getTaskConfiguration
 * methods start from the same four base keys and then let a decoder add the keys for the task's
 * type. AnalyticsTask finds the decoder by display name in a table, while AnalyticsTaskModel
 * switches over an enum with cases for five types. The decoders in the task_configuration_map
 * namespace serve both, the local ones serve the table. A type without a decoder keeps just the
 * base keys.
 */
#include "core/models/task_configuration_map.h"

#include <functional>
#include <iostream>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/models/crosstab_config.h"
#include "core/models/define_field_config.h"
#include "core/models/duplicates_config.h"
#include "core/models/find_replace_config.h"
#include "core/models/join_table_config.h"
#include "core/models/text_to_columns_config.h"
#include "core/models/unique_config.h"
#include "core/models/unpivot_config.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;
using Decoder = std::function<void(const std::string&, Json&)>;

void log(const std::string& line) { logTrace(line); }

std::string listText(const std::vector<std::string>& list) { return "[" + config_text::join(list, ", ") + "]"; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The filter and the export filename arrive as JSON so that a caller can pass null for an absent
// one; the key is then still there. The ordered map keeps these four keys ahead of the decoder's.
Json baseMap(const std::string& inputData, const Json& filter, const Json& exportFilename, const std::string& table) {
    Json map = Json::object();
    map["inputData"] = inputData;
    map["filter"] = filter;
    map["exportFilename"] = exportFilename;
    map["outputTableName"] = table;
    return map;
}

void addSummarizeKeys(const std::string& inputData, Json& map) {
    // Empty text adds no keys at all, not even empty lists, so readers of the map must cope with
    // absent keys.
    if (inputData.empty()) return;
    log("Parsing Summarize configuration: " + quoted(inputData));
    const auto parts = config_text::split(inputData, '|');
    log("Split into " + std::to_string(parts.size()) + " parts: " + listText(parts));
    // The lines below index parts 0 to 2, so fewer than three parts must stop here. "A|B" splits
    // into two and leaves the map as it was; parts after the third are ignored.
    if (parts.size() < 3) {
        log("Not enough parts in configuration string");
        return;
    }
    log("Part 0: " + quoted(parts[0]));
    log("Part 1: " + quoted(parts[1]));
    log("Part 2: " + quoted(parts[2]));
    const auto on = config_text::nonEmptyParts(parts[0]);
    const auto subtotal = config_text::nonEmptyParts(parts[1]);
    const auto other = config_text::nonEmptyParts(parts[2]);
    log("Summarize on fields after split: " + listText(on));
    log("Subtotal fields after split: " + listText(subtotal));
    log("Other fields after split: " + listText(other));
    map["summarizeOnFields"] = on;
    map["subtotalFields"] = subtotal;
    map["otherFields"] = other;
    log("Config after setting: " + listText(on) + " | " + listText(subtotal) + " | " + listText(other));
}

void addCrosstabKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    log("Parsing Cross Tab configuration: " + quoted(inputData));
    const auto config = CrosstabConfig::parse(inputData);
    map["rowFields"] = config.rowFields;
    map["columnFields"] = config.columnFields;
    // The names of the value fields go under "subtotalFields", a key the Summarize decoder fills
    // as well, so its meaning depends on the task type.
    map["subtotalFields"] = config.valueFieldNames();
    log("Config after setting: " + listText(config.rowFields) + " | " + listText(config.columnFields) + " | " +
        listText(config.valueFieldNames()));
}

void addUnpivotKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    const auto config = UnpivotConfig::parse(inputData);
    map["detailFields"] = config.detailFields;
    map["unpivotFields"] = config.unpivotFields;
    map["attributeColumn"] = config.attributeColumn;
    map["valueColumn"] = config.valueColumn;
    map["skipNulls"] = config.skipNulls;
    map["presort"] = config.presort;
}

void addUniqueKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    const auto config = UniqueConfig::parse(inputData);
    map["keyFields"] = config.keyFields;
    // The mode is stored as its text form, not as the number of the enum value, so readers compare
    // words.
    map["uniqueMode"] = UniqueConfig::modeText(config.mode);
}

void addTextToColumnsKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    const auto config = TextToColumnsConfig::parse(inputData);
    map["sourceField"] = config.sourceField;
    map["suffix"] = config.suffix;
    // The count and the raw member both go into the map, so a reader can work with the number or
    // show what the configuration holds.
    map["numColumns"] = config.numColumns();
    map["numColumnsRaw"] = config.numColumnsRaw;
    map["delimiterPreset"] = TextToColumnsConfig::presetName(config.delimiterPreset);
}

void addFindReplaceKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    const auto config = FindReplaceConfig::parse(inputData);
    map["findTaskId"] = config.findTaskId;
    map["replaceTaskId"] = config.replaceTaskId;
    map["findWithinField"] = config.findWithinField;
    map["findValueField"] = config.findValueField;
    // Both modes are encoded back to their configuration form here, so the map carries no bare
    // enum values.
    map["findMode"] = FindReplaceConfig::encodeFindMode(config.findMode);
    map["replaceMode"] = FindReplaceConfig::encodeReplaceMode(config.replaceMode);
    map["appendFields"] = config.appendFields;
}

// The field selections that the Join Table rule reads; an empty list means all fields of that
// input, as the generated SELECT does with p.* and s.*.
void addJoinTableKeys(const std::string& inputData, Json& map) {
    // There is no check for empty text as in the decoders above, because parse returns none for it
    // and the next line leaves the map untouched.
    const auto config = JoinTableConfig::parse(inputData);
    if (!config) return;
    map["primarySelectedFields"] = config_text::trimmedParts(config->primaryFields);
    map["secondarySelectedFields1"] = config_text::trimmedParts(config->secondaryFields);
}

void addDefineFieldKeys(const std::string& inputData, Json& map) {
    const auto definition = FieldDefinition::fromString(inputData);
    // Both keys are set even when the text is no definition; they are then empty texts, so readers
    // can rely on their presence.
    map["fieldName"] = definition ? definition->fieldName() : "";
    map["formula"] = definition ? definition->formula() : "";
    // This key appears only for a type that is set and not blank, so finding it in the map means a
    // type was confirmed.
    if (definition && definition->confirmedAclType() && !config_text::isBlank(*definition->confirmedAclType())) {
        map["confirmedAclType"] = *definition->confirmedAclType();
    }
}

// Several names can share one decoder, as the two spellings of Cross Tab do.
struct DecoderRow {
    std::vector<std::string> displayNames;
    Decoder decode;
};

// The names are compared exactly, case and blanks included, so a new row must carry the display
// name just as the task's type holds it. The table is built on the first call and reused
// afterwards.
const std::vector<DecoderRow>& canvasDecoders() {
    namespace m = task_configuration_map;
    static const std::vector<DecoderRow> rows = {
        {{"Extract Data"}, m::addExtractDataKeys},
        {{"Duplicates"}, m::addDuplicatesKeys},
        {{"Summarize"}, addSummarizeKeys},
        {{"Cross Tab", "Crosstab"}, addCrosstabKeys},
        {{"Unpivot"}, addUnpivotKeys},
        {{"Unique"}, addUniqueKeys},
        {{"Text to Columns"}, addTextToColumnsKeys},
        {{"Find and Replace"}, addFindReplaceKeys},
        {{"Join Table"}, addJoinTableKeys},
        {{"Total"}, m::addTotalKeys},
        {{"Statistics"}, m::addStatisticsKeys},
        {{"Benford Analysis"}, m::addBenfordKeys},
        {{"Define Field"}, addDefineFieldKeys},
    };
    return rows;
}

}  // namespace

namespace task_configuration_map {

void addExtractDataKeys(const std::string& inputData, Json& map) {
    // Empty text stands for all fields: the map then gets an empty list and false. The flag tests
    // the raw text, not the resulting list.
    const bool specific = !inputData.empty();
    map["selectedFields"] = specific ? config_text::nonBlankParts(inputData) : std::vector<std::string>{};
    map["selectSpecificFields"] = specific;
}

// Two pairs of keys come from the same text. The first pair is a plain split at the bars and needs
// two parts; the second comes from DuplicatesConfig, which also takes the rules into account.
void addDuplicatesKeys(const std::string& inputData, Json& map) {
    if (inputData.empty()) return;
    log("Parsing Duplicates configuration: " + quoted(inputData));
    const auto parts = config_text::split(inputData, '|');
    log("Split into " + std::to_string(parts.size()) + " parts: " + listText(parts));
    // Too few parts must not return here, unlike in Summarize: "A" alone skips the first pair of
    // keys, but the pair from DuplicatesConfig below is still set.
    if (parts.size() < 2) {
        log("Not enough parts in configuration string");
    } else {
        log("Part 0: " + quoted(parts[0]));
        log("Part 1: " + quoted(parts[1]));
        const auto detection = config_text::nonEmptyParts(parts[0]);
        const auto additional = config_text::nonEmptyParts(parts[1]);
        log("Duplicate detection fields after split: " + listText(detection));
        log("Additional fields after split: " + listText(additional));
        map["duplicateDetectionFields"] = detection;
        map["additionalFields"] = additional;
        log("Config after setting: " + listText(detection) + " | " + listText(additional));
    }
    // What the Duplicates field rule reads: the fields the generated statement compares and
    // carries, as the configuration (rules included) decides them.
    const auto config = DuplicatesConfig::parse(inputData);
    map["duplicatesOnFields"] = config.ruleFieldNames();
    map["otherFields"] = config.additionalFields;
}

// Nothing is checked for emptiness in this decoder or the next two, so their keys are set for
// empty text as well.
void addTotalKeys(const std::string& inputData, Json& map) { map["totalFields"] = config_text::trimmedParts(inputData); }

void addStatisticsKeys(const std::string& inputData, Json& map) { map["statisticsField"] = config_text::trim(inputData); }

void addBenfordKeys(const std::string& inputData, Json& map) {
    const auto config = parseBenfordInputData(inputData);
    map["benfordField"] = config.benfordField;
    map["benfordLeadingDigitCount"] = config.benfordLeadingDigitCount;
}

}  // namespace task_configuration_map

Json AnalyticsTask::getTaskConfiguration() const {
    Json map = baseMap(inputData, filter, exportFilename, outputTableName);
    // The first matching name wins and ends the search, so a name listed in two rows would use the
    // earlier row.
    for (const auto& row : canvasDecoders()) {
        for (const auto& name : row.displayNames) {
            if (name == type) {
                row.decode(inputData, map);
                return map;
            }
        }
    }
    return map;
}

Json AnalyticsTaskModel::getTaskConfiguration() const {
    // An absent value becomes a JSON null, which keeps it distinct from an empty text.
    auto optionalText = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    Json map = baseMap(inputData, optionalText(filter), optionalText(exportFilename), outputTableName);
    namespace m = task_configuration_map;
    switch (type) {
        case TaskType::duplicates:
            m::addDuplicatesKeys(inputData, map);
            break;
        case TaskType::extractData:
            m::addExtractDataKeys(inputData, map);
            if (inputData.empty()) {
                log("Extract Data configuration: no specific fields selected, using all fields");
            } else {
                // The list is read back from the map, so the log shows what was stored after blank
                // parts were dropped. The conversion holds because addExtractDataKeys stores a
                // list in both of its cases.
                log("Extract Data configuration: selectedFields=" + listText(map["selectedFields"].get<std::vector<std::string>>()) +
                    ", selectSpecificFields=true");
            }
            break;
        case TaskType::total:
            m::addTotalKeys(inputData, map);
            break;
        case TaskType::statistics:
            m::addStatisticsKeys(inputData, map);
            break;
        case TaskType::benfordAnalysis:
            m::addBenfordKeys(inputData, map);
            break;
        // Types without a case above return the base keys alone, with the input text still
        // undecoded under "inputData".
        default:
            break;
    }
    return map;
}

}  // namespace fernhollow
