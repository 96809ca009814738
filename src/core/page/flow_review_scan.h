#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Finds what a flow document from outside would do beyond the open project when it runs:
// files it exports to, web addresses it reaches, secrets it reads and an ACL project it names.
// Each finding is one line for the review the user confirms before the flow's first run.
class FlowReviewScan {
public:
    FlowReviewScan() = delete;

    static std::vector<std::string> scanDocument(const nlohmann::ordered_json& document);
};

}  // namespace fernhollow
