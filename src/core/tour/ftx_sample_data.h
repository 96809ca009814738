#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace fernhollow {

// The tour's sample table: employees with a numeric Salary, some above 80000, so that the steps'
// texts (filter Salary > 80000, sort by Salary) apply. It ships inside the program.
namespace FtxSampleData {

inline constexpr std::string_view kFileName = "Sample_Employees.csv";
std::string_view sampleCsv();
// Writes the sample to <folder>/ftx/Sample_Employees.csv (the application-support folder by
// default), replacing an older copy; none when the folder cannot be written (printed).
std::optional<std::filesystem::path> prepareSampleCsvFile(const std::filesystem::path& supportFolder);
std::optional<std::filesystem::path> prepareSampleCsvFile();

}  // namespace FtxSampleData
}  // namespace fernhollow
