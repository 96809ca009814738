// Find Replace: a Find and Replace task whose two inputs are known once the flow stands.
#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/find_replace_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::trim;
using R = AlteryxConfigReader;

// Reads one field name from a tag. A missing tag is handled as empty text, and as fieldName never
// returns an empty name, the result is then "Field" rather than an empty string.
std::string fieldSetting(const std::optional<std::string>& configXml, const char* tag) {
    return AlteryxFieldSanitize::fieldName(trim(R::tagText(configXml, tag).value_or("")));
}

// Reads the settings that stand in the tool's own XML. The two input tasks are not among them;
// buildFindReplaceInputData adds those. Both it and mapFindReplace start from this function, so
// the settings agree whichever of them wrote the input data.
FindReplaceConfig findReplaceConfigFromXml(const std::optional<std::string>& configXml) {
    FindReplaceConfig config;
    config.findWithinField = fieldSetting(configXml, "FieldFind");
    config.findValueField = fieldSetting(configXml, "FieldSearch");
    config.replaceWithField = fieldSetting(configXml, "ReplaceFoundField");
    config.findMode = FindReplaceConfig::fromAlteryxFindMode(R::tagText(configXml, "FindMode"));
    config.caseInsensitive = R::flagTrue(configXml, "NoCase");
    config.matchWholeWord = R::flagTrue(configXml, "MatchWholeWord");
    config.replaceMode = FindReplaceConfig::fromAlteryxReplaceMode(R::tagText(configXml, "ReplaceMode"));
    config.replaceMultipleFound = R::flagTrue(configXml, "ReplaceMultipleFound");
    // The tool replaces each place once; the task's own meaning applies every row in turn.
    config.replaceMultipleInOnePass = config.replaceMultipleFound;
    // The fields to append are searched for inside their own section, because Field elements
    // elsewhere in the config would otherwise land in the list. Without the section the list stays
    // empty.
    if (configXml && !configXml->empty()) {
        static const ConfigRegex section(R"(<ReplaceAppendFields>([\s\S]*?)</ReplaceAppendFields>)", true);
        static const ConfigRegex field(R"re(<Field\s[^>]*\bfield="([^"]*)")re", true);
        if (const auto match = section.search(*configXml)) {
            const std::string inner = *match->group(1);
            // The search runs over the inner text alone, so the offsets count from the start of
            // the section and not of the whole config.
            for (std::size_t offset = 0; const auto f = field.search(inner, offset);) {
                config.appendFields.push_back(AlteryxFieldSanitize::fieldName(trim(*f->group(1))));
                offset = f->end;
            }
        }
    }
    return config;
}

}  // namespace

// Gives the task its settings without its inputs, as the connections are not consulted here.
Json mapFindReplace(const AlteryxMappingContext& context) {
    AlteryxTaskSpec spec = context.spec("Find and Replace");
    spec.inputData = findReplaceConfigFromXml(context.tool.configXml).encode();
    return AlteryxTaskBuilder::task(spec);
}

// Works the config out afresh from the tool and then adds the input tasks. toolTask leads from a
// tool's id to the id of its task: with tool 3 mapped to "t1", a connection from 3 into port
// "Targets" sets findTaskId to "t1".
std::string buildFindReplaceInputData(const AlteryxToolNode& tool,
                                      const std::vector<AlteryxConnection>& alteryxConnections,
                                      const std::unordered_map<std::string, std::string>& toolTask) {
    FindReplaceConfig config = findReplaceConfigFromXml(tool.configXml);
    for (const auto& connection : alteryxConnections) {
        if (connection.destinationToolId != tool.toolId) continue;
        const auto origin = toolTask.find(connection.originToolId);
        // An origin without a task is passed over, which leaves that input as the config had it.
        if (origin == toolTask.end()) continue;
        const std::string port = config_text::toLower(trim(connection.destinationPort));
        // Each input answers to several port names, compared in lower case. A port with another
        // name sets nothing, and when two connections reach the same input the later one wins.
        if (port == "targets" || port == "find" || port == "f") config.findTaskId = origin->second;
        if (port == "source" || port == "replace" || port == "r") config.replaceTaskId = origin->second;
    }
    return config.encode();
}

// Returns text just when one pass and row by row can differ. With rows a→b and b→c, the text "a"
// becomes "b" in one pass but "c" when the rows are applied in turn. The text opens with a space
// so that it can follow another sentence.
std::string findReplaceReviewAddition(const std::string& inputData) {
    const FindReplaceConfig config = FindReplaceConfig::parse(inputData);
    if (!config.replaceMultipleInOnePass || !config.replaceMultipleFound ||
        config.replaceMode != FindReplaceReplaceMode::replaceText || config.findMode != FindReplaceFindMode::anyPart)
        return "";
    return " Multiple found items are replaced in one pass, as the tool does: at each place the first lookup row "
           "that matches wins, and a replacement is not searched again (a task made here applies every row in "
           "turn).";
}

// The order of the pair is fixed: the task searched in comes first, the one with the lookup rows
// second.
InputPair findReplaceInputs(const std::string& inputData) {
    const FindReplaceConfig config = FindReplaceConfig::parse(inputData);
    return {config.findTaskId, config.replaceTaskId};
}

}  // namespace fernhollow::alteryx_mappings
