/*
 * Checks how stored SQL scripts are named, renamed, copied, edited and deleted, on a project
 * opened by the shared fixture. A script is called by name through DO statements and through flow
 * tasks, so most tests follow what a name change does to those callers. They write rows through
 * the store, or directly with SQL where the store would refuse the state, such as two scripts
 * sharing a name. They then read the rows back and in places run a script to show that its calls
 * still resolve.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/project_items/meta_item_rows.h"
#include "core/project_items/sql_script_store.h"
#include "core/sql_executor/sql_executor.h"
#include "core/utils/fernhollow_exception.h"

#include <nlohmann/json.hpp>

namespace fernhollow {
namespace {

using testing::ProjectFixture;

class SqlScriptStoreTest : public ProjectFixture {};

// Names are trimmed before they are stored and compared, so " Monthly totals " takes the name
// "Monthly totals" and a name of spaces alone is refused as empty.
TEST_F(SqlScriptStoreTest, NamesNameOneScriptSoDoFindsTheRightOne) {
    const std::string id = SqlScriptStore::createScript(manager, " Monthly totals ", "SELECT 1", std::nullopt);
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.sql_scripts WHERE script_id = '" + id + "'"), "Monthly totals");
    EXPECT_ANY_THROW(SqlScriptStore::createScript(manager, "Monthly totals", "", std::nullopt));
    EXPECT_ANY_THROW(SqlScriptStore::createScript(manager, "   ", "", std::nullopt));
    const std::string other = SqlScriptStore::createScript(manager, "Other", "SELECT 2", std::nullopt);
    // Two scripts created right after each other must still get different ids.
    EXPECT_NE(other, id);
    EXPECT_ANY_THROW(SqlScriptStore::renameScript(manager, other, "Monthly totals"));
    // The check for a taken name leaves out the script being renamed; otherwise saving a script
    // under its unchanged name would fail.
    EXPECT_EQ(SqlScriptStore::renameScript(manager, id, "Monthly totals").newName, "Monthly totals");  // its own name is fine

    // A project that already holds two scripts of one name: DO refuses instead of picking one.
    manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, "
                    "is_favorite) VALUES ('9', 'Other', 'duckdb', 'SELECT 3', now(), now(), false)");
    // An ambiguous DO comes back as an error in the result, not as an exception, so the test reads
    // hasError and the message.
    const auto result = SqlExecutor::executeSqlCodeUnified("DO Other", manager, "SQL Script");
    EXPECT_TRUE(result.hasError);
    EXPECT_NE(result.firstError.value_or("").find("More than one SQL script"), std::string::npos);
}

TEST_F(SqlScriptStoreTest, RenameCarriesDoScriptTasksAndDoCallsAlong) {
    const std::string id = SqlScriptStore::createScript(manager, "Prep", "CREATE OR REPLACE TABLE prepared AS SELECT 42 AS n",
                                                        std::nullopt);
    // "DO Prep" appears here in a comment, as a real call and inside a string literal. The rename
    // may touch just the call, which a plain text replacement would not manage.
    const std::string callerBody = "-- DO Prep is named in this comment\nDO Prep;\n"
                                   "CREATE OR REPLACE TABLE said AS SELECT 'DO Prep' AS text";
    const std::string caller = SqlScriptStore::createScript(manager, "Caller", callerBody, std::nullopt);
    // "Prepare" begins with "Prep", so this body would change if names were matched by prefix.
    const std::string bystander = SqlScriptStore::createScript(manager, "Bystander", "DO Prepare", std::nullopt);
    // Of the three tasks just t1 refers to the script: t2 names a different one, and t3 has the
    // same text but opens a table. The JSON holds no single quote, so it can be placed directly
    // into the INSERT below.
    const std::string flow =
        R"({"workflowName":"F","tasks":[{"id":"t1","type":"Do SCRIPT","inputData":"Prep"},)"
        R"({"id":"t2","type":"Do SCRIPT","inputData":"Prepare"},{"id":"t3","type":"Open Table","inputData":"Prep"}]})";
    manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'F', '" + flow + "'), "
                    "('f2', 'G', '{\"tasks\":[]}')");

    // The new name has a space and an apostrophe, so it must be escaped when written to the
    // database and quoted when written into a DO call.
    const SqlScriptRename rename = SqlScriptStore::renameScript(manager, id, "Prep O'Neil");
    EXPECT_EQ(rename.oldName, "Prep");
    EXPECT_TRUE(rename.referencesMoved);
    // Flow f2 has no tasks and the bystander calls another script, so neither may be listed. The
    // lists name just the rows whose text was rewritten.
    EXPECT_EQ(rename.changedFlowIds, std::vector<std::string>{"f1"});
    EXPECT_EQ(rename.changedScriptIds, std::vector<std::string>{caller});

    const auto stored = nlohmann::ordered_json::parse(scalar("SELECT flow_json FROM qxj_meta.flows WHERE flow_id = 'f1'"));
    EXPECT_EQ(stored["tasks"][0]["inputData"], "Prep O'Neil");
    EXPECT_EQ(stored["tasks"][1]["inputData"], "Prepare");
    EXPECT_EQ(stored["tasks"][2]["inputData"], "Prep");  // a table of the same name is no script reference
    // The call gains double quotes because the new name is not a bare identifier, while the
    // comment and the literal keep the old text.
    EXPECT_EQ(SqlScriptStore::loadScript(manager, caller)->body,
              "-- DO Prep is named in this comment\nDO \"Prep O'Neil\";\n"
              "CREATE OR REPLACE TABLE said AS SELECT 'DO Prep' AS text");
    EXPECT_EQ(SqlScriptStore::loadScript(manager, bystander)->body, "DO Prepare");

    // The caller still runs the renamed script.
    const auto run = SqlExecutor::executeSqlCodeUnified(SqlScriptStore::loadScript(manager, caller)->body, manager, "SQL Script");
    EXPECT_FALSE(run.hasError) << run.firstError.value_or("");
    // Table prepared is created by the renamed script's body alone, which has not run before this
    // point, so its value proves that the rewritten call reached that script.
    EXPECT_EQ(scalar("SELECT n FROM prepared"), "42");
}

TEST_F(SqlScriptStoreTest, ReferencesOfANameTwoScriptsSharedStayAsTheyAre) {
    // An older project holds two scripts named "Load": its DO calls named no one script, so a
    // rename of either must not decide for them; the calls now find the one still named "Load".
    manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, "
                    "is_favorite) VALUES ('1', 'Load', 'duckdb', 'SELECT 1', now(), now(), false), "
                    "('2', 'Load', 'duckdb', 'SELECT 2', now(), now(), false), "
                    "('3', 'Caller', 'duckdb', 'DO Load', now(), now(), false)");
    const SqlScriptRename rename = SqlScriptStore::renameScript(manager, "1", "Load old");
    EXPECT_FALSE(rename.referencesMoved);
    EXPECT_TRUE(rename.changedScriptIds.empty());
    EXPECT_EQ(SqlScriptStore::loadScript(manager, "3")->body, "DO Load");
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.sql_scripts WHERE script_id = '1'"), "Load old");
    // With one "Load" left the call resolves again; before the rename it would have been refused
    // as ambiguous.
    EXPECT_FALSE(SqlExecutor::executeSqlCodeUnified("DO Load", manager, "SQL Script").hasError);
}

TEST_F(SqlScriptStoreTest, DuplicateCopiesTheRowUnderTheNextFreeVersionedName) {
    // v2 and v3 are taken, so the copy of "Report" must skip to v4. Script 2 has an empty body,
    // for the refusal further down.
    manager.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, description, engine, body, created_at, "
                    "updated_at, is_favorite, tags) VALUES ('1', 'Report', 'd', ' duckdb ', 'SELECT 1', now(), now(), "
                    "true, 'x'), ('2', 'Report v2', NULL, 'duckdb', '', now(), now(), false, ''),"
                    "('3', 'Report v3', NULL, 'duckdb', 'SELECT 3', now(), now(), false, NULL)");
    EXPECT_EQ(SqlScriptStore::duplicateScript(manager, "1", "Report"), "Report v4");
    // The joined text is "d", "duckdb", "true", "x" and "SELECT 1": the engine was stored as "
    // duckdb " and is trimmed in the copy. A column lost as NULL would make the whole
    // concatenation NULL and fail the comparison.
    EXPECT_EQ(scalar("SELECT description || engine || is_favorite || tags || body FROM qxj_meta.sql_scripts "
                     "WHERE name = 'Report v4'"),
              "dduckdbtruexSELECT 1");
    // A script with an empty body cannot be duplicated, and neither can an id that does not exist.
    EXPECT_THROW(SqlScriptStore::duplicateScript(manager, "2", "Report v2"), FernhollowException);
    EXPECT_THROW(SqlScriptStore::duplicateScript(manager, "404", "Gone"), FernhollowException);
}

TEST_F(SqlScriptStoreTest, BodyAndDescriptionRoundTrip) {
    const std::string id = SqlScriptStore::createScript(manager, "It's", "", std::nullopt);
    // Outer blank space and line breaks are trimmed on saving, but the doubled quote inside the
    // literal must come back untouched.
    SqlScriptStore::saveBody(manager, id, "\n  SELECT 'a''b'  \n\n");
    EXPECT_EQ(SqlScriptStore::loadScript(manager, id)->body, "SELECT 'a''b'");
    EXPECT_FALSE(SqlScriptStore::loadScript(manager, "nope"));
    // A blank description is stored as none, so the loaded value is an empty optional and not an
    // empty string.
    MetaItemRows::saveDescription(manager, kSqlScriptItems, id, "  ");
    EXPECT_FALSE(MetaItemRows::loadProperties(manager, kSqlScriptItems, id)->description);
    MetaItemRows::saveDescription(manager, kSqlScriptItems, id, " Quarter end ");
    EXPECT_EQ(MetaItemRows::loadProperties(manager, kSqlScriptItems, id)->description, std::optional<std::string>("Quarter end"));
    SqlScriptStore::deleteScript(manager, id);
    // After the deletion the properties themselves are absent, unlike above, where the row existed
    // without a description.
    EXPECT_FALSE(MetaItemRows::loadProperties(manager, kSqlScriptItems, id));
}

}  // namespace
}  // namespace fernhollow
