#include "core/models/text_to_columns_config.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct PresetRow {
    TextToColumnsDelimiterPreset preset;
    const char* name;
    // Null for custom, whose delimiter is held in the config instead.
    const char* delimiter;
};

const std::vector<PresetRow>& presetRows() {
    using P = TextToColumnsDelimiterPreset;
    static const std::vector<PresetRow> rows = {
        {P::comma, "comma", ","}, {P::tab, "tab", "\t"},   {P::space, "space", " "},   {P::semicolon, "semicolon", ";"},
        {P::pipe, "pipe", "|"},   {P::colon, "colon", ":"}, {P::custom, "custom", nullptr},
    };
    return rows;
}

// A decimal integer with an optional sign; none for anything else (or out of range).
std::optional<long long> parseInteger(const std::string& text) {
    std::string_view v = text;
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The end pointer must reach the end of the text, so "3a" gives none although its first digit
    // parses.
    if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
    return value;
}

}  // namespace

TextToColumnsConfig TextToColumnsConfig::parse(std::string_view text) {
    TextToColumnsConfig config;
    if (text.empty()) return config;
    const auto parts = config_text::split(text, '|');
    config.sourceField = parts[0];
    // A part that is present but empty replaces the default "_", so a config can have no suffix.
    // An empty count part, by contrast, keeps "3".
    if (parts.size() > 1) config.suffix = parts[1];
    if (parts.size() > 2) config.delimiterPreset = parsePreset(parts[2]);
    if (parts.size() > 3 && !parts[3].empty()) config.numColumnsRaw = parts[3];
    if (parts.size() > 4) config.outputNameRoot = parts[4];
    // Text that cannot be decoded is kept as written.
    if (parts.size() > 5) config.customDelimiter = config_text::decodeUriComponent(parts[5]).value_or(parts[5]);
    config.splitToRows = parts.size() > 6 && parts[6] == "rows";
    return config;
}

std::string TextToColumnsConfig::encode() const {
    // An empty count part reads back as 3: a cleared count is written as one blank, which reads
    // back as the blank (incomplete) count it is.
    const std::string count = config_text::isBlank(numColumnsRaw) ? " " : config_text::trim(numColumnsRaw);
    // The delimiter is URI-encoded so that a "|" inside it becomes %7C and does not split the
    // text. Source field "Name" with defaults gives "Name|_|comma|3||", and the rows form gives
    // "Name|_|comma|3|||rows".
    return config_text::trim(sourceField) + "|" + suffix + "|" + presetName(delimiterPreset) + "|" + count + "|" +
           config_text::trim(outputNameRoot) + "|" +
           config_text::encodeUriComponent(customDelimiter) + (splitToRows ? "|rows" : "");
}

TextToColumnsConfig TextToColumnsConfig::withNumColumns(std::string sourceField, std::string suffix,
                                                        TextToColumnsDelimiterPreset preset,
                                                        std::string customDelimiter, std::string outputNameRoot,
                                                        int count) {
    TextToColumnsConfig config;
    config.sourceField = std::move(sourceField);
    config.suffix = std::move(suffix);
    config.delimiterPreset = preset;
    config.customDelimiter = std::move(customDelimiter);
    config.outputNameRoot = std::move(outputNameRoot);
    // A count of 0 is stored as "1" and 50 as "20".
    config.numColumnsRaw = std::to_string(std::clamp(count, 1, 20));
    return config;
}

TextToColumnsDelimiterPreset TextToColumnsConfig::parsePreset(std::string_view text) {
    const std::string t = config_text::toLower(config_text::trim(text));
    for (const auto& row : presetRows()) {
        if (t == row.name) return row.preset;
    }
    // Unknown and empty names read as comma, the same preset a new config starts with.
    return TextToColumnsDelimiterPreset::comma;
}

TextToColumnsDelimiterPreset TextToColumnsConfig::presetForDelimiter(std::string_view delimiter) {
    for (const auto& row : presetRows()) {
        // The null test must come first, because comparing a string_view with a null pointer is
        // undefined. "," gives comma, while "||" matches no row and gives custom.
        if (row.delimiter != nullptr && delimiter == row.delimiter) return row.preset;
    }
    return TextToColumnsDelimiterPreset::custom;
}

std::string TextToColumnsConfig::presetName(TextToColumnsDelimiterPreset preset) {
    for (const auto& row : presetRows()) {
        if (row.preset == preset) return row.name;
    }
    return "comma";
}

bool TextToColumnsConfig::hasVariablePlaceholder(std::string_view text) {
    // At least one character is needed between the braces: "{{n}}" qualifies, "{{}}" does not.
    static const ConfigRegex placeholder(R"(\{\{[^}]+\}\})");
    return placeholder.matches(text);
}

int TextToColumnsConfig::numColumns() const {
    const std::string raw = config_text::trim(numColumnsRaw);
    // The number behind a placeholder is not known here, so the upper limit is used.
    if (hasVariablePlaceholder(raw)) return 20;
    const long long value = parseInteger(raw).value_or(3);
    // Clamping happens before the narrowing cast, so a huge value cannot wrap: 50 gives 20, 0
    // gives 1, and "abc" has already become 3.
    return static_cast<int>(std::clamp<long long>(value, 1, 20));
}

bool TextToColumnsConfig::numColumnsIsVariable() const { return hasVariablePlaceholder(config_text::trim(numColumnsRaw)); }

bool TextToColumnsConfig::suffixIsVariable() const { return hasVariablePlaceholder(suffix); }

// A placeholder cannot be resolved here, so names use "_" in its place.
std::string TextToColumnsConfig::schemaSuffix() const { return suffixIsVariable() ? "_" : suffix; }

std::string TextToColumnsConfig::effectiveNameRoot() const {
    const std::string root = config_text::trim(outputNameRoot);
    return root.empty() ? config_text::trim(sourceField) : root;
}

std::vector<std::string> TextToColumnsConfig::outputColumnNames() const {
    std::vector<std::string> names;
    const std::string root = effectiveNameRoot();
    const std::string sep = schemaSuffix();
    // Source field "Name" with suffix "_", count 3 and no name root gives Name_1, Name_2 and
    // Name_3. A placeholder count gives 20 names.
    for (int n = 1; n <= numColumns(); ++n) names.push_back(root + sep + std::to_string(n));
    return names;
}

bool TextToColumnsConfig::isComplete() const {
    if (config_text::isBlank(sourceField)) return false;
    const std::string raw = config_text::trim(numColumnsRaw);
    if (raw.empty()) return false;
    if (!hasVariablePlaceholder(raw)) {
        const auto value = parseInteger(raw);
        // Out-of-range counts are refused here, not clamped, so 25 is incomplete although
        // numColumns() returns 20.
        if (!value || *value < 1 || *value > 20) return false;
    }
    // Only the custom preset needs a delimiter text. The test is for empty, not blank, so a single
    // space is accepted.
    return delimiterPreset != TextToColumnsDelimiterPreset::custom || !customDelimiter.empty();
}

}  // namespace fernhollow
