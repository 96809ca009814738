/*
 * Checks the text that PromptContextBuilder and ChatPrompt put together for the AI. The fixture
 * opens a real DuckDB project with a table, a script and a flow, adds one task on the canvas, and
 * the tests search the built context for blocks that must or must not be there. Which blocks
 * appear depends on the response type, the parts switched on and whether a database is passed.
 * Tests without the fixture cover the rules text, a missing project, an ACL project and the size
 * limit of the finished prompt.
 */
#include <gtest/gtest.h>

#include "core/chatbot/default_qxj_rules.h"
#include "core/chatbot/prompt_context.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "support/acl_import_fixture.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PromptContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.openProject((dir / "Audit.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // The doubled quotes are SQL escaping: the table is really called Vendor "A". Such a name
        // breaks any lookup that does not escape it. NOT NULL on one column and not on the other
        // gives both forms of the schema line.
        db.execute("CREATE TABLE \"Vendor \"\"A\"\"\" (id INTEGER NOT NULL, amount DOUBLE)");
        // The 99.5 is a marker: finding it in the context would mean that row data was sent.
        db.execute("INSERT INTO \"Vendor \"\"A\"\"\" VALUES (1, 99.5)");
        db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, description, body) VALUES "
                   "('s1', 'Totals', 'Sum by vendor', 'SELECT secret_body_marker')");
        db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Monthly', '{}')");
        // The plain name, without the SQL escaping used above.
        inputs.tableNames = {"Vendor \"A\""};
        inputs.scriptNames = {"Totals"};
        inputs.projectDbPath = (dir / "Audit.qxj").string();
        tasks.emplace_back("t1", "Open Table", "table", 0u, "Vendors", Point{40, 80});
        // The uneven spacing and the empty entries at the end are deliberate, so the field list
        // has to be split and tidied.
        tasks.back().inputData = "id, amount,,";
        // Inputs keeps pointers to the fixture's vectors, so a change to a task shows up in the
        // next build, and the vectors must live as long as inputs is used.
        inputs.tasks = &tasks;
        inputs.connections = &connections;
    }
    void TearDown() override { db.closeProject(); }

    // Declared before db, and therefore destroyed after it, because the open project file lies in
    // this directory.
    testing::TempDir dir;
    DuckDbManager db;
    PromptContextInputs inputs;
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
};

TEST_F(PromptContextTest, describesTablesScriptsFlowsAndTheCanvasButNeverTableRows) {
    const std::string context = PromptContextBuilder::build(inputs, {}, AIResponseType::discussion, &db);
    // The column declared NOT NULL carries no "(nullable)" mark.
    EXPECT_TRUE(holds(context, "Table: Vendor \"A\"\nSchema:\n  - id: INTEGER\n  - amount: DOUBLE (nullable)\n"));
    EXPECT_TRUE(holds(context, "Script: Totals\nDescription: Sum by vendor\n"));
    EXPECT_FALSE(holds(context, "secret_body_marker"));  // bodies go with SQL replies only
    EXPECT_TRUE(holds(context, "Flow: Monthly\n"));
    EXPECT_TRUE(holds(context, "\"selectedFields\": [\n"));
    EXPECT_TRUE(holds(context, "\"id\",\n"));
    EXPECT_FALSE(holds(context, "99.5"));
    EXPECT_FALSE(holds(context, "<qxj_rules>"));
    // The verdict on each task's settings as they stand, not a word stored before they were made.
    ASSERT_EQ(tasks.front().settingsStatus, "Incorrect");
    EXPECT_TRUE(holds(context, "\"settingsStatus\": \"Correct\""));
    // Taking the fields away must turn the verdict to Incorrect on the next build. They are put
    // back afterwards for the checks that follow.
    tasks.front().inputData.clear();
    EXPECT_TRUE(holds(PromptContextBuilder::build(inputs, {}, AIResponseType::discussion, &db),
                      "\"settingsStatus\": \"Incorrect\""));
    tasks.front().inputData = "id, amount,,";
    EXPECT_TRUE(holds(PromptContextBuilder::build(inputs, {}, AIResponseType::sql, &db), "secret_body_marker"));
    EXPECT_TRUE(holds(PromptContextBuilder::build(inputs, {}, AIResponseType::flow, &db), "<qxj_rules>"));
}

TEST(PromptRulesTest, theUsersRulesOrElseTheBuiltInOnesAreSent) {
    const std::string builtIn = PromptContextBuilder::rulesBlock(std::nullopt);
    EXPECT_EQ(builtIn, "<qxj_rules>\nQXJ Rules and Guidelines:\n\n" + DefaultQxjRules::load() + "</qxj_rules>\n");
    EXPECT_TRUE(holds(DefaultQxjRules::load(), "Join Table: keys|joinType|primaryTaskId|secondaryTaskId"));
    // An empty text counts as no rules of the user's own and falls back to the built-in ones. The
    // user's text gets a line break before the closing tag, while the built-in text is followed by
    // the tag directly.
    EXPECT_EQ(PromptContextBuilder::rulesBlock(std::string()), builtIn);
    EXPECT_EQ(PromptContextBuilder::rulesBlock(std::string("Only Open Table.")),
              "<qxj_rules>\nQXJ Rules and Guidelines:\n\nOnly Open Table.\n</qxj_rules>\n");
}

TEST_F(PromptContextTest, aPartTurnedOffIsNotSent) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop switch off a different flag in each case.
        bool PromptContextParts::*part;
        const char* tag;
    };
    const Case cases[] = {
        {"tables", &PromptContextParts::tables, "<fernhollow_tables>"},
        {"scripts", &PromptContextParts::scripts, "<fernhollow_scripts>"},
        {"flows", &PromptContextParts::flows, "<fernhollow_flows>"},
        {"canvas", &PromptContextParts::currentFlow, "<qxj_flow>\nCurrent QXJ Workflow"},
        {"rules", &PromptContextParts::rules, "<qxj_rules>"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        PromptContextParts parts;
        // Checked first with the default parts, so that the absence below is known to come from
        // the flag. The flow response type is used because a discussion does not carry the rules
        // block, and that case would fail here.
        EXPECT_TRUE(holds(PromptContextBuilder::build(inputs, parts, AIResponseType::flow, &db), one.tag));
        parts.*one.part = false;
        EXPECT_FALSE(holds(PromptContextBuilder::build(inputs, parts, AIResponseType::flow, &db), one.tag));
    }
}

TEST_F(PromptContextTest, aFailingReadBecomesAnErrorBlockAndTheRestIsStillSent) {
    // Makes the read of the scripts fail while the rest of the project stays usable. The script
    // names then come from inputs, and the canvas block that is also expected shows that the build
    // went on.
    db.execute("DROP TABLE qxj_meta.sql_scripts");
    const std::string context = PromptContextBuilder::build(inputs, {}, AIResponseType::discussion, &db);
    EXPECT_TRUE(holds(context, "Error loading Fernhollow SQL script bodies: "));
    EXPECT_TRUE(holds(context, "Script names from sidebar (SQL not loaded):\n- Totals\n"));
    EXPECT_TRUE(holds(context, "<qxj_flow>"));
}

TEST(PromptContextWithoutProjectTest, listsScriptNamesOnlyAndAsksForAProject) {
    PromptContextInputs inputs;
    inputs.scriptNames = {"A", "B"};
    // With no database, the script names can come only from inputs. The tasks pointer was not set
    // either, and the canvas is still described, with an empty list.
    const std::string context = PromptContextBuilder::build(inputs, {}, AIResponseType::discussion, nullptr);
    EXPECT_TRUE(holds(context, "names only \u2014 open a Fernhollow project path to attach full SQL):\n\n- A\n- B\n"));
    EXPECT_FALSE(holds(context, "<fernhollow_flows>"));
    EXPECT_TRUE(holds(context, "\"tasks\": []"));
}

TEST(PromptContextAclTest, describesTheAclProjectsLayoutsAndScriptsButNotTheFlowsOwnTables) {
    testing::AclImportFixture project;
    // Appends two layouts to the fixture's project and writes it back. Their names differ by one
    // digit: Task001 is taken for a table made by a flow and left out, while Task01 is listed like
    // an ordinary table.
    testing::writeFile(project.path(), testing::readFile(project.path()) +
                                           "^LAYOUT   Task001                                                                  10 D.T,\n"
                                           "Code                 ASCII           1   10\n"
                                           "^LAYOUT   Task01                                                                   10 D.T,\n"
                                           "Code                 ASCII           1   10\n");
    PromptContextInputs inputs;
    inputs.mode = AppMode::ACL_Analytics;
    inputs.aclProjectPath = project.path();
    const std::string context = PromptContextBuilder::build(inputs, {}, AIResponseType::discussion, nullptr);
    EXPECT_TRUE(holds(context, "<acl_tables>\nACL Project Tables:\n\nTable: Vendors\nFields:\n"));
    EXPECT_TRUE(holds(context, "    Position: 11, Length: 10\n    Decimals: 2\n"));
    EXPECT_TRUE(holds(context, "Table: Task01\n"));
    EXPECT_FALSE(holds(context, "Table: Task001\n"));
    EXPECT_TRUE(holds(context, "Script: Clean\nContent:\nOPEN Vendors\n"));
    EXPECT_TRUE(holds(context, "<qxj_flow>"));
    PromptContextParts off;
    // The same switch that hides the DuckDB tables also hides the ACL ones.
    off.tables = false;
    EXPECT_FALSE(holds(PromptContextBuilder::build(inputs, off, AIResponseType::discussion, nullptr), "<acl_tables>"));
}

TEST(ChatPromptTest, wrapsTheTextAndRefusesAPromptLargerThanTheLimit) {
    const std::string prompt = ChatPrompt::wrap("Total it", ChatPrompt::instruction(AIResponseType::sql, AppMode::Fernhollow, false), "CTX");
    EXPECT_EQ(prompt.rfind("<user_message>\nTotal it\n\nIMPORTANT: Respond with 100% correct DuckDB SQL", 0), 0u);
    EXPECT_TRUE(holds(prompt, "</user_message>\n\nCTX"));
    // SQL replies have no instruction in ACL mode, so the result is empty rather than the DuckDB
    // wording checked above.
    EXPECT_TRUE(ChatPrompt::instruction(AIResponseType::sql, AppMode::ACL_Analytics, false).empty());
    EXPECT_EQ(ChatPrompt::displayText("Hi", std::nullopt, AIResponseType::flow), "Hi\n\nResponse requested: Flow Diagram");

    ChatSettings settings;
    settings.maxContextTokens = 1000;
    settings.maxResponseTokens = 500;
    // A limit of 1000 less 500 for the reply leaves 500 tokens. At four characters a token, 2000
    // characters are exactly 500 and fit, and 2004 make 501, the smallest excess reported.
    EXPECT_FALSE(ChatPrompt::sizeProblem(std::string(2000, 'x'), settings));
    const auto problem = ChatPrompt::sizeProblem(std::string(2004, 'x'), settings);
    // An ASSERT, because the next check dereferences the optional.
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "The request is too large to send: about 501 tokens, and 500 fit within Max Context Tokens (1000) "
                        "after the reply's 500. Turn off parts of the context or raise the limits in AI Settings.");
}

}  // namespace
}  // namespace fernhollow
