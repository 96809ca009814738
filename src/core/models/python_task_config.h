#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Configuration of a Python task: a JSON object, or a bare plug-in name.
struct PythonTaskConfig {
    std::string plugin;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    std::map<std::string, std::vector<std::string>> fieldMappings;
    std::vector<std::string> requiredInputs;

    bool isConfigured() const;
    bool mappingsComplete() const;

    // Never fails.
    static PythonTaskConfig fromInputData(std::string_view text);
};

}  // namespace fernhollow
