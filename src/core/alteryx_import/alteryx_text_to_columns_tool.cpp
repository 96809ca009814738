// Text to Columns: a split into columns, or into rows.
#include <charconv>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/text_to_columns_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::replaceAll;
using config_text::startsWith;
using config_text::trim;
using R = AlteryxConfigReader;

// The first of the tags that holds a setting, as its text or as its "value" attribute (the form
// the workflow files write, with the tool's own spelling "Delimeters").
std::optional<std::string> firstTagText(const std::optional<std::string>& configXml,
                                        std::initializer_list<const char*> tags) {
    for (const char* tag : tags) {
        if (auto text = R::tagText(configXml, tag)) return text;
        if (auto value = R::attribute(configXml, tag, "value"); value && !value->empty()) {
            return AlteryxFieldSanitize::decodeXmlEntities(*value);
        }
    }
    return std::nullopt;
}

std::string sanitizeOutputRoot(const std::string& text) {
    std::string out;
    bool pending = false;
    for (char c : trim(text)) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word) {
            pending = true;
            continue;
        }
        if (pending && !out.empty()) out += '_';
        pending = false;
        out += c;
    }
    if (pending && !out.empty()) out += '_';  // a trailing "_" stays
    return out;
}

int columnCount(const std::string& text) {
    const std::string trimmed = trim(text);
    long long value = 3;
    const auto [ptr, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || ec != std::errc() || ptr != trimmed.data() + trimmed.size()) value = 3;
    return static_cast<int>(std::clamp<long long>(value, 1, 20));
}

bool hasSplitToRowsSetting(const std::optional<std::string>& configXml) {
    static const ConfigRegex element(R"(<SplitToRows\b)", true);
    return configXml && element.matches(*configXml);
}

bool hasRootSetting(const std::optional<std::string>& configXml) {
    static const ConfigRegex element(R"(<(?:Root|RootName|OutputRoot)\b)", true);
    return configXml && element.matches(*configXml);
}

int columnCountSetting(const std::optional<std::string>& configXml) {
    return columnCount(firstTagText(configXml, {"NumFields", "NumCols", "NumberOfColumns"}).value_or("3"));
}

}  // namespace

TextToColumnsConfig textToColumnsConfigFromAlteryx(const std::optional<std::string>& configXml) {
    const std::string source = AlteryxFieldSanitize::fieldName(
        trim(R::tagText(configXml, "Field").value_or(R::attribute(configXml, "Field", "field").value_or(""))));
    // A blank is a delimiter of its own: only the ends of the setting's line breaks are trimmed.
    std::string delimiter = firstTagText(configXml, {"Delimeters", "Delimiters", "Delimiter"}).value_or(",");
    if (delimiter.find_first_not_of(" ") != std::string::npos) delimiter = trim(delimiter);
    delimiter = replaceAll(replaceAll(replaceAll(delimiter, "\\t", "\t"), "\\s", " "), "\\n", "\n");
    delimiter = replaceAll(delimiter, "\\r", "\r");
    const auto preset = TextToColumnsConfig::presetForDelimiter(delimiter);
    const int count = columnCountSetting(configXml);
    const std::string root = sanitizeOutputRoot(firstTagText(configXml, {"Root", "RootName", "OutputRoot"}).value_or(""));

    std::string suffix;
    std::string nameRoot;
    if (!root.empty() && root != source) {
        if (startsWith(root, source)) suffix = root.substr(source.size());
        else nameRoot = root;
    }
    TextToColumnsConfig config = TextToColumnsConfig::withNumColumns(
        source, suffix, preset, preset == TextToColumnsDelimiterPreset::custom ? delimiter : std::string(), nameRoot,
        count);
    config.splitToRows = textToColumnsSplitToRows(configXml);
    return config;
}

bool textToColumnsSplitToRows(const std::optional<std::string>& configXml) {
    if (!configXml) return false;
    // The older form writes no SplitToRows: a split to rows is one field and no root for new
    // columns, where a split to columns always names its root (empty or not).
    if (!hasSplitToRowsSetting(configXml)) return !hasRootSetting(configXml) && columnCountSetting(configXml) == 1;
    static const ConfigRegex flag(R"re(<SplitToRows[^>]*\bvalue\s*=\s*"(?-i:True|true|1)")re", true);
    if (flag.matches(*configXml)) return true;
    const std::string text = config_text::toLower(trim(R::tagText(configXml, "SplitToRows").value_or("")));
    return text == "true" || text == "1";
}

Json mapTextToColumns(const AlteryxMappingContext& context) {
    AlteryxTaskSpec spec = context.spec("Text to Columns");
    spec.inputData = textToColumnsConfigFromAlteryx(context.tool.configXml).encode();
    return AlteryxTaskBuilder::task(spec);
}

namespace {

AlteryxClassification columnsReview(const AlteryxToolNode& tool, const TextToColumnsConfig& config) {
    const std::string preset = TextToColumnsConfig::presetName(config.delimiterPreset);
    // Alteryx splits at each character of the setting; the columns form splits at the whole text.
    if (config.delimiterPreset == TextToColumnsDelimiterPreset::custom && config.customDelimiter.size() > 1) {
        return {"Text to Columns → Text to Columns (" + std::to_string(config.numColumns()) +
                    " cols): Alteryx splits at each of the delimiter characters, the task at the whole text; "
                    "confirm the delimiter.",
                AlteryxImportOutcome::needsAttention};
    }
    // The columns form trims its pieces, gives an empty piece as NULL and drops the pieces beyond
    // the last column, where Alteryx keeps blanks and empty texts and by default leaves the rest
    // in the last column.
    std::string note = "Text to Columns → Text to Columns (" + std::to_string(config.numColumns()) + " cols, " + preset +
                       "). The task trims each piece and leaves an empty one NULL";
    const std::string extra = config_text::toLower(R::tagText(tool.configXml, "ErrorHandling").value_or("last"));
    if (!config_text::contains(extra, "drop")) {
        note += "; the pieces beyond the last column are dropped, where Alteryx keeps them in the last column";
    }
    return {note + ".", AlteryxImportOutcome::needsAttention};
}

}  // namespace

AlteryxClassification classifyTextToColumns(const AlteryxToolNode& tool, const Json& task) {
    const TextToColumnsConfig config = TextToColumnsConfig::parse(task.value("inputData", std::string()));
    if (!config.isComplete()) {
        return {"Text to Columns incomplete — set source field, delimiter, and column count.",
                AlteryxImportOutcome::needsAttention};
    }
    if (config.splitToRows) {
        return {"Text to Columns → Text to Columns, one row per piece (" +
                    TextToColumnsConfig::presetName(config.delimiterPreset) + ").",
                AlteryxImportOutcome::mappedDirect};
    }
    AlteryxClassification review = columnsReview(tool, config);
    // Neither a SplitToRows setting nor a root for new columns: the form does not say which split
    // the tool makes.
    if (!hasSplitToRowsSetting(tool.configXml) && !hasRootSetting(tool.configXml)) {
        review.note = "The tool's settings do not say whether it splits to rows or to columns (no SplitToRows, no "
                      "RootName); it is converted to columns: choose rows in the task if the tool splits to rows. " +
                      review.note;
    }
    return review;
}

}  // namespace fernhollow::alteryx_mappings
