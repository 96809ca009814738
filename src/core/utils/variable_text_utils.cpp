/*
 * Compares endings and strips the quotes from listed names.
 */
#include "core/utils/variable_text_utils.h"

namespace fernhollow::variable_text {

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    // The size check comes first because the subtraction would wrap for a shorter text.
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string unquoteListedName(std::string_view trimmedName) {
    // Two characters are required so that a lone quote does not serve as both ends.
    if (trimmedName.size() >= 2 && trimmedName.front() == '"' && trimmedName.back() == '"') {
        return replaceAll(trimmedName.substr(1, trimmedName.size() - 2), "\"\"", "\"");
    }
    return std::string(trimmedName);
}

}  // namespace fernhollow::variable_text
