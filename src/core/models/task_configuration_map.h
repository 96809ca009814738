#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The keys that the configuration map adds for one configuration text, shared by the canvas
// task's and the generator task's maps. Each writes into the given map.
namespace task_configuration_map {

void addExtractDataKeys(const std::string& inputData, nlohmann::ordered_json& map);
void addDuplicatesKeys(const std::string& inputData, nlohmann::ordered_json& map);
void addTotalKeys(const std::string& inputData, nlohmann::ordered_json& map);
void addStatisticsKeys(const std::string& inputData, nlohmann::ordered_json& map);
void addBenfordKeys(const std::string& inputData, nlohmann::ordered_json& map);

}  // namespace task_configuration_map
}  // namespace fernhollow
