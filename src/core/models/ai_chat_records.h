#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/app_mode.h"

namespace fernhollow {

// A wall-clock time of the user's zone, without the zone (what the chat shows and stores).
using ChatLocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// The current local time.
ChatLocalDateTime localNow();
// ISO 8601 without zone: "2024-05-01T10:20:30.123", with six fraction digits when the
// microseconds are not zero.
std::string toIso8601(const ChatLocalDateTime& time);

enum class ChatMessageRole { user, assistant };

struct ChatMessage {
    std::string id;
    std::string content;
    ChatMessageRole role = ChatMessageRole::user;
    ChatLocalDateTime timestamp{};
    bool isCodeBlock = false;
    std::optional<std::string> codeLanguage;
    bool isError = false;
    std::optional<nlohmann::ordered_json> qxjFlow;  // a flow document the reply carried
    std::optional<std::string> sqlCode;

    nlohmann::ordered_json toJson() const;
};

// The provider settings a conversation uses; made by AppSettings::toChatSettings.
struct ChatSettings {
    AIProvider provider = AIProvider::openai;
    std::optional<std::string> apiKey;  // secret: never part of toJson()
    std::optional<std::string> customGptId;
    std::optional<std::string> model;
    std::optional<std::string> ollamaBaseUrl;
    int maxResponseTokens = 1000;
    int maxContextTokens = 4000;

    nlohmann::ordered_json toJson() const;
};

// One conversation with the assistant. Replaced, not changed: every change gives a new object.
class ChatConversation {
public:
    ChatConversation(std::string id, std::string title, std::vector<ChatMessage> messages,
                     ChatSettings settings, ChatLocalDateTime createdAt, ChatLocalDateTime lastUpdated,
                     bool isPinned);

    // What the assistant makes: "New Conversation", not pinned, both times at `now`.
    static ChatConversation startNew(std::string id, ChatSettings settings, ChatLocalDateTime now = localNow());

    const std::string& id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::vector<ChatMessage>& messages() const { return messages_; }
    const ChatSettings& settings() const { return settings_; }
    const ChatLocalDateTime& createdAt() const { return createdAt_; }
    const ChatLocalDateTime& lastUpdated() const { return lastUpdated_; }
    bool isPinned() const { return isPinned_; }

    ChatConversation copyWith(std::optional<std::vector<ChatMessage>> messages = std::nullopt,
                              std::optional<ChatSettings> settings = std::nullopt,
                              std::optional<ChatLocalDateTime> lastUpdated = std::nullopt) const;
    ChatConversation addMessage(ChatMessage message, ChatLocalDateTime now = localNow()) const;
    ChatConversation clearMessages(ChatLocalDateTime now = localNow()) const;

    // Sum over the messages of ceil(UTF-16 length of content / 4).
    long long estimatedTokenCount() const;

    nlohmann::ordered_json toJson() const;

private:
    std::string id_;
    std::string title_;
    std::vector<ChatMessage> messages_;
    ChatSettings settings_;
    ChatLocalDateTime createdAt_;
    ChatLocalDateTime lastUpdated_;
    bool isPinned_ = false;
};

// The text of a SQL editor with its selection. Offsets are byte offsets into the UTF-8 text;
// start may lie after end (a selection made backwards).
struct TextSelection {
    std::string text;
    long long start = -1;
    long long end = -1;
};

// The lines the user highlighted in a SQL script when asking the assistant about them.
struct SqlAiSelectionContext {
    std::string scriptName;
    std::optional<std::string> scriptId;
    int firstLine = 1;  // 1-based
    int lastLine = 1;
    std::string selectedSql;  // untrimmed

    // None for no selection, an empty text, an out-of-range end or a blank selection.
    static std::optional<SqlAiSelectionContext> fromController(const TextSelection& editor,
                                                               std::optional<std::string> scriptId,
                                                               std::string scriptName);
    // "Name (3)" or "Name (2-5)"
    std::string displayLabel() const;
    // The prompt block, every line ended by a line feed.
    std::string toBaggage() const;
};

// Number of UTF-16 code units of a UTF-8 text (malformed bytes count one each).
long long utf16Length(const std::string& text);

}  // namespace fernhollow
