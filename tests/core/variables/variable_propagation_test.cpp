/*
 * Checks which scalar variables an analytics task publishes and which tasks receive them. The
 * definition tests ask TaskVariableDefinitions about one task at a time: names in both modes,
 * types, source columns and JSON. The propagation tests link tasks by connections, let
 * VariablePropagation::refresh fill their scalarVariables, and compare the lists with their order.
 * The last test uses refreshAligned on an open DuckDB project, where expression types also depend
 * on session variables.
 */
#include <gtest/gtest.h>

#include "core/models/analytics_task.h"
#include "core/variables/task_variable_definitions.h"
#include "core/variables/variable_propagation.h"
#include "variables_project_fixture.h"

namespace fernhollow {
namespace {

AnalyticsTask task(const std::string& id, const std::string& type, const std::string& name,
                   const std::string& inputData = "") {
    AnalyticsTask t(id, type, "", 0, name, Point{});
    t.inputData = inputData;
    return t;
}

TaskConnection connect(const std::string& from, const std::string& to) { return TaskConnection(from, to, 0); }

std::vector<std::string> qualifiedNames(const std::vector<TaskScalarVariable>& variables) {
    std::vector<std::string> names;
    for (const auto& v : variables) names.push_back(v.qualifiedName);
    return names;
}

using Names = std::vector<std::string>;

TEST(TaskVariableDefinitions, ProducersPublishTheirNamesInBothModes) {
    struct Case {
        AnalyticsTask producer;
        Names flowNames;
        Names aclNames;
    };
    // Blank entries are skipped before numbering: "A, B ,,C" gives vTotal1 to vTotal3 without a
    // gap, while a single field gets plain vTotal. ACL names carry the field name instead of a
    // running number. Set Variable names agree in both modes: " rate " is trimmed and dropped as a
    // duplicate, the empty name is skipped, and limit_Task006 gets no second suffix.
    const std::vector<Case> cases = {
        {task("1", "Count", "Task003"), {"vCount.Task003"}, {"COUNT1_Task003"}},
        {task("1700000000000", "Count", "  "), {"vCount.1700000000000"}, {"COUNT1_1700000000000"}},
        {task("1", "Total", "Task004", " Amount "), {"vTotal.Task004"}, {"TOTAL1_Amount_Task004"}},
        {task("1", "Total", "Task004", "A, B ,,C"),
         {"vTotal1.Task004", "vTotal2.Task004", "vTotal3.Task004"},
         {"TOTAL1_A_Task004", "TOTAL1_B_Task004", "TOTAL1_C_Task004"}},
        {task("1", "Total", "Task004", " "), {}, {}},
        {task("1", "Statistics", "Task005", ""), {}, {}},
        {task("1", "Statistics", "Task005", "Amount"),
         {"vRecordCount.Task005", "vMin.Task005", "vMax.Task005", "vAvg.Task005", "vSum.Task005", "vMedian.Task005",
          "vMode.Task005", "vStdDev.Task005", "vVariance.Task005"},
         {"LOW1_Task005", "HIGH1_Task005", "RANGE1_Task005", "ABS1_Task005", "AVERAGE1_Task005", "MIN1_Task005",
          "MAX1_Task005", "TOTAL1_Task005", "COUNT1_Task005"}},
        {task("1", "Set Variable", "Task006",
              R"([{"name":"rate","value":"0.5"},{"name":" rate ","value":"'x'"},{"name":"","value":"1"},)"
              R"({"name":"limit_Task006","value":"3"}])"),
         {"rate.Task006", "limit_Task006"},
         {"rate.Task006", "limit_Task006"}},
        {task("1", "Sort Data", "Task007", "Amount"), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qualifiedNames(TaskVariableDefinitions::variablesProducedBy(c.producer, false)), c.flowNames)
            << c.producer.type << " " << c.producer.inputData;
        EXPECT_EQ(qualifiedNames(TaskVariableDefinitions::variablesProducedBy(c.producer, true)), c.aclNames)
            << c.producer.type << " " << c.producer.inputData;
    }
}

TEST(TaskVariableDefinitions, VariablesCarryTheirSourceAndType) {
    const auto statistics = TaskVariableDefinitions::variablesProducedBy(task("1", "Statistics", "Task005", "x"), false);
    ASSERT_EQ(statistics.size(), 9u);
    EXPECT_EQ(statistics[0].sourceColumnName, "record_count");
    EXPECT_EQ(statistics[0].dataType, "Integer");
    EXPECT_EQ(statistics[1].sourceColumnName, "min_value");
    EXPECT_EQ(statistics[1].dataType, "Decimal");
    EXPECT_EQ(statistics[1].sourceTableName, "Task005");

    // Five entries give four variables because the second rate is dropped. Without a declared type
    // the literal decides, so 0.5 is Decimal and 'a' is Text; the declared " Date " is trimmed and
    // used. The suffix of limit_TASK006 is recognised despite its case, leaving the base name
    // limit.
    const auto set = TaskVariableDefinitions::variablesProducedBy(
        task("1", "Set Variable", "Task006",
             R"([{"name":"rate","value":"0.5"},{"name":"rate","value":"'x'"},{"name":"who","value":"'a'"},)"
             R"({"name":"when","value":"current_date","dataType":" Date "},{"name":"limit_TASK006","value":"3"}])"),
        false);
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set[0].dataType, "Decimal");  // the first rate wins
    EXPECT_EQ(set[1].dataType, "Text");
    EXPECT_EQ(set[2].dataType, "Date");
    EXPECT_EQ(set[3].baseVariableName, "limit");
    EXPECT_EQ(set[3].sourceColumnName, "variable_value");
    // sourceTaskId holds the task name Task006 here, not the id 1 the task was built with.
    EXPECT_EQ(set[0].toJson().dump(),
              R"({"baseVariableName":"rate","qualifiedName":"rate.Task006","sourceTaskId":"Task006",)"
              R"("sourceTableName":"Task006","sourceColumnName":"variable_value","dataType":"Decimal"})");
    EXPECT_EQ(set[0].displayLabel(), "rate.Task006    Variable, Decimal");
    EXPECT_EQ(set[0].sqlSourceHint(), "DuckDB session variable (Set Variable task)");
    EXPECT_EQ(statistics[1].sqlSourceHint(), "SQL column \"min_value\" in table \"Task005\"");
}

// The tasks are listed downstream first, so one pass in list order would reach D and E before
// their sources.
TEST(VariablePropagation, EachTaskReceivesWhatIsPublishedUpstream) {
    // Count A feeds B and C, which both feed D (a diamond); C also publishes a total; E hangs off D
    // only through its input connection list.
    std::vector<AnalyticsTask> tasks = {
        task("e", "Sort Data", "Task010"), task("d", "Set Variable", "Task004", "rate|0.5"),
        task("c", "Total", "Task003", "Amount"), task("b", "Count", "Task002"), task("a", "Count", "Task001")};
    // Ids without a matching task, the empty one here and "nowhere" below, must be ignored rather
    // than fail the refresh.
    tasks[0].inputConnections = {"d", "missing", ""};
    const std::vector<TaskConnection> connections = {connect("a", "b"), connect("a", "c"), connect("b", "d"),
                                                     connect("c", "d"), connect("a", "nowhere")};
    // The second round reuses the same tasks, so it also proves that refresh replaces the old
    // lists: a vCount.Task001 left from the first round would break the comparison.
    for (bool aclMode : {false, true}) {
        VariablePropagation::refresh(tasks, connections, aclMode);
        const Names expected = aclMode ? Names{"COUNT1_Task001", "COUNT1_Task002", "TOTAL1_Amount_Task003", "rate.Task004"}
                                       : Names{"vCount.Task001", "vCount.Task002", "vTotal.Task003", "rate.Task004"};
        EXPECT_EQ(qualifiedNames(tasks[0].scalarVariables), expected);
        EXPECT_EQ(qualifiedNames(tasks[1].scalarVariables), expected);
        EXPECT_EQ(qualifiedNames(tasks[2].scalarVariables), (Names{expected[0], expected[2]}));
        EXPECT_EQ(qualifiedNames(tasks[4].scalarVariables), (Names{expected[0]}));
    }
}

TEST(VariablePropagation, OrdersReadyTasksSmallestIdFirstAndPlacesCycles) {
    const std::vector<AnalyticsTask> roots = {task("a0", "Count", "x"), task("r9", "Count", "y"), task("r1", "Count", "z")};
    // a0 has the smallest id but must wait for r9, so it comes last. r1 and r9 are both ready at
    // the start and go by id, not by their place in the list.
    EXPECT_EQ(VariablePropagation::topologicalOrder(roots, {connect("r9", "a0")}), (Names{"r1", "r9", "a0"}));

    std::vector<AnalyticsTask> cycle = {task("b", "Count", "Task2"), task("a", "Count", "Task1")};
    const std::vector<TaskConnection> edges = {connect("a", "b"), connect("b", "a")};
    // Neither task in the cycle ever becomes ready, yet both must appear in the result. They come
    // out as b, a, which is their list order and not id order.
    EXPECT_EQ(VariablePropagation::topologicalOrder(cycle, edges), (Names{"b", "a"}));
    VariablePropagation::refresh(cycle, edges);
    // b is placed before a and still receives a's variable, so on a cycle both tasks see both
    // counts.
    EXPECT_EQ(qualifiedNames(cycle[0].scalarVariables), (Names{"vCount.Task1", "vCount.Task2"}));
    EXPECT_EQ(qualifiedNames(cycle[1].scalarVariables), (Names{"vCount.Task1", "vCount.Task2"}));
}

TEST(VariablePropagation, OwnVariableWinsAndListsSortByTaskNumber) {
    std::vector<AnalyticsTask> tasks = {task("1", "Set Variable", "Task10", R"([{"name":"x","value":"'up'"}])"),
                                        task("2", "Set Variable", "Task2", R"([{"name":"x","value":"1"}])"),
                                        task("3", "Set Variable", "Task2", R"([{"name":"x","value":"1.5"}])")};
    tasks[2].id = "3";
    VariablePropagation::refresh(tasks, {connect("1", "2"), connect("2", "3"), connect("1", "3")});
    // Task2 comes before Task10, which plain text order would reverse.
    EXPECT_EQ(qualifiedNames(tasks[1].scalarVariables), (Names{"x.Task2", "x.Task10"}));
    // Task 3 has the same key as task 2: its own x.Task2 replaces the upstream one.
    ASSERT_EQ(tasks[2].scalarVariables.size(), 2u);
    EXPECT_EQ(tasks[2].scalarVariables[0].dataType, "Decimal");
}

class VariablePropagationAligned : public testing::VariablesProjectFixture {};

TEST_F(VariablePropagationAligned, SetVariableTypesComeFromDuckDb) {
    std::vector<AnalyticsTask> tasks = {
        task("1", "Set Variable", "Task001",
             R"([{"name":"n","value":"40 + 2"},{"name":"s","value":"'abc'"},{"name":"d","value":"DATE '2024-01-01'"},)"
             R"j({"name":"g","value":"getvariable('answer')"},{"name":"u","value":"getvariable('unset')"},)j"
             R"({"name":"k","value":"x + 1","dataType":"Decimal"}])"),
        task("2", "Sort Data", "Task002")};
    // Must run before the refresh and on the same manager, because session variables belong to its
    // connection. Nothing sets answer, so getvariable('answer') alone yields NULL; g becomes
    // Integer through the 42 in g.Task001. u has no such variable and ends as Text, and k keeps
    // its declared Decimal, as there is no column x to evaluate.
    run("SET VARIABLE \"g.Task001\" = 42");
    VariablePropagation::refreshAligned(tasks, {connect("1", "2")}, path, manager);
    // The downstream sort task must carry the same aligned types as the producer. The map is keyed
    // by base name, so list order does not matter here.
    for (const auto& list : {tasks[0].scalarVariables, tasks[1].scalarVariables}) {
        std::map<std::string, std::string> types;
        for (const auto& v : list) types[v.baseVariableName] = v.dataType;
        EXPECT_EQ(types, (std::map<std::string, std::string>{
                             {"n", "Integer"}, {"s", "Text"}, {"d", "Date"}, {"g", "Integer"}, {"u", "Text"}, {"k", "Decimal"}}));
    }

    // Without a project the literal guess decides, and an expression falls back to Text.
    auto offline = TaskVariableDefinitions::setVariableDefinitionsAligned(tasks[0], std::nullopt, manager);
    // The manager is still open and g.Task001 still set, so it is the missing path that turns the
    // DuckDB lookup off.
    EXPECT_EQ(offline[3].dataType, "Text");
    EXPECT_EQ(offline[0].dataType, "Integer");
}

}  // namespace
}  // namespace fernhollow
