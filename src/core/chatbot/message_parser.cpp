/*
 * Splits an assistant's reply into display text, an optional JSON flow and optional SQL. Each of
 * the three is taken from the same unmodified reply, so a missing or malformed part does not stop
 * the others from being read. Tagged blocks are found by plain string search, and SQL also has a
 * chain of fallback patterns for replies that leave the tag out. A flow that parses as an object
 * is kept even when its structure check fails, so callers need the validity flag as well as the
 * value.
 */
#include "core/chatbot/message_parser.h"

#include <iostream>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace message_parser_detail {

// The inner text of the first block of the tag, or none.
std::optional<std::string> firstBlock(const std::string& reply, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const auto start = reply.find(open);
    if (start == std::string::npos) return std::nullopt;
    // Searching from behind the opening tag ignores a stray closing tag earlier in the reply and
    // keeps the length below from going negative.
    const auto end = reply.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    return reply.substr(start + open.size(), end - start - open.size());
}

// Copies the stretches between complete blocks and joins them without a separator:
// "a<sql>x</sql>b" finds the opening tag at 1 and the closing tag at 7, resumes at 13 and gives
// "ab". An opening tag with no closing tag ends the loop, so it and everything after it stay in
// the text.
std::string withoutBlocks(const std::string& text, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::string out;
    std::size_t at = 0;
    while (true) {
        const auto start = text.find(open, at);
        if (start == std::string::npos) break;
        const auto end = text.find(close, start + open.size());
        if (end == std::string::npos) break;
        out += text.substr(at, start - at);
        at = end + close.size();
    }
    return out + text.substr(at);
}

std::optional<std::string> nonEmpty(std::string sql) {
    if (sql.empty()) return std::nullopt;
    return sql;
}

// Looks at the first match only: if its captured text is blank after trimming, the result is none,
// even when a later fence has content.
std::optional<std::string> firstMatch(const ConfigRegex& pattern, const std::string& reply) {
    const auto match = pattern.search(reply);
    if (!match) return std::nullopt;
    return nonEmpty(config_text::trim(match->group(1).value_or("")));
}

// A fence labelled sql in lower case right after the backquotes.
std::optional<std::string> exactSqlFence(const std::string& reply) {
    static const ConfigRegex pattern(R"(```sql\s*([\s\S]*?)```)");
    return firstMatch(pattern, reply);
}

// The first fence of any label, taken when its text begins with SELECT.
std::optional<std::string> selectFence(const std::string& reply) {
    static const ConfigRegex pattern(R"(```\s*([\s\S]*?)```)");
    auto sql = firstMatch(pattern, reply);
    if (!sql || !config_text::startsWith(config_text::toUpper(*sql), "SELECT")) return std::nullopt;
    return sql;
}

// A fence labelled sql in any letter case, blanks allowed before the label.
std::optional<std::string> looseSqlFence(const std::string& reply) {
    static const ConfigRegex pattern(R"(```\s*sql\b\s*([\s\S]*?)```)", true);
    return firstMatch(pattern, reply);
}

// A bare statement in the reply: from the first SELECT written as SQL is (the word, in capitals;
// an English "select" of prose is not SQL) to its last ";", or else to the first empty line.
std::optional<std::string> bareSelect(const std::string& reply) {
    static const ConfigRegex pattern(R"(\bSELECT\b[\s\S]*)");
    const auto match = pattern.search(reply);
    if (!match) return std::nullopt;
    std::string sql = config_text::trim(reply.substr(match->start));
    // Cutting at the last semicolon keeps several statements together: "SELECT 1; SELECT 2; done"
    // becomes "SELECT 1; SELECT 2;".
    if (const auto semicolon = sql.rfind(';'); semicolon != std::string::npos) sql.erase(semicolon + 1);
    else if (const auto gap = sql.find("\n\n"); gap != std::string::npos) sql.erase(gap);
    return nonEmpty(config_text::trim(sql));
}

}  // namespace message_parser_detail

ParsedMessage MessageParser::parseMessage(const std::string& reply) {
    ParsedMessage parsed;
    if (const auto message = message_parser_detail::firstBlock(reply, "message")) {
        parsed.text = config_text::trim(*message);
    } else {
        std::string text = config_text::trim(reply);
        text = config_text::trim(message_parser_detail::withoutBlocks(text, "sql"));
        parsed.text = config_text::trim(message_parser_detail::withoutBlocks(text, "json_flow"));
    }

    if (const auto block = message_parser_detail::firstBlock(reply, "json_flow")) {
        const std::string inner = config_text::trim(*block);
        if (!inner.empty()) {
            try {
                auto value = nlohmann::ordered_json::parse(inner);
                // Thrown inside the try so that valid JSON of another kind, such as an array, ends
                // like a syntax error: logged, with the flow left empty.
                if (!value.is_object()) throw std::runtime_error("the flow is not a JSON object");
                parsed.flow = std::move(value);
            } catch (const std::exception& error) {
                logTrace(logText("Error parsing JSON flow: ", error.what()));
            }
        }
    }
    parsed.hasValidFlow = parsed.flow && _isValidWorkflowStructure(*parsed.flow);

    const auto tagged = message_parser_detail::firstBlock(reply, "sql");
    if (tagged) parsed.sql = config_text::trim(*tagged);
    using namespace message_parser_detail;
    // The order matters, as the first rule to find something wins and the bare statement is the
    // last resort. An empty tagged block does not stop the search, but if no rule matches, sql
    // stays an empty string and hasSql is false.
    for (const auto rule : {exactSqlFence, selectFence, looseSqlFence, bareSelect}) {
        if (parsed.sql && !parsed.sql->empty()) break;
        if (auto found = rule(reply)) parsed.sql = std::move(found);
    }
    parsed.hasSql = parsed.sql && !parsed.sql->empty();
    return parsed;
}

bool MessageParser::_isValidWorkflowStructure(const nlohmann::ordered_json& flow) {
    if (!flow.is_object() || !flow.contains("workflowName")) return false;
    // The contains test must come first, because operator[] on a const JSON object requires the
    // key to exist. An empty task list passes.
    if (!flow.contains("tasks") || !flow["tasks"].is_array()) return false;
    for (const auto& task : flow["tasks"]) {
        if (!task.is_object()) return false;
        for (const char* key : {"id", "type", "name", "position"})
            if (!task.contains(key)) return false;
        const auto& position = task["position"];
        if (!position.is_object() || !position.contains("x") || !position.contains("y")) return false;
    }
    return true;
}

}  // namespace fernhollow
