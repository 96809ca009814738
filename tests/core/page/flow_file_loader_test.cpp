/*
 * Exercises loading a flow from disk, where a check runs over the content and either refuses the
 * file or repairs it and says so. Each case writes JSON into a temporary directory, calls
 * FlowFileLoader::loadFile and looks at the LoadedFlow or at the exception text. Connections that
 * cannot stand are dropped with a warning and the load goes on; a file without usable tasks stops
 * it. A saved flow must pass through unchanged and without warnings.
 */
#include <gtest/gtest.h>

#include "core/duckdb/flow_document.h"
#include "core/utils/fernhollow_exception.h"
#include "core/models/join_table_config.h"
#include "core/page/every_kind_flow.h"
#include "core/page/flow_file_loader.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/page/workflow_import_validator.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::everyKindTasks;
using testing::kTwoTasks;


TEST(FlowFileLoaderTest, FilesLoadWithTheirConnectionListsFilled) {
    testing::TempDir dir;
    const auto path = dir / "Sales.json";
    // Three of the four connections spell the same link, 1 to 2, with different key pairs. The
    // first is kept and the next two count as repeats, which shows that all three spellings are
    // read. The fourth points to a task that does not exist.
    testing::writeFile(path, "{\"version\":\"1.0.0\",\"taskCounter\":50," + kTwoTasks +
                                 R"(,"connections":[{"fromTaskId":"1","toTaskId":"2"},{"from":"1","to":"2"},{"sourceTaskId":"1","targetTaskId":"2"},
                                 {"sourceTaskId":"1","targetTaskId":"gone"}],"aclProjectPath":"C:\\Audit\\Year.ACL"})");
    const LoadedFlow flow = FlowFileLoader::loadFile(path.string());
    EXPECT_EQ(flow.flowName, "Sales.json");
    EXPECT_EQ(flow.taskCounter, 50);  // checked, not reset: names stay unique
    // Ends must be tasks; a repeated connector is dropped, each with its warning.
    ASSERT_EQ(flow.connectors.size(), 1u);
    EXPECT_EQ(flow.connectors[0].color, FlowFileLoader::kFileConnectorColor);
    EXPECT_EQ(flow.tasks[0].outputConnections, std::vector<std::string>{"2"});
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"1"});
    // Warnings follow the order of the connections in the file, so the two repeats come before the
    // unknown target.
    EXPECT_EQ(flow.warnings, (std::vector<std::string>{"Skipped repeated connection 1 → 2.",
                                                       "Skipped repeated connection 1 → 2.",
                                                       "Skipped connection 1 → gone (unknown target task)."}));
    EXPECT_EQ(flow.aclProjectPath, "C:\\Audit\\Year.ACL");
    EXPECT_EQ(FlowFileLoader::aclProjectNameFromPath(*flow.aclProjectPath), "Year");
    EXPECT_EQ(flow.reviewItems, std::vector<std::string>{"The flow names the ACL project C:\\Audit\\Year.ACL"});
    EXPECT_EQ(FlowFileLoader::flowNameFromPath("/a/b/Year.qxj.flow"), "Year.flow");
}

// A flow this application saved, written out as a file, comes back with every key it holds:
// disabled tasks stay off, field lists keep their import marks, the import configurations and a
// Join Table's configuration are byte-exact.
TEST(FlowFileLoaderTest, ASavedFlowComesBackFromAFileWithEveryKey) {
    std::vector<AnalyticsTask> tasks = everyKindTasks();
    // The join is filled with uneven field lists, the advanced mode and a fuzzy condition, so that
    // a loss in any of these parts would show up in the byte comparison.
    JoinTableConfig join;
    join.primaryTaskId = "k1";
    join.secondaryTaskId = "k2";
    join.primaryFields = "Vendor,Amount";
    join.secondaryFields = "Name";
    join.mode = JoinConditionMode::advanced;
    join.conditions.push_back(JoinCondition{"Vendor", "Fuzzy", "Name", FuzzyMatchConfig{}});
    // Caught in the loop because the connectors below must end at the join task, whatever id the
    // shared task list gives it.
    std::string joinId;
    for (auto& task : tasks) {
        if (task.type == "Join Table") {
            task.inputData = join.serialize();
            joinId = task.id;
        }
        if (task.type == "Import Data") {
            // Vendor takes positions 1 to 40, so Amount starts at 41. The last argument is the
            // import mark that has to survive the trip.
            task.outputFieldList = {AclField("Vendor", "Character", 1, 40, std::nullopt, "parquet_keep:VARCHAR"),
                                    AclField("Amount", "Numeric", 41, 12, 2, "parquet_ignore")};
        }
    }
    tasks[3].isDisabled = true;
    // The sources k1 and k2 match the join's primary and secondary ids. The connectors already
    // have the colour that a file load assigns, so colour cannot make the two documents differ.
    const std::vector<TaskConnection> connectors{TaskConnection("k1", joinId, FlowFileLoader::kFileConnectorColor),
                                                 TaskConnection("k2", joinId, FlowFileLoader::kFileConnectorColor)};
    const std::string stamp = "2026-01-01T00:00:00.000000";
    const Json saved = FlowDocument::build(tasks, connectors, 60, Json::object(), stamp);
    testing::TempDir dir;
    testing::writeFile(dir / "Saved.json", FlowDocument::serialize(saved));

    const LoadedFlow flow = FlowFileLoader::loadFile((dir / "Saved.json").string());
    // Rebuilding from the loaded flow with the same timestamp and the same empty live data leaves
    // tasks, connectors and the counter of 60 as the possible differences.
    EXPECT_EQ(FlowDocument::serialize(FlowDocument::build(flow.tasks, flow.connectors, flow.taskCounter, Json::object(), stamp)),
              FlowDocument::serialize(saved));
    EXPECT_TRUE(flow.warnings.empty()) << WorkflowImportValidator::summarizeWarnings(flow.warnings, 10);
}

// What stops a file load: the check's errors, each saying what and where.
TEST(FlowFileLoaderTest, FilesTheCheckRefusesSayWhy) {
    testing::TempDir dir;
    // The third case has an array, but neither entry can be used: one has no id and the other is a
    // number. The load fails because no task is left.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"workflowName":"x"})", "Workflow has no \"tasks\" array."},
        {R"({"tasks":{"id":"1"}})", "\"tasks\" must be a JSON array."},
        {R"({"tasks":[{"name":"no id"}, 4]})", "No valid tasks after validation."},
    };
    for (const auto& [text, error] : cases) {
        const std::string path = (dir / "Refused.json").string();
        testing::writeFile(path, text);
        try {
            FlowFileLoader::loadFile(path);
            // ADD_FAILURE does not return, unlike FAIL, so the remaining cases still run after one
            // of them loads by mistake.
            ADD_FAILURE() << "loaded: " << text;
        } catch (const FernhollowException& failure) {
            EXPECT_EQ(std::string(failure.what()), "Error loading workflow from " + path + ": " + error);
        }
    }
}

TEST(FlowFileLoaderTest, CyclesAreCutAtLoadWithAWarning) {
    testing::TempDir dir;
    // Connections are taken in file order: a to b and b to c are kept, then c to a would lead back
    // to the start and is dropped. Another order in the file would cut another link.
    testing::writeFile(dir / "Loop.json", R"({"tasks":[
        {"id":"a","type":"Open Table","name":"Task001","position":{"x":0,"y":0}},
        {"id":"b","type":"Sort Data","name":"Task002","position":{"x":0,"y":0}},
        {"id":"c","type":"Extract Data","name":"Task003","position":{"x":0,"y":0}}],
        "connections":[{"fromTaskId":"a","toTaskId":"b"},{"fromTaskId":"b","toTaskId":"c"},{"fromTaskId":"c","toTaskId":"a"}]})");
    const LoadedFlow flow = FlowFileLoader::loadFile((dir / "Loop.json").string());
    EXPECT_EQ(flow.connectors.size(), 2u);
    // The dropped link must not leave a trace in the task either, or a would still list c as an
    // input.
    EXPECT_TRUE(flow.tasks[0].inputConnections.empty());
    EXPECT_EQ(flow.warnings, std::vector<std::string>{"Skipped connection c → a (it would close a cycle)."});
    EXPECT_EQ(flow.taskCounter, 4);  // no counter in the file: after the Task<N> names in use
}

TEST(FlowFileLoaderTest, UnreadableFilesSayWhere) {
    testing::TempDir dir;
    const std::string missing = (dir / "none.json").string();
    try {
        FlowFileLoader::loadFile(missing);
        FAIL() << "no failure";
    } catch (const FernhollowException& error) {
        // The path appears twice: once in the prefix for the failed load and once in the cause
        // itself.
        EXPECT_EQ(std::string(error.what()),
                  "Error loading workflow from " + missing + ": Workflow file does not exist: " + missing);
    }
    // An array parses as JSON but is no flow, and the caller still gets the application's own
    // exception type.
    testing::writeFile(dir / "bad.json", "[1,2]");
    EXPECT_THROW(FlowFileLoader::loadFile((dir / "bad.json").string()), FernhollowException);
}

}  // namespace
}  // namespace fernhollow
