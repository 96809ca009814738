/*
 * Checks that flow documents become tasks, connectors, a task counter and live-data settings, and
 * that saving the result again gives the same text. JSON goes into
 * FlowDocumentLoader::loadDocument, which rebuilds the links held on the tasks from the
 * connections list. The tests then pick tasks by position, so the order inside a document matters.
 * settle runs after the load and is handed a callback that fills in table fields. The batch loader
 * is given the same document and has to arrive at the same tasks.
 */
#include <gtest/gtest.h>

#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"
#include "core/page/every_kind_flow.h"
#include "core/stored_flow/flow_document_loader.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::everyKindTasks;
using testing::kTwoTasks;


// Saves, loads and saves again, then compares text instead of objects, so a property that is
// written but not read back shows up as a difference.
TEST(FlowDocumentLoaderTest, EveryKindRoundTripsThroughASavedDocumentByteExact) {
    const std::vector<AnalyticsTask> tasks = everyKindTasks();
    const std::vector<TaskConnection> connectors{TaskConnection("k1", "k2", 0xFF112233)};
    const Json document = FlowDocument::build(tasks, connectors, 42, Json::parse(R"({"enabled":true})"), "2026-01-01T00:00:00.000000");
    const std::string text = FlowDocument::serialize(document);
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(FlowDocument::decode(text));
    // Both sides share one timestamp and the loaded live-data settings, so neither can cause a
    // mismatch. Tasks, connectors and counter on the expected side come from the originals.
    EXPECT_EQ(FlowDocument::serialize(FlowDocument::build(flow.tasks, flow.connectors, flow.taskCounter,
                                                          flow.liveDataView.toJson(), "2026-01-01T00:00:00.000000")),
              FlowDocument::serialize(FlowDocument::build(tasks, connectors, 42, flow.liveDataView.toJson(),
                                                          "2026-01-01T00:00:00.000000")));
    EXPECT_EQ(flow.taskCounter, 42);
    EXPECT_TRUE(flow.liveDataView.enabled);
    // The loader derives both ends from the single connector: k1 gains k2 as an output and k2
    // gains k1 as an input.
    EXPECT_EQ(flow.tasks[0].outputConnections, std::vector<std::string>{"k2"});
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"k1"});
    EXPECT_EQ(flow.connectors[0].color, flow.tasks[0].color);  // the source task's colour
}

TEST(FlowDocumentLoaderTest, ConnectorFormsAndDefaults) {
    // A connection may name its ends as from/to or as sourceTaskId/targetTaskId. Of these three
    // entries only 1 to 2 survives; the one from 9 and the one without a target are dropped
    // without failing the load.
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(Json::parse(
        "{" + kTwoTasks + R"(,"connections":[{"from":"1","to":"2"},{"sourceTaskId":"9","targetTaskId":"2"},{"from":"1"}],
        "liveDataView":"wrong"})"));
    EXPECT_EQ(flow.flowName, "Untitled Workflow");
    // An absent counter becomes 1, and live-data settings of the wrong type fall back to disabled
    // instead of throwing.
    EXPECT_EQ(flow.taskCounter, 1);
    EXPECT_FALSE(flow.liveDataView.enabled);
    ASSERT_EQ(flow.connectors.size(), 1u);
    EXPECT_EQ(flow.tasks[1].inputConnections, std::vector<std::string>{"1"});
}

TEST(FlowDocumentLoaderTest, JoinInputsArePrimaryFirst) {
    // The connections list b before a, but the join's inputData names a and then b. The loaded
    // inputs must follow inputData, since the order tells primary from secondary.
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(Json::parse(
        R"({"tasks":[{"id":"a","type":"Open Table","name":"A","position":{"x":0,"y":0}},
        {"id":"b","type":"Open Table","name":"B","position":{"x":0,"y":0}},
        {"id":"j","type":"Join Table","name":"J","position":{"x":0,"y":0},"inputData":"K|K|INNER|a|b|K|V"}],
        "connections":[{"sourceTaskId":"b","targetTaskId":"j"},{"sourceTaskId":"a","targetTaskId":"j"}]})"));
    EXPECT_EQ(flow.tasks[2].inputConnections, (std::vector<std::string>{"a", "b"}));
}

// A stored flow reaches a batch run through the window's own reader and settling step: the same
// Join input order, the same import table, the same Open Table fields, the same document back.
TEST(FlowDocumentLoaderTest, TheBatchLoaderHoldsWhatTheWindowHoldsAfterAReopen) {
    testing::TempDir dir;
    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    // The table has to exist before either load, because the Open Table task takes its fields from
    // it: id and amount.
    manager.execute("CREATE TABLE ledger (id INTEGER, amount DOUBLE)");
    const Json document = Json::parse(
        R"({"tasks":[{"id":"a","type":"Open Table","name":"A","position":{"x":0,"y":0},"inputData":"ledger"},
        {"id":"b","type":"Import Data","name":"B","position":{"x":0,"y":100},"inputData":"CSV|/data/mth_copy.csv|,",
         "outputTableName":"cp_task","outputFieldList":[{"name":"id","type":"Numeric","startPosition":1,"length":8},
         {"name":"note","type":"Ignore","startPosition":2,"length":10}]},
        {"id":"j","type":"Join Table","name":"J","position":{"x":200,"y":0},"inputData":"id|id|INNER|a|b|id|amount"},
        {"id":"c","type":"Count","name":"C","position":{"x":400,"y":0}}],
        "connections":[{"sourceTaskId":"b","targetTaskId":"j"},{"sourceTaskId":"a","targetTaskId":"j"},
        {"sourceTaskId":"j","targetTaskId":"c"}],"taskCounter":5})");
    const BatchWorkflowLoadResult batch = BatchWorkflowLoader::loadFromFlowJson(manager, document);
    LoadedFlow window = FlowDocumentLoader::loadDocument(document);
    // The callback captures the manager by reference and queries the project, so settling has to
    // finish before closeProject below.
    FlowDocumentLoader::settle(window.tasks, window.connectors, false, [&manager](AnalyticsTask& task) {
        task.setOutputFields(BatchWorkflowLoader::loadTableFields(manager, task.inputData));
    });
    manager.closeProject();
    // Stops the test on a size mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(batch.tasks.size(), window.tasks.size());
    for (std::size_t i = 0; i < batch.tasks.size(); ++i) {
        // Comparing the dumped entries covers what a save would write; the inputs are then
        // compared directly on the tasks.
        EXPECT_EQ(FlowTaskEntry::toJson(batch.tasks[i]).dump(), FlowTaskEntry::toJson(window.tasks[i]).dump());
        EXPECT_EQ(batch.tasks[i].inputConnections, window.tasks[i].inputConnections);
        EXPECT_EQ(batch.tasks[i].inputFieldLists.size(), window.tasks[i].inputFieldLists.size());
    }
    EXPECT_EQ(batch.tasks[2].inputConnections, (std::vector<std::string>{"a", "b"}));  // primary first
    EXPECT_EQ(batch.tasks[1].outputTableName, "cp_task");
    // The import declares id and note, and note has type Ignore. Both stay in outputFieldList,
    // while getOutputFields leaves note out and returns one field.
    ASSERT_EQ(batch.tasks[1].outputFieldList.size(), 2u);  // the skipped column stays a choice
    EXPECT_EQ(batch.tasks[1].getOutputFields().size(), 1u);
    ASSERT_EQ(batch.tasks[0].getOutputFields().size(), 2u);
    EXPECT_EQ(batch.tasks[0].getOutputFields()[1].name, "amount");
}

TEST(FlowDocumentLoaderTest, BadDocumentsFailWithTheReadsError) {
    // The raw literals are wrapped in std::string because a braced list in a range-for needs a
    // single element type. In turn the texts hold a counter given as text, a task without a
    // position, a numeric id and a connection that is not an object. An absent counter is fine,
    // but one of the wrong type is an error.
    for (const std::string& text : {"{" + kTwoTasks + R"(,"taskCounter":"3"})",
                                   std::string(R"({"tasks":[{"id":"1","type":"Open Table","name":"T"}]})"),
                                   std::string(R"({"tasks":[{"id":1,"type":"Open Table","name":"T","position":{"x":0,"y":0}}]})"),
                                   "{" + kTwoTasks + R"(,"connections":["x"]})"}) {
        EXPECT_THROW(FlowDocumentLoader::loadDocument(Json::parse(text)), JsonTypeError) << text;
    }
}

}  // namespace
}  // namespace fernhollow
