/*
 * Turns the Flatten File settings into one "|"-separated text and back. Reading takes the parts
 * that are there and leaves the defaults for the rest, and both directions cut the delimiter and
 * the quote to one character.
 */
#include "core/models/flatten_file_config.h"

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr std::string_view kEncodedBar = "%7C";

// One character: the first of the text, the default when empty.
std::string character(const std::string& text, const std::string& fallback) {
    if (text.empty()) return fallback;
    // Tested before the cut below, which would shorten "%7C" to "%".
    if (text == kEncodedBar) return "|";
    // A whole UTF-8 character, never the first byte of one.
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, length);
}

std::string encodeCharacter(const std::string& c) { return c == "|" ? std::string(kEncodedBar) : c; }

}  // namespace

FlattenFileConfig FlattenFileConfig::parse(std::string_view text) {
    FlattenFileConfig config;
    if (text.empty()) return config;
    const auto parts = config_text::split(text, '|');
    config.field = parts[0];
    if (parts.size() > 1 && !parts[1].empty()) config.otherFields = config_text::split(parts[1], ',');
    if (parts.size() > 2) config.delimiter = character(parts[2], ",");
    if (parts.size() > 3) config.quote = character(parts[3], "\"");
    return config;
}

// An empty delimiter or quote is written as its default, and character() runs before the encoding
// so that the three-character code is not cut itself.
std::string FlattenFileConfig::encode() const {
    return field + "|" + config_text::join(otherFields, ",") + "|" + encodeCharacter(character(delimiter, ",")) + "|" +
           encodeCharacter(character(quote, "\""));
}

}  // namespace fernhollow
