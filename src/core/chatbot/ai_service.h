#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/chatbot/ai_http_transport.h"
#include "core/models/ai_chat_records.h"

namespace fernhollow {

// Where the hosted providers are reached; the tests point them at a loopback server.
struct AiEndpoints {
    std::string openAiBase = "https://api.openai.com";
    std::string geminiBase = "https://generativelanguage.googleapis.com";
};

// Time-outs in milliseconds. OpenAI gets one too, so a stalled server cannot hold a request
// for ever.
struct AiTimeouts {
    long openAiMs = 120000;
    long geminiMs = 60000;
    long ollamaMs = 120000;
    long openAiModelsMs = 10000;
    long ollamaTagsMs = 5000;
};

// A failure of a request, with the message the user sees (keys already masked).
class AiServiceError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// One chat request to the configured provider, the connection tests and the process-wide debug
// log. Blocking: callers run it off the window's thread. Every log line and failure text is
// passed through AiSecretRedaction.
class AIService {
public:
    static constexpr std::size_t kMaxLogLines = 50;

    static std::string sendMessage(const std::vector<ChatMessage>& history, const std::string& message,
                                   const ChatSettings& settings,
                                   const std::optional<std::string>& projectContext = std::nullopt,
                                   const AiCancelFlag& cancel = nullptr);
    // What a request of sendMessage weighs: the system text, the history kept and the message.
    static long long requestTokenEstimate(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings,
                                          const std::optional<std::string>& projectContext);
    static bool testConnection(const ChatSettings& settings, const AiCancelFlag& cancel = nullptr);

    static std::vector<std::string> debugLogs();
    static void clearDebugLogs();
    static void _log(const std::string& message);

    static void setEndpoints(AiEndpoints endpoints);
    static AiEndpoints endpoints();
    static void setTimeouts(AiTimeouts timeouts);
    static AiTimeouts timeouts();

    // ceil(UTF-16 length / 4).
    static long long estimateTokens(const std::string& text);
    static std::string displayName(AIProvider provider);
    static std::string systemText(const std::optional<std::string>& projectContext);
    // The newest messages that fit maxContextTokens after the reserved tokens, oldest first.
    static std::vector<ChatMessage> _limitConversationToContext(const std::vector<ChatMessage>& history,
                                                                long long reservedTokens, int maxContextTokens);

private:
    static std::string _sendMessageOpenAI(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel);
    static std::string _sendMessageGemini(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel);
    static std::string _sendMessageOllama(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel);
    static bool _testConnectionOpenAI(const ChatSettings& settings, const AiCancelFlag& cancel);
    static bool _testConnectionGemini(const ChatSettings& settings, const AiCancelFlag& cancel);
    static bool _testConnectionOllama(const ChatSettings& settings, const AiCancelFlag& cancel);
};

}  // namespace fernhollow
