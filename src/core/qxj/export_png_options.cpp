/*
 * Converts PNG export settings to and from a short pipe-separated text and works out the file path
 * to write. resolveSavePath builds that path, and previewFileName goes through it, so the preview
 * follows the same naming rules. Both take off a .png ending in any letter case before one is
 * added, which keeps the ending from being doubled.
 */
#include "core/qxj/export_png_options.h"
#include "core/utils/config_text.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace fernhollow {
namespace {

using config_text::split;
using config_text::trim;

std::string withoutPngSuffix(const std::string& name) {
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".png") return name.substr(0, name.size() - 4);
    }
    return name;
}

std::string slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace

LocalDateTime LocalDateTime::now() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The C library counts years from 1900 and months from 0, so tm_year 70 with tm_mon 0 becomes
    // year 1970, month 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

ExportPngOptions ExportPngOptions::fromFieldConfig(const std::optional<std::string>& text) {
    ExportPngOptions options;
    // Missing or blank text gives the defaults, an empty path with both flags off.
    if (!text || trim(*text).empty()) return options;
    const auto segments = split(*text, '|');
    options.path = trim(segments[0]);
    options.includeDateTime = segments.size() >= 3 && trim(segments[2]) == "datetime";
    options.includeMetadataFooter = segments.size() >= 4 && trim(segments[3]) == "footer";
    return options;
}

std::string ExportPngOptions::toFieldConfig() const {
    const std::string base = trim(path);
    if (!includeDateTime && !includeMetadataFooter) return base;
    // The second segment is written empty and a flag that is off leaves its place empty, so
    // positions hold on reading: charts/a with only the footer becomes charts/a|||footer.
    return base + "||" + (includeDateTime ? "datetime" : "") + "|" + (includeMetadataFooter ? "footer" : "");
}

// An empty path gives an empty result, without an ending. With the date on and a default
// LocalDateTime, charts\a.PNG becomes "charts/a on 1970-01-01 at 00-00-00.png".
std::string ExportPngOptions::resolveSavePath(const std::string& path, bool includeDateTime,
                                              const std::optional<LocalDateTime>& at) {
    const std::string full = slashes(trim(path));
    if (full.empty()) return "";
    const auto slash = full.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : full.substr(0, slash);
    std::string name = withoutPngSuffix(slash == std::string::npos ? full : full.substr(slash + 1));
    if (includeDateTime) {
        const LocalDateTime when = at.value_or(LocalDateTime::now());
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " on %04d-%02d-%02d at %02d-%02d-%02d", when.year, when.month, when.day,
                      when.hour, when.minute, when.second);
        name += buffer;
    }
    name += ".png";
    // A "." folder is dropped, so ./a gives a.png. An empty folder after a slash was found means
    // the root, so /a gives /a.png.
    if (slash == std::string::npos || folder == "." || folder == full) return name;
    return (folder.empty() ? std::string("/") : folder + "/") + name;
}

std::string ExportPngOptions::previewFileName(const std::string& path, const std::optional<LocalDateTime>& at,
                                              bool includeDateTime) {
    // The ending goes before the test for empty, so a path of just .png previews as export.png.
    std::string base = withoutPngSuffix(trim(path));
    if (base.empty()) base = "export";
    const std::string resolved = resolveSavePath(base, includeDateTime, at);
    const auto slash = resolved.find_last_of('/');
    return slash == std::string::npos ? resolved : resolved.substr(slash + 1);
}

// Splits charts/a.png into charts and a; charts/ has no name, so it gives charts and export.
std::pair<std::optional<std::string>, std::string> ExportPngOptions::splitStoredPath(const std::string& path) {
    const std::string text = slashes(trim(path));
    if (text.empty()) return {std::nullopt, "export"};
    const auto slash = text.find_last_of('/');
    if (slash == std::string::npos) return {std::nullopt, withoutPngSuffix(text)};
    const std::string folder = text.substr(0, slash);
    std::string name = withoutPngSuffix(text.substr(slash + 1));
    if (name.empty()) name = "export";
    return {folder.empty() ? std::nullopt : std::optional<std::string>(folder), name};
}

}  // namespace fernhollow
