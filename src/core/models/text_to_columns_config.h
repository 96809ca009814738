#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

enum class TextToColumnsDelimiterPreset { comma, tab, space, semicolon, pipe, colon, custom };

// Configuration of a Text to Columns task: six parts joined by "|" (source field, suffix, preset,
// column count, output name root, custom delimiter as a URI component), and "rows" after them
// for the rows form.
struct TextToColumnsConfig {
    std::string sourceField;
    std::string suffix = "_";
    TextToColumnsDelimiterPreset delimiterPreset = TextToColumnsDelimiterPreset::comma;
    std::string customDelimiter;
    std::string numColumnsRaw = "3";
    std::string outputNameRoot;
    // Each piece becomes a row of its own in place of the source value (written as a seventh
    // part "rows"); the column count and names are then unused.
    bool splitToRows = false;

    static TextToColumnsConfig parse(std::string_view text);
    std::string encode() const;

    // A config whose column count is the given number clamped to 1..20.
    static TextToColumnsConfig withNumColumns(std::string sourceField, std::string suffix,
                                              TextToColumnsDelimiterPreset preset, std::string customDelimiter,
                                              std::string outputNameRoot, int count);

    static TextToColumnsDelimiterPreset parsePreset(std::string_view text);
    static TextToColumnsDelimiterPreset presetForDelimiter(std::string_view delimiter);
    static std::string presetName(TextToColumnsDelimiterPreset preset);
    // The text holds a {{variable}} placeholder.
    static bool hasVariablePlaceholder(std::string_view text);

    int numColumns() const;
    bool numColumnsIsVariable() const;
    bool suffixIsVariable() const;
    std::string schemaSuffix() const;
    std::string effectiveNameRoot() const;
    std::vector<std::string> outputColumnNames() const;
    bool isComplete() const;

    bool operator==(const TextToColumnsConfig&) const = default;
};

}  // namespace fernhollow
