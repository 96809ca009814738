#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

struct ParsedMessage {
    std::string text;
    std::optional<nlohmann::ordered_json> flow;
    bool hasValidFlow = false;
    std::optional<std::string> sql;
    bool hasSql = false;
};

// Splits a provider's reply into what the chat shows, a flow and SQL. SQL comes only from a
// block the reply marks as SQL (the <sql> tags, or a code fence labelled sql), never from a
// loose "select" in the prose; a flow only from the <json_flow> tags.
class MessageParser {
public:
    static ParsedMessage parseMessage(const std::string& reply);
    static bool _isValidWorkflowStructure(const nlohmann::ordered_json& flow);
};

}  // namespace fernhollow
