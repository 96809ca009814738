/*
 * Splits stored export paths into folder and base name, joins them again, and tests or removes a
 * file extension.
 */
#include "core/task_editors/export_path.h"

#include "core/utils/config_text.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow::export_path {

bool endsWithExtension(const std::string& text, const std::string& extension) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // extension.
    return text.size() >= extension.size() &&
           config_text::equalsIgnoreCase(std::string_view(text).substr(text.size() - extension.size()), extension);
}

std::string stripExtension(const std::string& text, const std::string& extension) {
    // One extension goes per call: "a.xlsx.xlsx" becomes "a.xlsx".
    return endsWithExtension(text, extension) ? text.substr(0, text.size() - extension.size()) : text;
}

// "C:\out\Sales" gives "C:/out" and "Sales"; "/out/" gives "/out" and the empty name's substitute.
std::pair<std::optional<std::string>, std::string> splitStoredPath(const std::string& path,
                                                                   const std::string& emptyName) {
    const std::string text = gentext::forwardSlashes(config_text::trim(path));
    if (text.empty()) return {std::nullopt, emptyName};
    const auto slash = text.find_last_of('/');
    if (slash == std::string::npos) return {std::nullopt, text};
    std::string name = text.substr(slash + 1);
    if (name.empty()) name = emptyName;
    std::string folder = text.substr(0, slash);
    // An empty folder here means the one slash leads the text, so "/Sales" keeps the root "/" and
    // does not turn into a relative name.
    if (folder.empty()) return {slash == 0 ? std::optional<std::string>("/") : std::nullopt, name};
    return {folder, name};
}

std::string join(const std::optional<std::string>& folder, const std::string& name) {
    const std::string trimmedName = config_text::trim(name);
    const std::string trimmedFolder = folder ? config_text::trim(*folder) : std::string();
    if (trimmedFolder.empty()) return trimmedName;
    // Without this a root folder "/" and "Sales" would join as "//Sales".
    if (trimmedFolder.back() == '/' || trimmedFolder.back() == '\\') return trimmedFolder + trimmedName;
    return trimmedFolder + "/" + trimmedName;
}

}  // namespace fernhollow::export_path
