/*
 * Reads and writes the pipe-separated text of a delimited export. Only the last two segments, the
 * delimiter and the string identifier, pass through the encoding, so a "|" used as delimiter does
 * not split the text.
 */
#include "core/models/export_delimited_config.h"

#include "core/utils/config_text.h"

namespace fernhollow {

std::string ExportDelimitedConfig::encodeSegment(const std::string& text) {
    std::string out;
    for (char c : text) {
        // "%" is encoded too, so that a literal "%7C" is written as "%257C" and does not come back
        // as "|".
        if (c == '%') {
            out += "%25";
        } else if (c == '|') {
            out += "%7C";
        } else {
            out += c;
        }
    }
    return out;
}

std::string ExportDelimitedConfig::decodeSegment(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decoded characters are not scanned again: "%257C" gives "%7C". A "%" without a known
        // code after it is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = config_text::toUpper(text.substr(i + 1, 2));
            if (code == "7C" || code == "25") {
                out += code == "7C" ? '|' : '%';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

ExportDelimitedConfig ExportDelimitedConfig::parse(const std::string& text) {
    ExportDelimitedConfig config;
    if (text.empty()) return config;
    const std::vector<std::string> parts = config_text::split(text, '|');
    config.path = parts[0];
    // An empty segment leaves the list empty, which means all fields.
    if (parts.size() >= 2 && !parts[1].empty()) config.fields = config_text::split(parts[1], ',');
    config.includeDateTime = parts.size() >= 3 && parts[2] == "datetime";
    if (parts.size() >= 4) config.delimiter = decodeSegment(parts[3]);
    if (parts.size() >= 5) config.stringIdentifier = decodeSegment(parts[4]);
    return config;
}

std::string ExportDelimitedConfig::toText() const {
    return path + "|" + config_text::join(fields, ",") + "|" + (includeDateTime ? "datetime" : "") + "|" +
           encodeSegment(delimiter) + "|" + encodeSegment(stringIdentifier);
}

}  // namespace fernhollow
