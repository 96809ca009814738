/*
 * Drives AIService against a fake provider server and checks what goes out, what comes back and
 * what reaches the debug log. The fixture points AIService at the server before a test runs; a
 * test then prepares an answer for a route, sends a chat message, and compares the reply or the
 * AiServiceError text with the exact wording expected. Endpoints, time-outs and the log are static
 * state of AIService, shared between tests, so the fixture sets them up and resets the first two
 * afterwards. The last test needs no server and checks the masking of keys in text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/chatbot/ai_secret_redaction.h"
#include "core/chatbot/ai_service.h"
#include "support/fake_ai_provider.h"

namespace fernhollow {
namespace {

using testing::FakeAiProvider;
using Json = nlohmann::ordered_json;

// Has to pass the service's own key check, or requests would be refused before reaching the
// server. It starts with "sk-" and has 30 characters; the check refuses 19 and accepts 20.
const std::string kOpenAiKey = "sk-test-0123456789abcdefSECRET";
const std::string kGeminiKey = "AIzaSyTestGeminiKey0123456789";

// Ties a provider to the server route that its chat requests arrive on, so one loop can prepare
// the answer, send the message and inspect the request. The name appears in failure traces.
struct ProviderCase {
    const char* name;
    AIProvider provider;
    FakeAiProvider::Route route;
};

// The order matters: the error page test takes kProviders[0] to mean OpenAI.
const ProviderCase kProviders[] = {
    {"OpenAI", AIProvider::openai, FakeAiProvider::openAiChat},
    {"Gemini", AIProvider::gemini, FakeAiProvider::geminiGenerate},
    {"Ollama", AIProvider::ollama, FakeAiProvider::ollamaChat},
};

class AiServiceTest : public ::testing::Test {
protected:
    // The two endpoints cover OpenAI and Gemini. Ollama's address is part of the chat settings
    // instead, so settingsFor fills it in. The log is cleared because lines left by an earlier
    // test in the same process could satisfy or break a search.
    void SetUp() override {
        AIService::setEndpoints({server.base(), server.base()});
        AIService::setTimeouts({});
        AIService::clearDebugLogs();
    }
    // The endpoints outlive the fixture's server, which is destroyed after this call. Without the
    // reset, later code in the process would keep the address of a server that is gone, and the
    // 300 ms limits of the time-out test would stay in force.
    void TearDown() override {
        AIService::setEndpoints({});
        AIService::setTimeouts({});
    }

    ChatSettings settingsFor(AIProvider provider) const {
        ChatSettings settings;
        settings.provider = provider;
        if (provider == AIProvider::openai) {
            settings.apiKey = kOpenAiKey;
            settings.model = "gpt-4o-mini";
        } else if (provider == AIProvider::gemini) {
            settings.apiKey = kGeminiKey;
            settings.model = "gemini-3.5-flash";
        } else {
            // No key is set here: Ollama requests are accepted without one.
            settings.model = "llama3.2";
            settings.ollamaBaseUrl = server.base();
        }
        return settings;
    }

    static std::string allLogs() {
        std::string text;
        for (const std::string& line : AIService::debugLogs()) text += line + "\n";
        return text;
    }

    // Sends one message without history and returns the error text for comparison. An unexpected
    // success is recorded as a non-fatal failure and gives an empty string, so a loop over the
    // providers still reaches the others. An exception of another type is not caught here and
    // fails the test through GoogleTest.
    std::string failureOf(const ProviderCase& provider, const std::string& message = "Hi") {
        try {
            AIService::sendMessage({}, message, settingsFor(provider.provider));
        } catch (const AiServiceError& error) {
            return error.what();
        }
        ADD_FAILURE() << provider.name << ": the request did not fail";
        return {};
    }

    // GoogleTest builds a new fixture object for each test, so a test starts with its own server.
    // It already exists when SetUp asks for its address.
    FakeAiProvider server;
};

ChatMessage message(ChatMessageRole role, std::string content) {
    ChatMessage one;
    one.role = role;
    one.content = std::move(content);
    return one;
}

// Sends the same history, question and project context to the three providers and checks the JSON
// each one receives. The searches for the keys come after the loop, so they cover the traffic and
// log lines of the whole round.
TEST_F(AiServiceTest, eachProviderGetsItsOwnRequestShapeWithProjectContextAndReturnsTheTrimmedReply) {
    const std::vector<ChatMessage> history = {message(ChatMessageRole::user, "Earlier question"),
                                              message(ChatMessageRole::assistant, "Earlier answer")};
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        // The spaces around the reply are there to prove trimming; the comparison below expects
        // the text without them.
        server.reply(provider.route, "  Use a Summarize task.  ");
        const std::string reply =
            AIService::sendMessage(history, "How do I total by region?", settingsFor(provider.provider), "Project: Audit");
        EXPECT_EQ(reply, "Use a Summarize task.");
        const auto seen = server.last(provider.route);
        const Json body = Json::parse(seen.body);
        if (provider.provider == AIProvider::gemini) {
            EXPECT_EQ(seen.path, "/v1beta/models/gemini-3.5-flash:generateContent");
            EXPECT_EQ(seen.header("x-goog-api-key"), kGeminiKey);
            // Two history messages plus the new question make three. Gemini takes the system
            // prompt in a separate systemInstruction field, so it is not counted here. The size
            // check is an ASSERT because the indexing below relies on it.
            ASSERT_EQ(body["contents"].size(), 3u);
            // Gemini's name for the assistant role; the history entry was given as
            // ChatMessageRole::assistant.
            EXPECT_EQ(body["contents"][1]["role"], "model");
            EXPECT_EQ(body["contents"][2]["parts"][0]["text"], "How do I total by region?");
            EXPECT_NE(body["systemInstruction"]["parts"][0]["text"].get<std::string>().find("Project: Audit"),
                      std::string::npos);
            // settingsFor sets no reply limit, so 1000 is what goes out when the settings are left
            // alone. The other two providers get the same number under their own field names.
            EXPECT_EQ(body["generationConfig"]["maxOutputTokens"], 1000);
        } else {
            // One more than for Gemini, since the system prompt travels as the first message:
            // system, two from history, then the question at index 3.
            ASSERT_EQ(body["messages"].size(), 4u);
            EXPECT_EQ(body["messages"][0]["role"], "system");
            EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("Project: Audit"), std::string::npos);
            EXPECT_EQ(body["messages"][2]["role"], "assistant");
            EXPECT_EQ(body["messages"][3]["content"], "How do I total by region?");
            if (provider.provider == AIProvider::openai) {
                EXPECT_EQ(seen.header("Authorization"), "Bearer " + kOpenAiKey);
                EXPECT_EQ(body["max_tokens"], 1000);
            } else {
                // Ollama streams its answer in pieces unless told otherwise, while the reply here
                // is read as one JSON document.
                EXPECT_EQ(body["stream"], false);
                EXPECT_EQ(body["options"]["num_predict"], 1000);
            }
        }
    }
    // The key travels in a header only: never in an address or a body, never in the log.
    EXPECT_EQ(server.everythingSent().find(kOpenAiKey), std::string::npos);
    EXPECT_EQ(server.everythingSent().find(kGeminiKey), std::string::npos);
    EXPECT_EQ(allLogs().find(kOpenAiKey), std::string::npos);
    EXPECT_EQ(allLogs().find(kGeminiKey), std::string::npos);
    // Proves that the key line was logged in masked form. Without it, an empty log would pass the
    // two searches above.
    EXPECT_NE(allLogs().find("API Key: ***"), std::string::npos);
}

TEST_F(AiServiceTest, anUnauthorisedReplyIsAClearFailureWithTheEchoedKeyMasked) {
    // The server repeats the key inside its error text, as a provider may. The full stop after the
    // key is not part of it and has to survive the masking, giving "***." in the expected message.
    server.answer(FakeAiProvider::openAiChat, 401,
                  R"({"error":{"message":"Incorrect API key provided: )" + kOpenAiKey +
                      R"(.","type":"invalid_request_error","code":"invalid_api_key"}})");
    server.answer(FakeAiProvider::geminiGenerate, 401,
                  R"({"error":{"message":"API key not valid: )" + kGeminiKey + R"("}})");
    // Ollama's error is a plain string, where the other two send an object with a message field,
    // so both shapes have to be read.
    server.answer(FakeAiProvider::ollamaChat, 401, R"({"error":"unauthorized"})");
    const std::map<AIProvider, std::string> expected = {
        {AIProvider::openai,
         "Failed to get AI response: Exception: API Error (invalid_request_error): Incorrect API key provided: ***."},
        {AIProvider::gemini, "Failed to get AI response: Exception: Gemini Error: API key not valid: ***"},
        {AIProvider::ollama, "Failed to get AI response: Exception: Ollama Error: unauthorized"},
    };
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        EXPECT_EQ(failureOf(provider), expected.at(provider.provider));
    }
    EXPECT_EQ(allLogs().find(kOpenAiKey), std::string::npos);
    EXPECT_EQ(allLogs().find(kGeminiKey), std::string::npos);
    // The type and code are kept in the log even though the user's message shows just the type.
    EXPECT_NE(allLogs().find("Error Details: Type=invalid_request_error, Code=invalid_api_key"), std::string::npos);
}

TEST_F(AiServiceTest, anErrorPageThatIsNotJsonIsShownWithItsStatus) {
    // With no JSON there is no error type to name, so the HTTP status takes its place in the
    // parentheses and the body is shown as received.
    server.answer(FakeAiProvider::openAiChat, 401, "<html>denied</html>");
    EXPECT_EQ(failureOf(kProviders[0]), "Failed to get AI response: Exception: API Error (401): <html>denied</html>");
}

TEST_F(AiServiceTest, malformedJsonOnSuccessIsAFailureNotAnEmptyReply) {
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        server.answer(provider.route, 200, "{\"choices\": [");
        // Finding the prefix at position 0 is a starts-with test. What follows it is left open, so
        // the JSON parser's own wording can change without breaking this.
        EXPECT_EQ(failureOf(provider).rfind("Failed to get AI response: Exception: ", 0), 0u);
    }
}

TEST_F(AiServiceTest, aProviderSlowerThanItsTimeOutFailsWithTheTimeOutMessage) {
    // The values are milliseconds: 300 has to show up as "0.3 seconds" in the messages. They are
    // kept short because the loop waits out a time-out for each provider, about 0.9 seconds
    // together.
    AIService::setTimeouts({300, 300, 300, 300, 300});
    const std::map<AIProvider, std::string> expected = {
        {AIProvider::openai, "Failed to get AI response: Exception: Request timeout: OpenAI did not respond within 0.3 seconds."},
        {AIProvider::gemini, "Failed to get AI response: Exception: Request timeout: Gemini did not respond within 0.3 seconds."},
        {AIProvider::ollama, "Failed to get AI response: Exception: Request timeout: Ollama did not respond within 0.3 "
                             "seconds. Make sure Ollama is running."},
    };
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        server.reply(provider.route, "late");
        server.answer(provider.route, 200, R"({"late":true})", true);
        EXPECT_EQ(failureOf(provider), expected.at(provider.provider));
    }
}

TEST_F(AiServiceTest, aRequestUnderWayStopsWhenCancelled) {
    server.answer(FakeAiProvider::ollamaChat, 200, R"({"message":{"content":"late"}})", true);
    // Shared with the service and with the stopper thread, and atomic because one thread sets it
    // while another reads it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper([&] {
        // Waiting until the request has arrived makes the cancellation hit a request under way
        // rather than one not yet sent.
        server.waitForRequest(FakeAiProvider::ollamaChat);
        cancel->store(true);
    });
    std::string failure;
    try {
        AIService::sendMessage({}, "Hi", settingsFor(AIProvider::ollama), std::nullopt, cancel);
    } catch (const AiServiceError& error) {
        failure = error.what();
    }
    // A std::thread that is still joinable when destroyed ends the program, so the join has to
    // come before the end of the test. The failure text stays empty if the call returned normally,
    // which then fails the comparison.
    stopper.join();
    EXPECT_EQ(failure, "Request cancelled by user.");
}

TEST_F(AiServiceTest, anUnreachableServerGetsEachProvidersConnectionMessage) {
    std::string closed;
    {
        // Borrowed for its address alone: the server is destroyed at the closing brace, and the
        // copied address then leads to nothing that answers.
        FakeAiProvider gone;
        closed = gone.base();
    }
    AIService::setEndpoints({closed, closed});
    const std::map<AIProvider, std::string> expected = {
        {AIProvider::openai, "Network error: Please check your internet connection."},
        {AIProvider::gemini, "Connection error: Could not reach Google Gemini. Check your network connection."},
        {AIProvider::ollama, "Connection error: Please make sure Ollama is running at " + closed +
                                 ". You can start Ollama by running \"ollama serve\" in your terminal."},
    };
    for (const ProviderCase& provider : kProviders) {
        SCOPED_TRACE(provider.name);
        ChatSettings settings = settingsFor(provider.provider);
        // settingsFor points Ollama at the fixture's live server, and setEndpoints does not reach
        // it, so the closed address has to be put in by hand. That is also why failureOf, which
        // builds its own settings, is not used here.
        if (provider.provider == AIProvider::ollama) settings.ollamaBaseUrl = closed;
        try {
            AIService::sendMessage({}, "Hi", settings);
            ADD_FAILURE() << "no failure";
        } catch (const AiServiceError& error) {
            EXPECT_EQ(std::string(error.what()), expected.at(provider.provider));
        }
    }
}

TEST_F(AiServiceTest, keyAndModelChecksRefuseBeforeAnythingIsSent) {
    struct Case {
        AIProvider provider;
        std::optional<std::string> key;
        std::string model;
        std::string expected;  // empty: accepted
    };
    // The length limit is tested on both sides: "sk-" with 16 letters is 19 characters and
    // refused, with 17 it is 20 and accepted. The 25 letters are long enough, so the missing
    // prefix is what stops them. An empty Gemini key counts as missing, and a model name of two
    // spaces counts as empty.
    const Case cases[] = {
        {AIProvider::openai, std::nullopt, "m", "API key is required for OpenAI. Please configure it in settings."},
        {AIProvider::openai, "sk-" + std::string(16, 'a'), "m", "API key appears to be too short. Please check your key."},
        {AIProvider::openai, "sk-" + std::string(17, 'a'), "m", ""},
        {AIProvider::openai, std::string(25, 'a'), "m",
         "Invalid API key format. OpenAI API keys should start with \"sk-\"."},
        {AIProvider::gemini, "", "m", "API key is required for Gemini. Please configure it in AI Settings."},
        {AIProvider::gemini, "AIzaSomething", "  ", "Model name is required for Gemini. Please configure it in AI Settings."},
        {AIProvider::ollama, std::nullopt, "", "Model name is required for Ollama. Please configure it in settings."},
    };
    // The one accepted case really sends a request and needs an answer.
    server.reply(FakeAiProvider::openAiChat, "ok");
    for (const Case& one : cases) {
        ChatSettings settings = settingsFor(one.provider);
        settings.apiKey = one.key;
        settings.model = one.model;
        std::string failure;
        try {
            AIService::sendMessage({}, "Hi", settings);
        } catch (const AiServiceError& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, one.expected);
    }
    // Each Gemini and Ollama case above is refused, so nothing may have arrived on their routes.
    // OpenAI's count is not checked because its accepted case was sent.
    EXPECT_EQ(server.count(FakeAiProvider::geminiGenerate), 0);
    EXPECT_EQ(server.count(FakeAiProvider::ollamaChat), 0);
}

TEST_F(AiServiceTest, historyKeepsTheNewestMessagesThatFitTheBudget) {
    const std::vector<ChatMessage> history = {message(ChatMessageRole::user, std::string(40, 'a')),
                                              message(ChatMessageRole::assistant, std::string(8, 'b')),
                                              message(ChatMessageRole::user, std::string(8, 'c'))};
    // Reserving 90 of 100 tokens leaves 10. Counting four characters to a token, as the ChatPrompt
    // size test does, the messages weigh 10, 2 and 2: the newest two take 4, and the oldest would
    // bring the sum to 14. With nothing reserved, the 14 fit and the three stay.
    EXPECT_EQ(AIService::_limitConversationToContext(history, 90, 100).size(), 2u);
    EXPECT_EQ(AIService::_limitConversationToContext(history, 0, 100).size(), 3u);
    // The newest alone is over the budget: nothing, though older ones are small.
    const std::vector<ChatMessage> bigLast = {message(ChatMessageRole::user, "x"),
                                              message(ChatMessageRole::user, std::string(100, 'z'))};
    EXPECT_TRUE(AIService::_limitConversationToContext(bigLast, 90, 100).empty());
    AIService::clearDebugLogs();
    EXPECT_TRUE(AIService::_limitConversationToContext(history, 100, 100).empty());
    EXPECT_NE(allLogs().find("History budget exhausted after reserving 100 tokens (maxContext=100); sending no history."),
              std::string::npos);
}

TEST_F(AiServiceTest, theDebugLogKeepsTheLastFiftyLines) {
    for (int i = 0; i < 60; ++i) AIService::_log("line " + std::to_string(i));
    const auto lines = AIService::debugLogs();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_NE(lines.front().find(": line 10"), std::string::npos);
    EXPECT_EQ(lines.front()[2], ':');
}

TEST_F(AiServiceTest, connectionTestsReportThroughTheLog) {
    server.reply(FakeAiProvider::openAiChat, "Hello");
    server.reply(FakeAiProvider::ollamaChat, "Hello");
    server.reply(FakeAiProvider::geminiGenerate, "OK");
    EXPECT_TRUE(AIService::testConnection(settingsFor(AIProvider::openai)));
    EXPECT_TRUE(AIService::testConnection(settingsFor(AIProvider::gemini)));
    ChatSettings ollama = settingsFor(AIProvider::ollama);
    ollama.model = "llama3";  // llama3.2:latest begins with it
    EXPECT_TRUE(AIService::testConnection(ollama));
    ollama.model = "mistral";
    // Clearing here makes sure that the message searched for comes from the failing test, since
    // testConnection returns just false and leaves the reason in the log.
    AIService::clearDebugLogs();
    EXPECT_FALSE(AIService::testConnection(ollama));
    EXPECT_NE(allLogs().find("Test failed: Model \"mistral\" not found in Ollama. Available models: llama3.2:latest"),
              std::string::npos);
    // The chat route still has its "Hello" answer, so the failure shows that OpenAI's connection
    // test depends on the models route.
    server.answer(FakeAiProvider::openAiModels, 401, "{}");
    AIService::clearDebugLogs();
    EXPECT_FALSE(AIService::testConnection(settingsFor(AIProvider::openai)));
    EXPECT_NE(allLogs().find("Test failed: Unauthorized (401) - Invalid API key"), std::string::npos);
    EXPECT_EQ(allLogs().find(kOpenAiKey), std::string::npos);
}

TEST(AiSecretRedactionTest, masksRememberedKeysKeyShapesAndAddressParameters) {
    // This value has no recognisable key shape, so it can be masked only because it was
    // remembered.
    AiSecretRedaction::remember("plain-secret-value");
    struct Case {
        std::string in;
        std::string out;
    };
    // Key shapes are masked without being remembered, including one already partly starred by the
    // provider. The mask stops at the full stop and at the "&", so the rest of the sentence or
    // address stays readable. "skip-the-rest" begins with "sk" but not with "sk-", and is left
    // alone.
    const Case cases[] = {
        {"token plain-secret-value here", "token *** here"},
        {"Incorrect API key provided: sk-proj-ab****wxyz.", "Incorrect API key provided: ***."},
        {"GET /v1beta/models/x:generateContent?key=AIzaSyAbc123&alt=json", "GET /v1beta/models/x:generateContent?key=***&alt=json"},
        {"key AIzaSyAbcdefgh12345 leaked", "key *** leaked"},
        {"no secret here, skip-the-rest", "no secret here, skip-the-rest"},
    };
    for (const Case& one : cases) EXPECT_EQ(AiSecretRedaction::redact(one.in), one.out) << one.in;
}

}  // namespace
}  // namespace fernhollow
