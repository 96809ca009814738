/*
 * Checks how a whole flow becomes one script. Tasks are put in an order that respects their
 * connections, each gets a numbered marker line and its section, and a header goes on top. The
 * tests cover the order first, then the markers and the tracker that finds them again, and last
 * the header. Generator and tracker share the marker format, so a change to one must be matched in
 * the other. Scripts compared in full are generated for time 0, which relies on the time zone set
 * up at the start.
 */
#include "core/sql_generators/sql_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "core/sql_executor/sql_task_tracker.h"
#include "core/sql_generators/script_header_generator.h"
#include "core/sql_generators/sql_generator_registry.h"
#include "generator_test_support.h"

namespace fernhollow {
namespace {

using testing::makeFlow;
using testing::TaskSpec;

// The header's stamp is local time: pin the zone so that time 0 reads 1970-01-01 00:00:00.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override {
        // The last argument replaces a TZ value that is already set, so the machine's own zone
        // cannot change the expected stamp.
        setenv("TZ", "UTC", 1);
        // Makes the C library read the changed TZ, which local time conversion need not do by
        // itself.
        tzset();
    }
};
// The variable exists to run the registration before main starts, since environments have to be
// added before the tests run. GoogleTest takes ownership of the object, so it must not be deleted
// here.
const auto* const utcZone = ::testing::AddGlobalTestEnvironment(new UtcZone);

// The sort returns pointers to the caller's tasks, so the ids are copied out and the result does
// not depend on that list.
std::vector<std::string> orderedIds(const std::vector<AnalyticsTaskModel>& tasks) {
    std::vector<std::string> ids;
    for (const AnalyticsTaskModel* task : SqlGenerator::_sortTasksTopologically(tasks)) ids.push_back(task->id);
    return ids;
}

struct OrderCase {
    const char* label;
    std::vector<TaskSpec> flow;
    std::vector<std::string> expected;
};

TEST(SqlGeneratorOrder, TopologyFirstThenCanvasPosition) {
    // The two numbers are x and y. In the first case B at (100, 100) comes before A at (300, 100),
    // and C at y 200 is last. In the second, taking A frees B at y 50, which then goes ahead of C
    // at y 300. In the last, J sits at y 10 but still waits for B at y 500.
    const std::vector<OrderCase> cases = {
        {"unconnected tasks by y then x",
         {{"A", TaskType::openTable, "", {}, 300, 100}, {"B", TaskType::openTable, "", {}, 100, 100},
          {"C", TaskType::openTable, "", {}, 50, 200}},
         {"B", "A", "C"}},
        {"a task that becomes ready later but sits higher is taken before a waiting one",
         {{"A", TaskType::openTable, "", {"B"}, 0, 0}, {"B", TaskType::sortData, "", {}, 0, 50},
          {"C", TaskType::openTable, "", {}, 0, 300}},
         {"A", "B", "C"}},
        {"equal positions keep list order",
         {{"A", TaskType::openTable, "", {}, 10, 10}, {"B", TaskType::openTable, "", {}, 10, 10}},
         {"A", "B"}},
        {"a connection to a task outside the list orders nothing",
         {{"A", TaskType::openTable, "", {"Z"}, 0, 100}, {"B", TaskType::openTable, "", {}, 0, 0}},
         {"B", "A"}},
        {"a successor waits for all of its inputs",
         {{"A", TaskType::openTable, "", {"J"}, 0, 0}, {"J", TaskType::joinTable, "", {}, 0, 10},
          {"B", TaskType::openTable, "", {"J"}, 0, 500}},
         {"A", "B", "J"}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(orderedIds(makeFlow(c.flow)), c.expected) << c.label;
    }
}

TEST(SqlGeneratorOrder, CycleIsAGenerationErrorNamingTheTasks) {
    // A -> B -> C -> B, and D below the cycle.
    const auto tasks = makeFlow({{"A", TaskType::openTable, "Sales", {"B"}},
                                 {"B", TaskType::sortData, "", {"C"}},
                                 {"C", TaskType::extractData, "", {"B", "D"}},
                                 {"D", TaskType::exportToDelimited, ""}});
    // The message matters as well as the type, so the exception is caught and read. FAIL covers
    // the case in which nothing is thrown.
    try {
        SqlGenerator::generateSqlCode(tasks, "P", AppSettings{}, std::nullopt, std::nullopt, "");
        FAIL() << "a cycle must stop generation";
    } catch (const SqlGenerationException& error) {
        // A is not listed because nothing holds it back. B and C wait for each other, and D waits
        // for C, so none of the three can ever become ready.
        EXPECT_STREQ(error.what(),
                     "Cannot generate SQL: the flow contains a cycle. Tasks on or below it: B, C, D.");
    }
}

TEST(SqlGeneratorScript, MarkersNumberTheOrderedSectionsAndTheTrackerPatternFindsThem) {
    // T2 is listed first but needs the output of T1, so the step numbers must follow the sorted
    // order and not the list.
    const auto tasks = makeFlow({{"T2", TaskType::sortData, "Amount DESC", {}, 0, 100, "Task002"},
                                 {"T1", TaskType::openTable, "Sales", {"T2"}, 0, 0, "Task001"}});
    // The last argument is the time for the header stamp. With a fixed 0, the header built
    // separately below matches character for character.
    const std::string script =
        SqlGenerator::generateSqlCode(tasks, "Audit", AppSettings{}, std::nullopt, std::string("Flow A"), "", 0);
    // Each section ends with a line break and two empty lines, the last one included. The marker
    // shows the task name, not its id, and the sort step also uses that name for its table.
    const std::string expectedBody =
        "-- ----------- Step 1 -- Task001 -- TaskType.openTable -----------\n"
        "-- Opening table: Sales\n"
        "-- Table is already in the database and available for use\n"
        "\n\n"
        "-- ----------- Step 2 -- Task002 -- TaskType.sortData -----------\n"
        "CREATE OR REPLACE TABLE \"Task002\" AS\n"
        "SELECT * FROM \"Sales\" AS r\n"
        "ORDER BY r.\"Amount\" DESC;\n"
        "\n\n";
    const std::string header = generateScriptHeader("Audit", std::nullopt, std::string("Flow A"), 0);
    EXPECT_EQ(script, header + expectedBody);

    // The group takes as little text as it can, so it stops at the next separator and yields the
    // task name without the type. Ordinary comment lines lack the hyphens and the step number and
    // do not match.
    const std::regex tracker(R"(--\s*-+\s*Step\s+\d+\s+--\s+(.+?)\s+--\s+\S+)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), tracker); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"Task001", "Task002"}));
}

TEST(SqlGeneratorScript, EveryKindHasARowAndItsMarkerCarriesTheMemberName) {
    for (TaskType type : TaskTypeInfo::allTypes()) {
        // Asks the registry for a kind and checks that the row says the same kind, which exposes a
        // row that is missing or out of place.
        EXPECT_EQ(sqlGeneratorDescriptor(type).type, type);
        const auto tasks = makeFlow({{"X", type, "", {}, 0, 0, "Task001"}});
        const std::string marker = SqlGenerator::stepMarkerLine(1, tasks[0]);
        EXPECT_EQ(marker, "-- ----------- Step 1 -- Task001 -- " + TaskTypeInfo::toString(type) + " -----------");
    }
    // A kind past the last member writes one line that names the type as the marker does.
    const auto unknown = makeFlow({{"X", static_cast<TaskType>(40), "", {}, 0, 0, "Task001"}});
    // The null pointer stands for a task without a predecessor.
    EXPECT_EQ(SqlGenerator::_generateTaskCode(unknown[0], nullptr, unknown, "medium", ""),
              "-- Unsupported task type: " + TaskTypeInfo::toString(static_cast<TaskType>(40)));
}

TEST(SqlGeneratorScript, ATaskNameWithALineBreakCannotLeaveTheMarkerLine) {
    // Were the line break kept, the text after it would leave the comment and run as a statement.
    // It becomes a blank instead.
    const auto tasks = makeFlow({{"X", TaskType::openTable, "Sales", {}, 0, 0, "Evil\nDROP TABLE Sales"}});
    const std::string marker = SqlGenerator::stepMarkerLine(1, tasks[0]);
    EXPECT_EQ(marker.find('\n'), std::string::npos);
    EXPECT_EQ(marker, "-- ----------- Step 1 -- Evil DROP TABLE Sales -- TaskType.openTable -----------");
}

// A stored flow with a long marker look-alike as Open Table input, Comments text and task name
// once killed the batch run (a recursive regex overflowed the stack).
TEST(SqlGeneratorScript, LongMarkerLookAlikesKeepOneSectionPerTask) {
    // The text looks like the start of a marker and is 30,020 characters long. It is used as table
    // name, comment and task name at once, so each way into the script is tried.
    const std::string lookAlike = "-- - Step 1 -- " + std::string(30000, 'a') + " -- x";
    const auto tasks = makeFlow({{"A", TaskType::openTable, lookAlike, {"B"}, 0, 0, lookAlike},
                                 {"B", TaskType::comments, lookAlike, {}, 100, 0, "Note"}});
    const std::string script = SqlGenerator::generateSqlCode(tasks, "P", AppSettings{}, std::nullopt, std::nullopt, "", 0);
    const ParsedFlowScript parsed = SqlTaskTracker::parseSqlCodeByTasks(script);
    // Just the two real markers may open a section. ASSERT is needed because the lines below index
    // the list.
    ASSERT_EQ(parsed.sections.size(), 2u);
    // The name contains the separator itself, so the parser must return it whole and not stop at
    // the first one inside it.
    EXPECT_EQ(parsed.sections[0].taskName, lookAlike);
    EXPECT_EQ(parsed.sections[1].taskName, "Note");
}

// A flow without tasks is not an error, and no marker or trailing text may follow the header.
TEST(SqlGeneratorScript, EmptyFlowIsTheHeaderAlone) {
    const std::string script =
        SqlGenerator::generateSqlCode({}, "P", AppSettings{}, std::nullopt, std::nullopt, "", 0);
    EXPECT_EQ(script, generateScriptHeader("P", std::nullopt, std::nullopt, 0));
}

TEST(SqlGeneratorScript, AdhocSqlHasNoHeaderAndNoMarker) {
    const auto tasks = makeFlow({{"O", TaskType::openTable, "Sales", {"S"}}, {"S", TaskType::sortData, "Id"}});
    // The statement for one task is written alone, yet the full list is still passed in because
    // the sort has to find the table it reads from.
    EXPECT_EQ(SqlGenerator::generateViewTablesAdhocSql(tasks[1], tasks, AppSettings{}, ""),
              "CREATE OR REPLACE TABLE \"S\" AS\nSELECT * FROM \"Sales\" AS r\nORDER BY r.\"Id\" ASC;\n");
}

TEST(ScriptHeader, StandardAndCustomForms) {
    const std::string rule = "-- ============================================================\n";
    // Common to both header forms. It closes the box with a rule and ends in an empty line, which
    // keeps the first marker apart from the header.
    const std::string tail = rule + "\n-- DuckDB SQL Script\n"
                             "-- This script can be executed using analytics engine CLI or via the analytics engine API\n\n";
    const std::string standardTop = rule + "-- SQL Script Generated by Fernhollow\n" + rule + "--\n" +
                                    "-- Generated by Fernhollow  -  " FERNHOLLOW_MAKER_WEB_HOST "\n--\n-- Project: Audit\n";
    const std::string stamp = "--\n-- Script generated on: 1970-01-01 00:00:00\n--\n";
    struct Case {
        const char* label;
        std::optional<std::string> custom;
        std::optional<std::string> flow;
        std::string expected;
    };
    // An empty flow name or custom header must act exactly like a missing one. A real custom
    // header takes the place of the project, flow and time lines, so Q3 does not appear in the
    // last case.
    const std::vector<Case> cases = {
        {"with flow", std::nullopt, std::string("Q3"), standardTop + "-- Visual Flow: Q3\n" + stamp + tail},
        {"no flow name", std::nullopt, std::nullopt, standardTop + stamp + tail},
        {"empty flow name", std::nullopt, std::string(""), standardTop + stamp + tail},
        {"empty custom header counts as none", std::string(""), std::nullopt, standardTop + stamp + tail},
        {"custom header copied line for line", std::string("-- Line one\n-- Line two"), std::string("Q3"),
         rule + "-- SQL Script Generated by Fernhollow\n" + rule +
             "-- Generated by Fernhollow\n-- Line one\n-- Line two\n" + tail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generateScriptHeader("Audit", c.custom, c.flow, 0), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace fernhollow
