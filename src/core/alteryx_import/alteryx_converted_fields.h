#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The fields each task of a converted flow gives, worked out by the flow's own field rules from
// the fields its input tasks declare: what the converted tasks compute, not what the tools did.
class AlteryxConvertedFields {
public:
    AlteryxConvertedFields() = delete;

    // Task id -> the task's output fields in order; a task whose fields cannot be worked out is
    // missing.
    static std::map<std::string, std::vector<std::string>> of(const std::vector<nlohmann::ordered_json>& tasks,
                                                              const nlohmann::ordered_json& connections);
};

}  // namespace fernhollow
