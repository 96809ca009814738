#pragma once

#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

struct ParsedFlowFile {
    std::optional<std::string> flowName;
    std::optional<std::string> parentFolderId;
    nlohmann::ordered_json data;
};

// Reads a flow file picked where a report was expected (header lines, then the flow JSON),
// printing a step-by-step diagnosis of its JSON. Fails on a missing file, a file without JSON
// or JSON that does not decode; structure warnings never fail it.
class FlowParser {
public:
    static ParsedFlowFile parseFlowFile(const std::string& path, std::ostream& out = std::cout);
    // The quote and escape diagnosis of a JSON text.
    static void analyzeJsonString(const std::string& text, std::ostream& out = std::cout);
};

}  // namespace fernhollow
