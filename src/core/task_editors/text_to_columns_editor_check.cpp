/*
 * Judges whether a field type can be split, names the first problem that keeps a Text to Columns
 * configuration from being saved, and previews the names of the new columns. The functions keep no
 * state, so an editor can call them again after each change. Counts and name roots come from the
 * configuration's own methods.
 */
#include "core/task_editors/text_to_columns_editor_check.h"

#include <vector>

#include "core/utils/config_text.h"

namespace fernhollow {

bool isTextLikeFieldType(std::string_view type) {
    // Text words are tried before number and date words, so a type holding both counts as text.
    // "VARCHAR(10)" matches "char" and passes, "BIGINT" matches "int" and fails, and "blob"
    // matches neither list and passes.
    const std::string t = config_text::toLower(config_text::trim(type));
    if (t.empty()) return true;
    for (const char* word : {"char", "string", "text"}) {
        if (t.find(word) != std::string::npos) return true;
    }
    for (const char* word : {"num", "int", "double", "float", "decimal", "date", "time", "bool", "logical"}) {
        if (t.find(word) != std::string::npos) return false;
    }
    return true;
}

std::string textToColumnsValidationMessage(const TextToColumnsConfig& typed) {
    const bool customMissing =
        typed.delimiterPreset == TextToColumnsDelimiterPreset::custom && typed.customDelimiter.empty();
    // The count alone: any source and delimiter.
    TextToColumnsConfig countOnly = typed;
    countOnly.sourceField = "x";
    countOnly.customDelimiter = " ";
    const std::string count = config_text::trim(typed.numColumnsRaw);
    const bool countOk = count.empty() || countOnly.isComplete();  // blank is saved as 3
    // The suffix is stored between "|" separators without escaping: a "|" in it would shift
    // every later part of the stored text.
    const bool suffixOk = typed.suffix.find('|') == std::string::npos;
    if (!config_text::isBlank(typed.sourceField) && countOk && !customMissing && suffixOk) return {};
    if (config_text::isBlank(typed.sourceField)) return "Select a source field.";
    // A blank count is fine alone, but together with a missing custom delimiter it is the first
    // thing asked for.
    if (count.empty() && customMissing) return "Enter number of columns (1\u201320) or a {{variable}}.";
    if (!countOk) return "Number of columns must be 1\u201320, or a {{variable}}.";
    if (customMissing) return "Enter a custom delimiter.";
    return "The suffix cannot contain \"|\".";
}

std::string textToColumnsPreview(const TextToColumnsConfig& config) {
    const std::string root = config.effectiveNameRoot();
    if (config_text::isBlank(config.sourceField)) return {};
    std::vector<std::string> names;
    for (int n = 1; n <= config.numColumns(); ++n) names.push_back(root + config.suffix + std::to_string(n));
    // Four names are listed in full. From five on, the first three and the last are shown, so the
    // indexes below always exist.
    if (names.size() < 5) return config_text::join(names, ", ");
    return names[0] + ", " + names[1] + ", " + names[2] + ", \u2026 " + names.back();
}

}  // namespace fernhollow
