/*
 * Reads and writes the text form of a Unique task's settings, where the part before the first "|"
 * holds the keys and the next one the mode.
 */
#include "core/models/unique_config.h"

#include "core/utils/config_text.h"

namespace fernhollow {

UniqueConfig UniqueConfig::parse(std::string_view text) {
    UniqueConfig config;
    if (text.empty()) return config;
    const auto parts = config_text::split(text, '|');
    // parts[0] relies on split returning at least one part for a non-empty text.
    if (!parts[0].empty()) config.keyFields = config_text::trimmedParts(parts[0]);
    if (parts.size() > 1) config.mode = parseMode(parts[1]);
    return config;
}

std::string UniqueConfig::encode() const { return config_text::join(keyFields, ",") + "|" + modeText(mode); }

UniqueMode UniqueConfig::parseMode(std::string_view text) {
    const std::string t = config_text::toLower(config_text::trim(text));
    if (t == "unique") return UniqueMode::uniqueOnly;
    if (t == "duplicates") return UniqueMode::duplicatesOnly;
    // Unknown or empty words fall back to all, so a bad mode is never reported.
    return UniqueMode::all;
}

std::string UniqueConfig::modeText(UniqueMode mode) {
    switch (mode) {
        case UniqueMode::uniqueOnly: return "unique";
        case UniqueMode::duplicatesOnly: return "duplicates";
        case UniqueMode::all: break;
    }
    return "all";
}

}  // namespace fernhollow
