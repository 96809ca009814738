#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The per-user application-support folder: $XDG_DATA_HOME/fernhollow when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/fernhollow. Computed on every call (tests point
// XDG_DATA_HOME at a temporary folder); the folder is not created here.
std::filesystem::path appSupportFolder();

// Path texts that may come from Windows: both "/" and "\" count as separators when reading;
// what we write uses "/".
namespace app_paths {

bool isSeparator(char c);
// Every "\" replaced by "/".
std::string normalizeSeparators(std::string_view path);
// The text after the last separator ("C:\data\a.csv" gives "a.csv").
std::string fileName(std::string_view path);
// The text before the last separator, without it; "" when there is none.
std::string directoryName(std::string_view path);
// The file name without its last extension ("a.tar.gz" gives "a.tar"; ".bashrc" stays).
std::string stem(std::string_view path);
// The last extension of the file name with its dot (".csv"), or "".
std::string extension(std::string_view path);
// The non-empty components between separators.
std::vector<std::string> components(std::string_view path);
// folder + "/" + name, without doubling a separator already there; an empty folder gives name.
std::string join(std::string_view folder, std::string_view name);

}  // namespace app_paths
}  // namespace fernhollow
