/*
 * Pins down how a flow's JSON turns into tasks, connectors and settings in memory. The document
 * cases hand parsed JSON to loadDocument, while the file cases write into a temporary directory
 * and go through loadFile, which names the flow after its path and reports a missing file with
 * that path. The connections in the JSON feed both the connector list and the tasks' own input and
 * output lists, so the checks read the two together.
 */
#include <gtest/gtest.h>

#include "core/duckdb/flow_document.h"
#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"
#include "core/page/every_kind_flow.h"
#include "core/page/flow_document_loader.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::everyKindTasks;

// A fragment without outer braces, so that a case can put other keys before or after it. The
// second task has no inputData, which a load must accept.
const std::string kTwoTasks = R"("tasks":[
    {"id":"1","type":"Open Table","name":"Task001","position":{"x":18,"y":34},"inputData":"Sales"},
    {"id":"2","type":"Sort Data","name":"Task002","position":{"x":218,"y":34}}])";

TEST(FlowDocumentLoaderTest, EveryKindRoundTripsThroughASavedDocumentByteExact) {
    const std::vector<AnalyticsTask> tasks = everyKindTasks();
    const std::vector<TaskConnection> connectors{TaskConnection("k1", "k2", 0xFF112233)};
    const Json document = FlowDocument::build(tasks, connectors, 42, Json::parse(R"({"enabled":true})"), "2026-01-01T00:00:00.000000");
    const std::string text = FlowDocument::serialize(document);
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(FlowDocument::decode(text));
    // Both sides use the loaded live data view and the same timestamp, so a difference in the text
    // can only come from the tasks, the connectors or the counter. Live data gets its own check
    // below because this comparison would miss a change to it.
    EXPECT_EQ(FlowDocument::serialize(FlowDocument::build(flow.tasks, flow.connectors, flow.taskCounter,
                                                          flow.liveDataView.toJson(), "2026-01-01T00:00:00.000000")),
              FlowDocument::serialize(FlowDocument::build(tasks, connectors, 42, flow.liveDataView.toJson(),
                                                          "2026-01-01T00:00:00.000000")));
    EXPECT_EQ(flow.taskCounter, 42);
    EXPECT_TRUE(flow.liveDataView.enabled);
    EXPECT_EQ(flow.tasks[0].outputConnections, std::vector<std::string>{"k2"});
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"k1"});
    EXPECT_EQ(flow.connectors[0].color, flow.tasks[0].color);  // the source task's colour
}

TEST(FlowDocumentLoaderTest, ConnectorFormsAndDefaults) {
    // Only the first of the three connections survives: 9 is no task here, and the last one has no
    // target. The liveDataView string is tolerated and leaves live data off. Without a taskCounter
    // key the counter is 1, even though Task001 and Task002 are in use.
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(Json::parse(
        "{" + kTwoTasks + R"(,"connections":[{"from":"1","to":"2"},{"sourceTaskId":"9","targetTaskId":"2"},{"from":"1"}],
        "liveDataView":"wrong"})"));
    EXPECT_EQ(flow.flowName, "Untitled Workflow");
    EXPECT_EQ(flow.taskCounter, 1);
    EXPECT_FALSE(flow.liveDataView.enabled);
    ASSERT_EQ(flow.connectors.size(), 1u);
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"1"});
}

TEST(FlowDocumentLoaderTest, JoinInputsArePrimaryFirst) {
    // The join's inputData names a and then b, while the connections list b first. Keeping
    // connection order would give b, a and so swap the join's primary and secondary inputs.
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(Json::parse(
        R"({"tasks":[{"id":"a","type":"Open Table","name":"A","position":{"x":0,"y":0}},
        {"id":"b","type":"Open Table","name":"B","position":{"x":0,"y":0}},
        {"id":"j","type":"Join Table","name":"J","position":{"x":0,"y":0},"inputData":"K|K|INNER|a|b|K|V"}],
        "connections":[{"sourceTaskId":"b","targetTaskId":"j"},{"sourceTaskId":"a","targetTaskId":"j"}]})"));
    EXPECT_EQ(flow.tasks[2].inputConnections, (std::vector<std::string>{"a", "b"}));
}

TEST(FlowDocumentLoaderTest, BadDocumentsFailWithTheReadsError) {
    // In order: a counter given as a string, a task without a position, a numeric task id, and a
    // connection that is not an object. The std::string wrappers are needed because the elements
    // of a braced list in a range-for must share one type.
    for (const std::string& text : {"{" + kTwoTasks + R"(,"taskCounter":"3"})",
                                   std::string(R"({"tasks":[{"id":"1","type":"Open Table","name":"T"}]})"),
                                   std::string(R"({"tasks":[{"id":1,"type":"Open Table","name":"T","position":{"x":0,"y":0}}]})"),
                                   "{" + kTwoTasks + R"(,"connections":["x"]})"}) {
        EXPECT_THROW(FlowDocumentLoader::loadDocument(Json::parse(text)), JsonTypeError) << text;
    }
}

TEST(FlowFileLoaderTest, FilesLoadWithTheirConnectionListsFilled) {
    testing::TempDir dir;
    const auto path = dir / "Sales.json";
    // In the raw string the doubled backslashes are JSON escapes, so the loaded path holds single
    // ones, as the escaped literals in the checks do.
    testing::writeFile(path, "{\"version\":\"1.0.0\",\"taskCounter\":50," + kTwoTasks +
                                 R"(,"connections":[{"fromTaskId":"1","toTaskId":"2"},{"from":"1","to":"2"},{"sourceTaskId":"1","targetTaskId":"2"},
                                 {"sourceTaskId":"1","targetTaskId":"gone"}],"aclProjectPath":"C:\\Audit\\Year.ACL"})");
    const LoadedFlow flow = FlowDocumentLoader::loadFile(path.string());
    EXPECT_EQ(flow.flowName, "Sales.json");
    EXPECT_EQ(flow.taskCounter, 1);
    // "from"/"to" are not read from files; ends must be tasks; a repeated connector is dropped.
    ASSERT_EQ(flow.connectors.size(), 1u);
    EXPECT_EQ(flow.connectors[0].color, FlowDocumentLoader::kFileConnectorColor);
    EXPECT_EQ(flow.tasks[0].outputConnections, std::vector<std::string>{"2"});
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"1"});
    EXPECT_EQ(flow.aclProjectPath, "C:\\Audit\\Year.ACL");
    EXPECT_EQ(FlowDocumentLoader::aclProjectNameFromPath(*flow.aclProjectPath), "Year");
    EXPECT_EQ(flow.reviewItems, std::vector<std::string>{"The flow names the ACL project C:\\Audit\\Year.ACL"});
    EXPECT_EQ(FlowDocumentLoader::flowNameFromPath("/a/b/Year.qxj.flow"), "Year.flow");
}

TEST(FlowFileLoaderTest, UnreadableFilesSayWhere) {
    testing::TempDir dir;
    const std::string missing = (dir / "none.json").string();
    try {
        FlowDocumentLoader::loadFile(missing);
        // FAIL records the failure and returns, so a load that throws nothing cannot pass
        // unnoticed.
        FAIL() << "no failure";
    } catch (const FernhollowException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Error loading workflow from " + missing + ": Workflow file does not exist: " + missing);
    }
    // This parses as JSON, but its top level is an array, so the refusal concerns shape and not
    // syntax.
    testing::writeFile(dir / "bad.json", "[1,2]");
    EXPECT_THROW(FlowDocumentLoader::loadFile((dir / "bad.json").string()), FernhollowException);
}

}  // namespace
}  // namespace fernhollow
