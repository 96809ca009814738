/*
 * Sends a chat message with its history to OpenAI, Gemini or Ollama and returns the trimmed reply.
 * sendMessage registers the key for redaction, builds the system text and picks the provider
 * method, which checks its settings, cuts the history to the token budget, posts a JSON body and
 * reads the answer or the error. Failures inside those steps leave as AiServiceError. Endpoints,
 * time-outs and log lines share one state behind one mutex, and log text is redacted before it is
 * stored. The connection tests return false instead of throwing.
 */
#include "core/chatbot/ai_service.h"

#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/chatbot/ai_secret_redaction.h"
#include "core/models/app_settings.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

namespace ai_service_detail {

using Json = nlohmann::ordered_json;

// One mutex guards all the other fields. It is not recursive, so code that holds it must not call
// _log, endpoints or timeouts, which lock it again.
struct ServiceState {
    std::mutex mutex;
    std::deque<std::string> lines;
    AiEndpoints endpoints;
    AiTimeouts timeouts;
};

// Created on first use, and the language makes that first use thread-proof.
ServiceState& serviceState() {
    static ServiceState state;
    return state;
}

std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a buffer of the caller's own, so threads that log at the same moment do
    // not overwrite each other's time.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// "60", or "0.25" for a time-out shorter than a second.
std::string secondsText(long ms) {
    if (ms % 1000 == 0) return std::to_string(ms / 1000);
    // to_string writes six decimals, so 250 ms gives "0.250000" and the loop cuts it to "0.25".
    // Whole seconds have returned above, so a digit other than 0 always stops the loop after the
    // point.
    std::string text = std::to_string(static_cast<double>(ms) / 1000.0);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

// Any role other than assistant is sent as the user's.
std::string openAiRole(ChatMessageRole role) { return role == ChatMessageRole::assistant ? "assistant" : "user"; }
// Gemini calls its own side of the conversation "model" where OpenAI and Ollama say "assistant".
std::string geminiRole(ChatMessageRole role) { return role == ChatMessageRole::assistant ? "model" : "user"; }

// Removes all slashes at the end, since the callers append paths that begin with one.
std::string withoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// A missing or blank address in the settings falls back to the default one.
std::string ollamaBase(const ChatSettings& settings) {
    const std::string base = settings.ollamaBaseUrl ? config_text::trim(*settings.ollamaBaseUrl) : std::string();
    return withoutTrailingSlash(base.empty() ? AppSettings::kDefaultOllamaBaseUrl : base);
}

// The part of the context that history may not use. The reply counts with its full allowance: a
// system text of 400 characters, a message of 40 and 1000 response tokens reserve 100 + 10 + 1000
// = 1110.
long long reservedTokens(const std::string& system, const std::string& message, const ChatSettings& settings) {
    return AIService::estimateTokens(system) + AIService::estimateTokens(message) + settings.maxResponseTokens;
}

// The OpenAI and Ollama message list: system text, budgeted history, the message.
Json chatMessages(const std::vector<ChatMessage>& kept, const std::string& message, const std::string& system) {
    Json messages = Json::array();
    // Without project context no system entry is sent at all, rather than an empty one.
    if (!system.empty()) messages.push_back(Json{{"role", "system"}, {"content", system}});
    for (const ChatMessage& past : kept) messages.push_back(Json{{"role", openAiRole(past.role)}, {"content", past.content}});
    messages.push_back(Json{{"role", "user"}, {"content", message}});
    return messages;
}

// The post, with the transport's time-out turned into the provider's own message.
AiHttpReply postWithTimeout(const std::string& url, const std::map<std::string, std::string>& headers,
                            const std::string& body, long timeoutMs, const AiCancelFlag& cancel,
                            const std::string& timeoutMessage) {
    try {
        return AiHttpTransport::post(url, headers, body, timeoutMs, cancel);
    } catch (const AiTransportTimeout&) {
        // As a plain runtime_error this reaches the last handler of wrapped, which puts "Failed to
        // get AI response: Exception: " in front of it.
        throw std::runtime_error(timeoutMessage);
    }
}

// Runs a provider's steps under the wrapping of its failures.
template <class Steps>
std::string wrapped(Steps steps, const std::string& connectionMessage) {
    // The specific handlers must stand before the one for std::exception. The cancel and
    // connection texts are passed on without a prefix; the other two can carry text from the
    // server or libcurl, so they are redacted.
    try {
        return steps();
    } catch (const AiRequestCancelled& cancelled) {
        throw AiServiceError(cancelled.what());
    } catch (const AiConnectionError&) {
        throw AiServiceError(connectionMessage);
    } catch (const AiHttpProtocolError& error) {
        throw AiServiceError(AiSecretRedaction::redact(std::string("HTTP error: ") + error.what()));
    } catch (const std::exception& error) {
        throw AiServiceError(AiSecretRedaction::redact(std::string("Failed to get AI response: Exception: ") + error.what()));
    }
}

// Tests the shape before reading, so a value that is no object, a missing key or a value that is
// no string gives the fallback instead of an exception.
std::string textOr(const Json& object, const char* key, const std::string& fallback) {
    if (object.is_object() && object.contains(key) && object[key].is_string()) return object[key].get<std::string>();
    return fallback;
}

// The code may be a string or another JSON value: "rate_limit" is returned as it is and 429 is
// written out as "429", while null counts as no code.
std::string codeText(const Json& object) {
    if (!object.is_object() || !object.contains("code") || object["code"].is_null()) return "No code";
    const Json& code = object["code"];
    return code.is_string() ? code.get<std::string>() : code.dump();
}

}  // namespace ai_service_detail

using namespace ai_service_detail;

// Counts four UTF-16 units as one token and rounds up: 0 units give 0, 1 to 4 give 1, and 5 give
// 2. It is an estimate, not the provider's own count.
long long AIService::estimateTokens(const std::string& text) {
    const long long length = utf16Length(text);
    return (length + 3) / 4;
}

std::string AIService::displayName(AIProvider provider) {
    switch (provider) {
        case AIProvider::openai: return "OpenAI";
        case AIProvider::gemini: return "Google Gemini";
        case AIProvider::ollama: return "Ollama (Local)";
    }
    return "OpenAI";
}

// An empty result tells the provider methods to leave the system part out of the request.
std::string AIService::systemText(const std::optional<std::string>& projectContext) {
    if (!projectContext || projectContext->empty()) return {};
    return "You are a helpful assistant for Fernhollow (QXJ), a data analytics workflow application. Here is the "
           "current project context:\n\n" +
           *projectContext +
           "\n\nPlease provide helpful responses about data analytics, workflow optimization, and Fernhollow-specific "
           "questions.";
}

void AIService::_log(const std::string& message) {
    // Redacting before the lock is taken means the log's mutex and the redaction's mutex are never
    // held together here.
    const std::string safe = AiSecretRedaction::redact(message);
    ServiceState& state = serviceState();
    {
        std::lock_guard lock(state.mutex);
        // Once there are more than kMaxLogLines lines, the oldest are dropped from the front.
        state.lines.push_back(timeOfDay() + ": " + safe);
        while (state.lines.size() > kMaxLogLines) state.lines.pop_front();
    }
    logTrace(logText("AI Service - ", safe));
}

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// logging.
std::vector<std::string> AIService::debugLogs() {
    ServiceState& state = serviceState();
    std::lock_guard lock(state.mutex);
    return {state.lines.begin(), state.lines.end()};
}

void AIService::clearDebugLogs() {
    ServiceState& state = serviceState();
    std::lock_guard lock(state.mutex);
    state.lines.clear();
}

// A change counts for requests that read the endpoints afterwards. The Ollama methods take their
// address from the chat settings instead.
void AIService::setEndpoints(AiEndpoints endpoints) {
    std::lock_guard lock(serviceState().mutex);
    serviceState().endpoints = std::move(endpoints);
}
AiEndpoints AIService::endpoints() {
    std::lock_guard lock(serviceState().mutex);
    return serviceState().endpoints;
}
void AIService::setTimeouts(AiTimeouts timeouts) {
    std::lock_guard lock(serviceState().mutex);
    serviceState().timeouts = timeouts;
}
// Returns a copy, so a request under way keeps the value it has read.
AiTimeouts AIService::timeouts() {
    std::lock_guard lock(serviceState().mutex);
    return serviceState().timeouts;
}

// Keeps the longest run of newest messages that fits. With a maximum of 100 and 60 reserved, the
// budget is 40: for costs of 10, 25 and 12 from oldest to newest, 12 + 25 = 37 fits and 47 does
// not, so the last two are kept.
std::vector<ChatMessage> AIService::_limitConversationToContext(const std::vector<ChatMessage>& history,
                                                                long long reserved, int maxContextTokens) {
    if (history.empty()) return history;
    const long long budget = maxContextTokens - reserved;
    // When the reserved part fills the whole context the request still goes out, just without
    // history.
    if (budget < 1) {
        _log("History budget exhausted after reserving " + std::to_string(reserved) +
             " tokens (maxContext=" + std::to_string(maxContextTokens) + "); sending no history.");
        return {};
    }
    long long sum = 0;
    std::size_t first = history.size();
    while (first > 0) {
        const long long cost = estimateTokens(history[first - 1].content);
        // Stopping here instead of skipping the message keeps the history free of gaps. If even
        // the newest message is too large, nothing is kept.
        if (sum + cost > budget) break;
        sum += cost;
        --first;
    }
    return {history.begin() + static_cast<std::ptrdiff_t>(first), history.end()};
}

// Cuts the history exactly as sending does and adds up what is left. The response allowance lowers
// the history budget but is not part of the total. An exhausted budget writes a log line here too.
long long AIService::requestTokenEstimate(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings,
                                          const std::optional<std::string>& projectContext) {
    const std::string system = systemText(projectContext);
    long long total = estimateTokens(system) + estimateTokens(message);
    for (const ChatMessage& past :
         _limitConversationToContext(history, reservedTokens(system, message, settings), settings.maxContextTokens))
        total += estimateTokens(past.content);
    return total;
}

std::string AIService::sendMessage(const std::vector<ChatMessage>& history, const std::string& message,
                                   const ChatSettings& settings, const std::optional<std::string>& projectContext,
                                   const AiCancelFlag& cancel) {
    // Has to come before the provider methods, whose log lines and error texts are masked with the
    // remembered keys.
    if (settings.apiKey) AiSecretRedaction::remember(*settings.apiKey);
    const std::string system = systemText(projectContext);
    switch (settings.provider) {
        case AIProvider::gemini: return _sendMessageGemini(history, message, settings, system, cancel);
        case AIProvider::ollama: return _sendMessageOllama(history, message, settings, system, cancel);
        case AIProvider::openai: break;
    }
    // OpenAI is handled after the switch, which also gives a result for a provider value outside
    // the named ones.
    return _sendMessageOpenAI(history, message, settings, system, cancel);
}

std::string AIService::_sendMessageOpenAI(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel) {
    const std::string key = settings.apiKey.value_or("");
    // These checks stand outside wrapped, so their messages reach the caller without the "Failed
    // to get AI response" prefix.
    if (key.empty()) throw AiServiceError("API key is required for OpenAI. Please configure it in settings.");
    // The length is tested only for keys with the right beginning; a key that begins otherwise
    // gets the format message below, whatever its length.
    if (config_text::startsWith(key, "sk-") && key.size() < 20)
        throw AiServiceError("API key appears to be too short. Please check your key.");
    if (!config_text::startsWith(key, "sk-"))
        throw AiServiceError("Invalid API key format. OpenAI API keys should start with \"sk-\".");
    return wrapped(
        [&]() -> std::string {
            const auto kept = _limitConversationToContext(history, reservedTokens(system, message, settings),
                                                          settings.maxContextTokens);
            const Json messages = chatMessages(kept, message, system);
            long long input = 0;
            // Counts the messages as they will be sent, with the system text and the kept history
            // but without the response allowance.
            for (const Json& one : messages) input += estimateTokens(one["content"].get<std::string>());
            _log("Token estimate: ~" + std::to_string(input) + " input + " + std::to_string(settings.maxResponseTokens) +
                 " max_tokens (history msgs=" + std::to_string(kept.size()) + "/" + std::to_string(history.size()) +
                 ", user msg chars=" + std::to_string(utf16Length(message)) + ")");
            // ordered_json writes the keys in the order they are set here, so the logged body
            // follows this code.
            Json body;
            body["model"] = settings.model.value_or("");
            body["messages"] = messages;
            body["temperature"] = 0.7;
            body["max_tokens"] = settings.maxResponseTokens;
            const std::string url = withoutTrailingSlash(endpoints().openAiBase) + "/v1/chat/completions";
            const std::string text = body.dump();
            _log("Making request to OpenAI: " + url);
            _log(std::string("API Key: ") + AiSecretRedaction::kMask);
            _log("Model: " + settings.model.value_or(""));
            // The log receives the whole conversation text; redaction takes out only keys and what
            // looks like them.
            _log("Request Body: " + text);
            // Read once, so the limit used and the seconds named in the message agree even if the
            // time-outs are changed meanwhile.
            const long timeout = timeouts().openAiMs;
            const AiHttpReply reply = postWithTimeout(
                url, {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + key}}, text, timeout, cancel,
                "Request timeout: OpenAI did not respond within " + secondsText(timeout) + " seconds.");
            _log("Response Status: " + std::to_string(reply.status));
            _log("Response Headers: " + reply.headers);
            _log("Response Body: " + reply.body);
            if (reply.status == 200) {
                const Json parsed = Json::parse(reply.body);
                // at and get throw when a part is missing or has another type, such as a null
                // content, and wrapped turns that into an AiServiceError.
                const std::string content = parsed.at("choices").at(0).at("message").at("content").get<std::string>();
                _log("Success: Got response with " + std::to_string(utf16Length(content)) + " characters");
                return config_text::trim(content);
            }
            _log("Error: Status " + std::to_string(reply.status));
            std::string failure;
            try {
                const Json parsed = Json::parse(reply.body);
                const Json& error = parsed.at("error");
                const std::string what = textOr(error, "message", "Unknown error");
                const std::string type = textOr(error, "type", "Unknown type");
                _log("Error Details: Type=" + type + ", Code=" + codeText(error) + ", Message=" + what);
                failure = "API Error (" + type + "): " + what;
            } catch (const std::exception& unreadable) {
                _log(std::string("Failed to parse error response: ") + unreadable.what());
                // The status and the raw body replace the details that could not be read.
                failure = "API Error (" + std::to_string(reply.status) + "): " + reply.body;
            }
            // Thrown outside the inner try, whose handler would otherwise take it for an
            // unreadable error reply.
            throw std::runtime_error(failure);
        },
        "Network error: Please check your internet connection.");
}

std::string AIService::_sendMessageGemini(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel) {
    // Key and model are trimmed before the tests, so blanks alone count as missing, and the
    // trimmed values are the ones sent.
    const std::string key = config_text::trim(settings.apiKey.value_or(""));
    if (key.empty()) throw AiServiceError("API key is required for Gemini. Please configure it in AI Settings.");
    const std::string model = config_text::trim(settings.model.value_or(""));
    if (model.empty()) throw AiServiceError("Model name is required for Gemini. Please configure it in AI Settings.");
    return wrapped(
        [&]() -> std::string {
            const auto kept = _limitConversationToContext(history, reservedTokens(system, message, settings),
                                                          settings.maxContextTokens);
            Json contents = Json::array();
            // Gemini takes a message as a list of parts; here it is always a list with one text.
            auto part = [](const std::string& text) { return Json::array({Json{{"text", text}}}); };
            for (const ChatMessage& past : kept) contents.push_back(Json{{"role", geminiRole(past.role)}, {"parts", part(past.content)}});
            contents.push_back(Json{{"role", "user"}, {"parts", part(message)}});
            Json body;
            body["contents"] = contents;
            body["generationConfig"] = Json{{"temperature", 0.7}, {"maxOutputTokens", settings.maxResponseTokens}};
            // The system text has a field of its own in Gemini's request and is not one of the
            // conversation's contents.
            if (!system.empty()) body["systemInstruction"] = Json{{"parts", part(system)}};
            // The key goes in a header, never in the address, so the address can be logged.
            const std::string url = withoutTrailingSlash(endpoints().geminiBase) + "/v1beta/models/" +
                                    config_text::encodeUriComponent(model) + ":generateContent";
            // Only the address and the model are logged before the request; the body with the
            // conversation is not.
            _log("Making request to Gemini: " + url);
            _log("Model: " + model);
            const long timeout = timeouts().geminiMs;
            const AiHttpReply reply = postWithTimeout(
                url, {{"Content-Type", "application/json"}, {"x-goog-api-key", key}}, body.dump(), timeout, cancel,
                "Request timeout: Gemini did not respond within " + secondsText(timeout) + " seconds.");
            _log("Response Status: " + std::to_string(reply.status));
            if (reply.status == 200) {
                const Json parsed = Json::parse(reply.body);
                if (!parsed.is_object()) throw std::runtime_error("the reply is not a JSON object");
                // An absent or empty candidate list skips this block, and the reasons for that are
                // looked for below.
                if (parsed.contains("candidates") && parsed["candidates"].is_array() && !parsed["candidates"].empty()) {
                    // Only the first candidate is read. If it has no content or parts, at throws
                    // and the request fails through wrapped.
                    const Json& parts = parsed["candidates"][0].at("content").at("parts");
                    std::vector<std::string> texts;
                    for (const Json& one : parts) {
                        // Parts without text are skipped and the others joined with line breaks:
                        // "A", no text, "B" gives "A" and "B" on two lines.
                        const std::string text = textOr(one, "text", "");
                        if (!text.empty()) texts.push_back(text);
                    }
                    const std::string joined = config_text::join(texts, "\n");
                    // Blank text is no failure here: the caller gets an empty string, which
                    // _testConnectionGemini then counts as a failed test.
                    if (config_text::isBlank(joined)) {
                        _log("Warning: empty text in candidates; raw body logged");
                        _log("Response Body: " + reply.body);
                    }
                    _log("Success: Got response with " + std::to_string(utf16Length(joined)) + " characters");
                    return config_text::trim(joined);
                }
                if (parsed.contains("promptFeedback") && parsed["promptFeedback"].is_object() &&
                    parsed["promptFeedback"].contains("blockReason")) {
                    // The reason is normally a string; another JSON value is written out rather
                    // than making the read fail.
                    const Json& reason = parsed["promptFeedback"]["blockReason"];
                    throw std::runtime_error("Gemini blocked the prompt (" +
                                             (reason.is_string() ? reason.get<std::string>() : reason.dump()) + ").");
                }
                throw std::runtime_error("Gemini returned no candidates.");
            }
            _log("Error: Status " + std::to_string(reply.status));
            _log("Response Body: " + reply.body);
            std::string failure;
            try {
                const Json parsed = Json::parse(reply.body);
                // Valid JSON without an error message falls back to the whole body. Only a body
                // that cannot be parsed reaches the handler, whose text names the status as well.
                failure = "Gemini Error: " + textOr(parsed.is_object() ? parsed.value("error", Json()) : Json(), "message", reply.body);
            } catch (const std::exception&) {
                failure = "Gemini Error (" + std::to_string(reply.status) + "): " + reply.body;
            }
            throw std::runtime_error(failure);
        },
        "Connection error: Could not reach Google Gemini. Check your network connection.");
}

std::string AIService::_sendMessageOllama(const std::vector<ChatMessage>& history, const std::string& message,
                                          const ChatSettings& settings, const std::string& system,
                                          const AiCancelFlag& cancel) {
    // The same address is used for the request, its log line and the hint shown when no connection
    // can be made.
    const std::string base = ollamaBase(settings);
    const std::string model = config_text::trim(settings.model.value_or(""));
    if (model.empty()) throw AiServiceError("Model name is required for Ollama. Please configure it in settings.");
    return wrapped(
        [&]() -> std::string {
            const auto kept = _limitConversationToContext(history, reservedTokens(system, message, settings),
                                                          settings.maxContextTokens);
            Json body;
            body["model"] = model;
            body["messages"] = chatMessages(kept, message, system);
            // By default Ollama streams its answer as many JSON objects, which a single
            // Json::parse would refuse; this asks for one object.
            body["stream"] = false;
            // num_predict is Ollama's limit for the length of the reply and belongs under options,
            // not at the top level as OpenAI's max_tokens does.
            body["options"] = Json{{"temperature", 0.7}, {"num_predict", settings.maxResponseTokens}};
            const std::string text = body.dump();
            _log("Making request to Ollama: " + base + "/api/chat");
            _log("Model: " + model);
            _log("Request Body: " + text);
            const long timeout = timeouts().ollamaMs;
            const AiHttpReply reply = postWithTimeout(
                base + "/api/chat", {{"Content-Type", "application/json"}}, text, timeout, cancel,
                "Request timeout: Ollama did not respond within " + secondsText(timeout) +
                    " seconds. Make sure Ollama is running.");
            _log("Response Status: " + std::to_string(reply.status));
            _log("Response Body: " + reply.body);
            if (reply.status == 200) {
                const Json parsed = Json::parse(reply.body);
                std::string content;
                // A reply without a message content gives an empty string, where the OpenAI method
                // would throw.
                if (parsed.is_object() && parsed.contains("message")) content = textOr(parsed["message"], "content", "");
                _log("Success: Got response with " + std::to_string(utf16Length(content)) + " characters");
                return config_text::trim(content);
            }
            _log("Error: Status " + std::to_string(reply.status));
            std::string failure;
            try {
                const Json parsed = Json::parse(reply.body);
                // Ollama puts its error as a plain string at the top level, so there is no inner
                // object with type and code to read.
                const std::string what = textOr(parsed, "error", "Unknown error");
                _log("Error Details: Message=" + what);
                failure = "Ollama Error: " + what;
            } catch (const std::exception& unreadable) {
                _log(std::string("Failed to parse error response: ") + unreadable.what());
                failure = "Ollama Error (" + std::to_string(reply.status) + "): " + reply.body;
            }
            throw std::runtime_error(failure);
        },
        "Connection error: Please make sure Ollama is running at " + base +
            ". You can start Ollama by running \"ollama serve\" in your terminal.");
}

bool AIService::testConnection(const ChatSettings& settings, const AiCancelFlag& cancel) {
    // The tests log and send requests of their own before they reach sendMessage, so the key must
    // be remembered here already.
    if (settings.apiKey) AiSecretRedaction::remember(*settings.apiKey);
    _log("Testing connection to " + displayName(settings.provider) + "...");
    try {
        switch (settings.provider) {
            case AIProvider::gemini: return _testConnectionGemini(settings, cancel);
            case AIProvider::ollama: return _testConnectionOllama(settings, cancel);
            case AIProvider::openai: break;
        }
        return _testConnectionOpenAI(settings, cancel);
    } catch (const std::exception& error) {
        _log(std::string("Test connection failed: ") + error.what());
        return false;
    }
}

namespace ai_service_detail {

// Goes through the full sendMessage path with no history and no project context. Any reply that
// arrives without an exception counts as success, even an empty one.
bool sendTestMessage(const ChatSettings& settings, const AiCancelFlag& cancel) {
    try {
        const std::string reply = AIService::sendMessage({}, "Hello, this is a test message.", settings, std::nullopt, cancel);
        AIService::_log("Test connection successful: " + std::to_string(utf16Length(reply)) + " characters received");
        return true;
    } catch (const std::exception& error) {
        AIService::_log(std::string("Test connection failed: Exception: ") + error.what());
        return false;
    }
}

}  // namespace ai_service_detail

bool AIService::_testConnectionOpenAI(const ChatSettings& settings, const AiCancelFlag& cancel) {
    const std::string key = settings.apiKey.value_or("");
    // The comma operator logs first and then gives false as the result, in one statement. The key
    // rules match those in _sendMessageOpenAI and need to change together with them.
    if (key.empty()) return _log("Test failed: No API key provided"), false;
    if (config_text::startsWith(key, "sk-") && key.size() < 20) return _log("Test failed: API key too short"), false;
    if (!config_text::startsWith(key, "sk-")) return _log("Test failed: API key does not start with \"sk-\""), false;
    _log("Testing network connectivity...");
    try {
        // Listing the models shows whether the server is reachable and accepts the key before any
        // reply has to be generated.
        const AiHttpReply reply = AiHttpTransport::get(withoutTrailingSlash(endpoints().openAiBase) + "/v1/models",
                                                       {{"Authorization", "Bearer " + key}}, timeouts().openAiModelsMs, cancel);
        _log("Network test response: " + std::to_string(reply.status));
        if (reply.status == 401) return _log("Test failed: Unauthorized (401) - Invalid API key"), false;
        // Only 401 and 403 end the test at this point. With another status, such as 500, the test
        // message decides.
        if (reply.status == 403) return _log("Test failed: Forbidden (403) - API key may not have access"), false;
    } catch (const std::exception& error) {
        return _log(std::string("Network test failed: ") + error.what()), false;
    }
    return sendTestMessage(settings, cancel);
}

bool AIService::_testConnectionGemini(const ChatSettings& settings, const AiCancelFlag& cancel) {
    // Key and model are tested first, so an incomplete setting costs no request and gets a log
    // line of its own.
    if (config_text::isBlank(settings.apiKey.value_or(""))) return _log("Test failed: No API key provided"), false;
    const std::string model = config_text::trim(settings.model.value_or(""));
    if (model.empty()) return _log("Test failed: No model name provided"), false;
    _log("Testing Gemini with generateContent (model=" + model + ")...");
    try {
        const std::string reply = sendMessage({}, "Reply with the single word: OK", settings, std::nullopt, cancel);
        // sendMessage accepts an empty Gemini reply, so the test has to look for it.
        if (config_text::isBlank(reply)) return _log("Test failed: Gemini returned an empty response"), false;
        _log("Test connection successful: " + std::to_string(utf16Length(reply)) + " characters received");
        return true;
    } catch (const std::exception& error) {
        return _log(std::string("Test connection failed: Exception: ") + error.what()), false;
    }
}

bool AIService::_testConnectionOllama(const ChatSettings& settings, const AiCancelFlag& cancel) {
    const std::string base = ollamaBase(settings);
    const std::string model = config_text::trim(settings.model.value_or(""));
    if (model.empty()) return _log("Test failed: No model name provided"), false;
    _log("Testing Ollama connectivity at " + base + "...");
    try {
        AiHttpReply reply;
        try {
            reply = AiHttpTransport::get(base + "/api/tags", {}, timeouts().ollamaTagsMs, cancel);
        } catch (const AiTransportTimeout&) {
            // Gives the time-out a short text, which the outer handler logs like other
            // connectivity failures.
            throw std::runtime_error("Connection timeout");
        }
        if (reply.status != 200) return _log("Test failed: Ollama returned status " + std::to_string(reply.status)), false;
        const Json parsed = Json::parse(reply.body);
        std::vector<std::string> names;
        bool found = false;
        // A reply of another shape leaves the list empty, and the message below then names "none"
        // as the available models.
        if (parsed.is_object() && parsed.contains("models") && parsed["models"].is_array()) {
            for (const Json& entry : parsed["models"]) {
                const std::string name = textOr(entry, "name", "");
                // The loop goes on after a match, but the collected names are used only when no
                // model was found.
                names.push_back(name);
                // Comparing the beginning lets a model given without its tag be found: "llama3"
                // matches "llama3:latest".
                if (!found && config_text::startsWith(name, model)) {
                    found = true;
                    _log("Model \"" + name + "\" found in Ollama");
                }
            }
        }
        if (!found) {
            _log("Test failed: Model \"" + model + "\" not found in Ollama. Available models: " +
                 (names.empty() ? std::string("none") : config_text::join(names, ", ")));
            return false;
        }
    } catch (const std::exception& error) {
        _log(std::string("Ollama connectivity test failed: ") + error.what());
        _log("Make sure Ollama is running. Start it with: ollama serve");
        return false;
    }
    // Reached only when the server has answered and lists the model, so a failure from here on
    // concerns the chat request itself.
    return sendTestMessage(settings, cancel);
}

}  // namespace fernhollow
