/*
 * Covers the records behind the AI chat: time text, token estimates, conversations, their JSON
 * form and the SQL selection described to the assistant. Conversations behave as values, so adding
 * or clearing messages returns a new one and the caller must keep the result. Times are passed in
 * explicitly where they are checked, which keeps the expected texts fixed. The selection context
 * is built from two text offsets and then turned into a short label and a block of prompt text.
 */
#include <gtest/gtest.h>

#include "core/models/ai_chat_records.h"

namespace fernhollow {
namespace {

using namespace std::chrono;

// Builds a local time from calendar parts with no zone conversion, so the result does not depend
// on the machine's time zone. The time parts are simply added to the day, so an hour of 25 would
// run into the next day.
ChatLocalDateTime at(int year, unsigned month, unsigned day, int hour, int minute, int second, int micros = 0) {
    return ChatLocalDateTime(local_days(std::chrono::year(year) / month / day).time_since_epoch() + hours(hour) +
                         minutes(minute) + seconds(second) + microseconds(micros));
}

ChatMessage message(const std::string& id, const std::string& content) {
    ChatMessage m;
    m.id = id;
    m.content = content;
    m.timestamp = at(2025, 3, 4, 5, 6, 7);
    return m;
}

TEST(ChatRecords, Iso8601TextWithoutZone) {
    // The fraction has three digits when the microseconds are whole milliseconds (123000 is 123
    // ms), six otherwise, and is written even when zero.
    EXPECT_EQ(toIso8601(at(2024, 5, 1, 10, 20, 30, 123000)), "2024-05-01T10:20:30.123");
    EXPECT_EQ(toIso8601(at(2024, 5, 1, 10, 20, 30, 123456)), "2024-05-01T10:20:30.123456");
    EXPECT_EQ(toIso8601(at(1999, 12, 31, 0, 0, 0)), "1999-12-31T00:00:00.000");
}

TEST(ChatRecords, EstimatedTokensRoundUpPerMessageInUtf16Units) {
    const ChatSettings settings;
    auto conversation = ChatConversation::startNew("c1", settings, at(2025, 1, 1, 0, 0, 0));
    EXPECT_EQ(conversation.estimatedTokenCount(), 0);
    conversation = conversation.addMessage(message("1", "abc"))
                       .addMessage(message("2", "abcd"))
                       .addMessage(message("3", "abcde"));
    // Four units make a token, rounded up for each message: 3, 4 and 5 units give 1 + 1 + 2 = 4.
    // Rounding the total of 12 once would give 3.
    EXPECT_EQ(conversation.estimatedTokenCount(), 4);
    // "\u00e9" is one UTF-16 unit (two UTF-8 bytes); the key emoji is two units.
    const auto wide = ChatConversation::startNew("c2", settings).addMessage(message("1", "\u00e9\u00e9\u00e9\u00e9\U0001F511"));
    // Four plus two units are 6, rounded up to 2 tokens; counting the 12 UTF-8 bytes would give 3.
    EXPECT_EQ(wide.estimatedTokenCount(), 2);
}

TEST(ChatRecords, ConversationsAreReplacedNotChanged) {
    const auto start = at(2025, 1, 1, 9, 0, 0);
    const auto later = at(2025, 1, 1, 9, 5, 0);
    const auto original = ChatConversation::startNew("c1", ChatSettings{}, start);
    EXPECT_EQ(original.title(), "New Conversation");
    EXPECT_FALSE(original.isPinned());
    // The given time becomes lastUpdated of the new conversation; createdAt carries over and the
    // original keeps its empty list.
    const auto longer = original.addMessage(message("1", "hello"), later);
    EXPECT_TRUE(original.messages().empty());
    EXPECT_EQ(original.lastUpdated(), start);
    ASSERT_EQ(longer.messages().size(), 1u);
    EXPECT_EQ(longer.lastUpdated(), later);
    EXPECT_EQ(longer.createdAt(), start);
    const auto cleared = longer.clearMessages(at(2025, 1, 1, 9, 6, 0));
    EXPECT_TRUE(cleared.messages().empty());
    EXPECT_EQ(longer.messages().size(), 1u);
    EXPECT_EQ(cleared.id(), "c1");
}

TEST(ChatRecords, JsonFormsKeepOrderAndLeaveTheKeyOut) {
    ChatSettings settings;
    settings.provider = AIProvider::gemini;
    settings.apiKey = "AIza-secret";
    settings.model = "gemini-3.5-flash";
    ChatMessage m = message("m1", "SELECT 1");
    m.role = ChatMessageRole::assistant;
    m.isCodeBlock = true;
    m.codeLanguage = "sql";
    m.sqlCode = "SELECT 1";
    const auto conversation =
        ChatConversation::startNew("c1", settings, at(2025, 1, 2, 3, 4, 5)).addMessage(m, at(2025, 1, 2, 3, 4, 6));
    const std::string text = conversation.toJson().dump();
    EXPECT_EQ(text,
              R"({"id":"c1","title":"New Conversation","messages":[{"id":"m1","content":"SELECT 1",)"
              R"("role":"assistant","timestamp":"2025-03-04T05:06:07.000","isCodeBlock":true,)"
              R"("codeLanguage":"sql","isError":false,"qxjFlow":null,"sqlCode":"SELECT 1"}],)"
              R"("settings":{"provider":"gemini","customGptId":null,"model":"gemini-3.5-flash",)"
              R"("ollamaBaseUrl":null,"maxResponseTokens":1000,"maxContextTokens":4000},)"
              R"("createdAt":"2025-01-02T03:04:05.000","lastUpdated":"2025-01-02T03:04:06.000","isPinned":false})");
    // Stands apart from the exact comparison, so updating the expected text cannot let the key
    // slip into the JSON unnoticed.
    EXPECT_EQ(text.find("AIza-secret"), std::string::npos);
}

// One selection and its expected outcome. Offsets count from 0 with the end exclusive, lines count
// from 1; when expected is false the last three values are placeholders and are not compared.
struct SelectionCase {
    const char* text;
    long long start;
    long long end;
    bool expected;
    int firstLine;
    int lastLine;
    const char* selected;
};

TEST(SqlAiSelectionContext, FromControllerFindsTheSelectedLines) {
    const char* script = "SELECT 1;\nSELECT 2;\nSELECT 3;\n";
    const SelectionCase cases[] = {
        {script, 10, 20, true, 2, 3, "SELECT 2;\n"},  // ends right after the line feed
        {script, 20, 10, true, 2, 3, "SELECT 2;\n"},  // made backwards
        {script, 0, 6, true, 1, 1, "SELECT"},
        {script, 9, 10, false, 0, 0, nullptr},        // only a line feed
        {"a  \n  b", 1, 5, false, 0, 0, nullptr},     // blanks and line feeds
        {script, 5, 5, false, 0, 0, nullptr},
        {script, -1, 5, false, 0, 0, nullptr},
        {script, 0, 31, false, 0, 0, nullptr},        // past the end
        {"", 0, 0, false, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const auto context = SqlAiSelectionContext::fromController({c.text, c.start, c.end}, "s-1", "Main");
        ASSERT_EQ(context.has_value(), c.expected);
        if (context) {
            EXPECT_EQ(context->firstLine, c.firstLine);
            EXPECT_EQ(context->lastLine, c.lastLine);
            EXPECT_EQ(context->selectedSql, c.selected);
        }
    }
}

TEST(SqlAiSelectionContext, LabelAndPromptBlock) {
    SqlAiSelectionContext context{"Cleanup", std::string("s-9"), 4, 4, "DELETE FROM t;"};
    // The label shortens a single line to one number, whereas the prompt text writes the range
    // 4-4.
    EXPECT_EQ(context.displayLabel(), "Cleanup (4)");
    EXPECT_EQ(context.toBaggage(),
              "<sql_selection_context>\n"
              "The user highlighted specific lines in SQL script \"Cleanup\" (lines 4-4) and is asking "
              "specifically about that code.\n"
              "Script id: s-9\n"
              "\n"
              "Highlighted SQL:\n"
              "```sql\n"
              "DELETE FROM t;\n"
              "```\n"
              "\n"
              "Focus your answer on this highlighted section. Use the project metadata below for broader "
              "context (tables, scripts, flows).\n"
              "\n"
              "Keep your answer SHORT and SUCCINCT. Lead with the direct answer or fix. Avoid long "
              "introductions and repetition. Use a few sentences or brief bullets unless the user explicitly "
              "asks for more detail.\n"
              "</sql_selection_context>\n");
    context.lastLine = 6;
    // An empty id counts as no id: its line is left out of the prompt text.
    context.scriptId = "";
    EXPECT_EQ(context.displayLabel(), "Cleanup (4-6)");
    EXPECT_EQ(context.toBaggage().find("Script id"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
