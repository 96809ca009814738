#include "core/models/sort_order_config.h"

#include "core/utils/config_text.h"

namespace fernhollow {

std::vector<SortOrderEntry> parseSortOrderConfig(std::string_view text) {
    std::vector<SortOrderEntry> entries;
    // A blank text holds no entry: one blank entry would be written back as nothing.
    if (config_text::isBlank(text)) return entries;
    for (const auto& raw : config_text::split(text, ',')) {
        const std::string part = config_text::trim(raw);
        SortOrderEntry entry;
        entry.field = part;
        const auto blank = part.find_last_of(" \t");
        if (blank != std::string::npos) {
            const std::string word = config_text::toUpper(part.substr(blank + 1));
            if (word == "ASC" || word == "DESC") {
                entry.field = config_text::trim(part.substr(0, blank));
                entry.direction = word;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string encodeSortOrderConfig(const std::vector<SortOrderEntry>& entries) {
    std::vector<std::string> parts;
    // An empty entry (a stray comma) stays an empty part: " ASC" would read back as a field "ASC".
    for (const auto& e : entries) parts.push_back(e.field.empty() ? std::string() : e.field + " " + e.direction);
    return config_text::join(parts, ",");
}

}  // namespace fernhollow
