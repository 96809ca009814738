#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fernhollow::testing {

// The first sheet's rows as texts by column, read with the application's own workbook reader.
std::vector<std::vector<std::string>> readFirstSheet(const std::filesystem::path& workbook);

}  // namespace fernhollow::testing
