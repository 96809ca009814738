/*
 * Checks how MessageParser::parseMessage splits an assistant's reply into SQL, a flow and the text
 * to show. Tables of replies with their expected results cover the SQL rules and the flow rules
 * separately, and a final test mixes both in one reply. Parsing takes just the reply string, so
 * the cases are independent and their order does not matter.
 */
#include <gtest/gtest.h>

#include "core/chatbot/message_parser.h"

namespace fernhollow {
namespace {

struct SqlCase {
    const char* name;
    const char* reply;
    // No value means that the reply holds no SQL; an empty string means that it has a sql block
    // with nothing in it. The two are kept apart here, although hasSql is false for both.
    std::optional<std::string> sql;
    // What is left to show, trimmed at the ends. Tagged blocks are cut out, while code fences and
    // a bare SELECT stay visible even when their SQL was taken.
    const char* text;
};

// SQL is taken where the reply marks it, or where it writes a SELECT as SQL; prose that uses the
// English word gives none.
const SqlCase kSqlCases[] = {
    {"no tags", "  Just talk.  ", std::nullopt, "Just talk."},
    {"prose with select", "You could select the rows you need.\n\nThen sort them.", std::nullopt,
     "You could select the rows you need.\n\nThen sort them."},
    {"Select starting a sentence", "Select the rows you need, then sort them.", std::nullopt,
     "Select the rows you need, then sort them."},
    {"unlabelled fence of SELECT", "```\nselect 1\n```", "select 1", "```\nselect 1\n```"},
    {"unlabelled fence of other SQL", "```\ncreate table x as select 1\n```", std::nullopt,
     "```\ncreate table x as select 1\n```"},
    {"bare SELECT to its last semicolon", "Run:\nSELECT a FROM t; SELECT b FROM u;\nDone.",
     "SELECT a FROM t; SELECT b FROM u;", "Run:\nSELECT a FROM t; SELECT b FROM u;\nDone."},
    {"bare SELECT to the empty line", "Try SELECT a\nFROM t\n\nThat lists a.", "SELECT a\nFROM t",
     "Try SELECT a\nFROM t\n\nThat lists a."},
    {"SELECT inside a word", "The PRESELECTED rows.", std::nullopt, "The PRESELECTED rows."},
    {"sql block", "Here:<sql> SELECT * FROM t; </sql>", "SELECT * FROM t;", "Here:"},
    {"message and sql blocks", "<message> Total </message><sql>SELECT 2</sql>", "SELECT 2", "Total"},
    {"two sql blocks", "A<sql>SELECT 1</sql>B<sql>SELECT 2</sql>", "SELECT 1", "AB"},
    {"labelled fence", "Try:\n```sql\nSELECT a FROM b\n```", "SELECT a FROM b", "Try:\n```sql\nSELECT a FROM b\n```"},
    {"capital label", "``` SQL\nSELECT c FROM d\n```", "SELECT c FROM d", "``` SQL\nSELECT c FROM d\n```"},
    {"empty sql block", "Nothing<sql>  </sql>", "", "Nothing"},
};

TEST(MessageParserTest, sqlComesFromMarkedBlocksOrAWrittenSelect) {
    for (const SqlCase& one : kSqlCases) {
        SCOPED_TRACE(one.name);
        const ParsedMessage parsed = MessageParser::parseMessage(one.reply);
        EXPECT_EQ(parsed.sql, one.sql);
        // Derived from the expected SQL instead of stored in the table: the "empty sql block" case
        // has a value but must still report false.
        EXPECT_EQ(parsed.hasSql, one.sql && !one.sql->empty());
        EXPECT_EQ(parsed.text, one.text);
    }
}

TEST(MessageParserTest, flowComesFromItsBlockAndIsCheckedForShape) {
    struct Case {
        const char* name;
        const char* reply;
        // Present means that the block held a JSON object. A list or broken JSON gives no flow at
        // all, and so does fitting JSON outside the tags.
        bool present;
        // Valid asks more: a task without a position, or with a position lacking y, leaves the
        // flow present but not valid. An empty task list is accepted.
        bool valid;
    };
    const Case cases[] = {
        {"valid", R"(<json_flow>{"workflowName":"W","tasks":[{"id":"t1","type":"Open Table","name":"A","position":{"x":1,"y":2}}]}</json_flow>)", true, true},
        {"empty tasks", R"(<json_flow>{"workflowName":"W","tasks":[]}</json_flow>)", true, true},
        {"task without position", R"(<json_flow>{"workflowName":"W","tasks":[{"id":"1","type":"t","name":"n"}]}</json_flow>)", true, false},
        {"position without y", R"(<json_flow>{"workflowName":"W","tasks":[{"id":"1","type":"t","name":"n","position":{"x":1}}]}</json_flow>)", true, false},
        {"a list", "<json_flow>[1,2]</json_flow>", false, false},
        {"broken", "<json_flow>{\"workflowName\": </json_flow>", false, false},
        {"loose JSON outside the block", R"({"workflowName":"W","tasks":[]})", false, false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const ParsedMessage parsed = MessageParser::parseMessage(one.reply);
        EXPECT_EQ(parsed.flow.has_value(), one.present);
        EXPECT_EQ(parsed.hasValidFlow, one.valid);
    }
}

TEST(MessageParserTest, aReplyWithBothAFlowAndSqlKeepsBothAndShowsTheRest) {
    const ParsedMessage parsed = MessageParser::parseMessage(
        "Plan below.\n<json_flow>{\"workflowName\":\"W\",\"tasks\":[]}</json_flow>\n<sql>SELECT 1</sql>");
    EXPECT_TRUE(parsed.hasValidFlow);
    EXPECT_EQ(parsed.sql, "SELECT 1");
    // Cutting out both blocks leaves the line breaks around them, and these have to be trimmed
    // from the end as well.
    EXPECT_EQ(parsed.text, "Plan below.");
}

}  // namespace
}  // namespace fernhollow
