#pragma once

#include <optional>
#include <string>
#include <utility>

namespace fernhollow::export_path {

// A stored export path split into its folder (none when there is none) and its base name.
// Both separators are read, since a stored text may come from Windows; the folder is given
// with "/" only. An empty path gives no folder and `emptyName`, and so does an empty name part.
std::pair<std::optional<std::string>, std::string> splitStoredPath(const std::string& path,
                                                                   const std::string& emptyName = "export");
// The folder and the name joined by one "/"; the name alone when the folder is blank. Both trimmed.
std::string join(const std::optional<std::string>& folder, const std::string& name);
// The text without a final extension (".xlsx", ".del", ".png"), compared in any letter case.
std::string stripExtension(const std::string& text, const std::string& extension);
// Whether the text ends with the extension in any letter case.
bool endsWithExtension(const std::string& text, const std::string& extension);

}  // namespace fernhollow::export_path
