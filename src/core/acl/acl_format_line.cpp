/*
 * Writes and recognises the ^FORMAT lines of a project file. build sets fixed-width columns
 * through padRight, and tableNameOf reads the table name back, which lets a caller find the line
 * to replace.
 */
#include "core/acl/acl_format_line.h"

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl_format_line {

std::string padRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
    return out;
}

std::string build(std::string_view table, std::string_view layout, std::string_view directory,
                  std::string_view fileName, std::string_view tail) {
    std::string line = "^FORMAT   " + padRight(table, 60) + " " + padRight(layout, 60) + " \"" + std::string(directory) +
                       "\" \"" + std::string(fileName) + "\"";
    // An empty tail adds nothing, so the line then ends at the quoted file name without a trailing
    // space.
    if (!tail.empty()) line += " " + std::string(tail);
    return line;
}

std::optional<std::string> tableNameOf(std::string_view trimmedLine) {
    static const ConfigRegex pattern(R"(^\^FORMAT\s+(\S+))");
    // The plain prefix test spares other lines the regex. The pattern also needs white space after
    // the keyword, so "^FORMATS X" gives none.
    if (!config_text::startsWith(trimmedLine, "^FORMAT")) return std::nullopt;
    const auto match = pattern.search(trimmedLine);
    if (!match) return std::nullopt;
    return config_text::trim(*match->group(1));
}

}  // namespace fernhollow::acl_format_line
