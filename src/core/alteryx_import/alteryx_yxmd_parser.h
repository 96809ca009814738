#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// One Alteryx tool as the workflow file holds it; its configuration stays raw XML text.
struct AlteryxToolNode {
    std::string toolId;
    std::string plugin = "Unknown";
    double x = 0;
    double y = 0;
    std::string annotation;
    std::optional<std::string> configXml;
    // Set when another tool came first with this ToolID; toolId is then the next free number.
    std::optional<std::string> duplicateOf;

    // The part of the plugin after its last ".".
    std::string shortPlugin() const;
    bool isLayoutOnly() const;
};

struct AlteryxConnection {
    std::string originToolId;
    std::string originPort = "Output";
    std::string destinationToolId;
    std::string destinationPort = "Input";
    // The connection's own name ("#1"), by which a Union orders its inputs; empty when unnamed.
    std::string name;
};

struct AlteryxDocumentModel {
    std::optional<std::string> yxmdVersion;
    std::vector<AlteryxToolNode> nodes;  // document order, tool containers flattened away
    std::vector<AlteryxConnection> connections;
};

// Reads the text of a workflow file into its tools and connections; interprets nothing else.
class AlteryxYxmdParser {
public:
    AlteryxYxmdParser() = delete;

    // Throws AlteryxWorkflowError for text that is not XML, malformed XML or another root.
    static AlteryxDocumentModel parse(const std::string& fileText);
};

}  // namespace fernhollow
