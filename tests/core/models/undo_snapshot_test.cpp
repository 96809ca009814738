/*
 * Checks that a canvas state can be frozen into a snapshot, compared, hashed and carried through
 * JSON. The fixture builds two linked tasks and a connector; its tests pass them through
 * fromAppState and look at the stored JSON, while two further tests start from hand-written
 * documents through fromJson. Equality ignores key order but respects list order, and equal
 * snapshots must hash alike to work in an unordered set.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/models/undo_snapshot.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// GoogleTest builds a new fixture object for each test, so a test may edit tasks and connectors
// without affecting the next one.
class SnapshotTest : public ::testing::Test {
protected:
    SnapshotTest() {
        AnalyticsTask open("1", "Open Table", "table_chart", 0xFF2196F3, "Task001", Point{40.0, 80.0});
        open.inputData = "Sales";
        // The second field has type Ignore and no decimals; it must still appear in the snapshot,
        // with decimals written as null.
        open.setOutputFields({AclField("Amount", "Numeric", 1, 12, 2), AclField("Skip", "Ignore", 13, 1)});
        open.outputConnections = {"2"};
        // One import text holds a document, one is an empty string and the rest stay unset, so the
        // round trip can tell empty from null.
        AnalyticsTask import("2", "Import Data", "file_upload", 0xFF2196F3, "Task002", Point{200.0, 80.0});
        import.inputData = "EXCEL";
        import.excelImportJson = R"({"file":"a.xlsx"})";
        import.jsonImportJson = "";
        import.inputConnections = {"1"};
        import.addInputFieldList({AclField("Amount", "Numeric", 1, 12, 2)});
        tasks = {open, import};
        connectors = {TaskConnection("1", "2", 0xFF2196F3)};
    }

    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connectors;
};

TEST_F(SnapshotTest, TaskAndConnectorMapsAreByteExact) {
    const Snapshot snapshot = Snapshot::fromAppState(connectors, tasks);
    // The whole text is compared, so key order, nulls and number format count: the position 40.0
    // must not become 40.
    EXPECT_EQ(snapshot.tasks()[0].dump(),
              R"({"id":"1","type":"Open Table","name":"Task001","inputData":"Sales","filter":"",)"
              R"("exportFilename":"","outputTableName":"","printReportJson":null,"excelImportJson":null,)"
              R"("restApiImportJson":null,"jsonImportJson":null,"googleSheetsImportJson":null,)"
              R"("position":{"x":40.0,"y":80.0},"inputFieldLists":[],"outputFieldList":[)"
              R"({"name":"Amount","type":"Numeric","startPosition":1,"length":12,"decimals":2},)"
              R"({"name":"Skip","type":"Ignore","startPosition":13,"length":1,"decimals":null}],)"
              R"("fieldPropagationStatus":"Needs attention","settingsStatus":"Incorrect",)"
              R"("inputConnections":[],"outputConnections":["2"],"isDisabled":false})");
    // The colour is written as a decimal number: 0xFF2196F3 is 4280391411.
    EXPECT_EQ(snapshot.connectors()[0].dump(),
              R"({"sourceTaskId":"1","targetTaskId":"2","color":{"value":4280391411}})");
    EXPECT_EQ(snapshot.toString(), "Snapshot(tasks: 2, connectors: 1)");
}

TEST_F(SnapshotTest, RoundTripThroughJsonIsEqualAndByteExact) {
    const Snapshot snapshot = Snapshot::fromAppState(connectors, tasks);
    const std::string text = snapshot.toJson().dump();
    const Snapshot back = Snapshot::fromJson(Json::parse(text));
    EXPECT_EQ(back, snapshot);
    EXPECT_EQ(back.toJson().dump(), text);
    // The import configurations of the state are kept as they were.
    EXPECT_EQ(back.tasks()[1]["excelImportJson"], R"({"file":"a.xlsx"})");
    EXPECT_EQ(back.tasks()[1]["jsonImportJson"], "");
    EXPECT_TRUE(back.tasks()[1]["printReportJson"].is_null());
}

TEST_F(SnapshotTest, SnapshotsOfAnUnchangedCanvasAreEqualWithEqualHashes) {
    const Snapshot first = Snapshot::fromAppState(connectors, tasks);
    const Snapshot second = Snapshot::fromAppState(connectors, tasks);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.hash(), second.hash());
    // The set drops the second snapshot only if hash and equality both agree; unequal hashes could
    // leave two entries.
    std::unordered_set<Snapshot> history{first, second};
    EXPECT_EQ(history.size(), 1u);
}

TEST_F(SnapshotTest, AnyPersistedChangeMakesSnapshotsUnequal) {
    const Snapshot before = Snapshot::fromAppState(connectors, tasks);
    // Edits take tasks before connectors, the reverse of fromAppState. The last one merely swaps
    // two tasks, so their order is part of the state as well.
    const std::vector<std::function<void(std::vector<AnalyticsTask>&, std::vector<TaskConnection>&)>> edits = {
        [](auto& t, auto&) { t[0].position.x += 1.0; },
        [](auto& t, auto&) { t[1].excelImportJson = R"({"file":"b.xlsx"})"; },
        [](auto& t, auto&) { t[1].inputFieldLists[0][0].length = 13; },
        [](auto& t, auto&) { t[0].isDisabled = true; },
        [](auto& t, auto&) { t[0].settingsStatus = "Correct"; },
        [](auto&, auto& c) { c[0].color = 0xFF000000; },
        [](auto&, auto& c) { c.push_back(TaskConnection("2", "1", 0)); },
        [](auto& t, auto&) { std::swap(t[0], t[1]); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Each edit works on fresh copies, so it is judged alone against before and not on top of
        // earlier edits.
        auto changedTasks = tasks;
        auto changedConnectors = connectors;
        edits[i](changedTasks, changedConnectors);
        EXPECT_FALSE(Snapshot::fromAppState(changedConnectors, changedTasks) == before) << "edit " << i;
    }
}

TEST_F(SnapshotTest, LaterCanvasEditsDoNotReachAStoredSnapshot) {
    const Snapshot stored = Snapshot::fromAppState(connectors, tasks);
    // These edits touch both id lists and a nested field list, and would show up below if the
    // snapshot shared storage with the tasks.
    tasks[0].outputConnections.push_back("3");
    tasks[1].inputConnections.push_back("3");
    tasks[1].inputFieldLists[0].push_back(AclField("New", "Character", 1, 1));
    EXPECT_EQ(stored.tasks()[0]["outputConnections"].dump(), R"(["2"])");
    EXPECT_EQ(stored.tasks()[1]["inputConnections"].dump(), R"(["1"])");
    EXPECT_EQ(stored.tasks()[1]["inputFieldLists"][0].size(), 1u);
}

TEST(SnapshotEquality, KeyOrderDoesNotMatterButValuesDo) {
    // The second document reorders the keys and writes 1 as 1.0, yet must equal the first and hash
    // alike. The others differ by swapped list items, an added key holding null, and null in place
    // of text; an added null key is thus not the same as a missing one.
    const Snapshot a = Snapshot::fromJson(Json::parse(R"({"tasks":[{"id":"1","x":{"a":1,"b":[1,2]}}],"connectors":[]})"));
    const Snapshot b = Snapshot::fromJson(Json::parse(R"({"tasks":[{"x":{"b":[1,2],"a":1.0},"id":"1"}],"connectors":[]})"));
    const Snapshot listOrder = Snapshot::fromJson(Json::parse(R"({"tasks":[{"id":"1","x":{"a":1,"b":[2,1]}}],"connectors":[]})"));
    const Snapshot extraKey = Snapshot::fromJson(Json::parse(R"({"tasks":[{"id":"1","x":{"a":1,"b":[1,2]},"y":null}],"connectors":[]})"));
    const Snapshot nullVsText = Snapshot::fromJson(Json::parse(R"({"tasks":[{"id":null,"x":{"a":1,"b":[1,2]}}],"connectors":[]})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == listOrder);
    EXPECT_FALSE(a == extraKey);
    EXPECT_FALSE(a == nullVsText);
}

TEST(SnapshotEquality, FromJsonRejectsMalformedDocuments) {
    // In turn: connectors missing, tasks not a list, a task that isn't an object, and a root that
    // isn't an object.
    for (const char* text : {R"({"tasks":[]})", R"({"tasks":{},"connectors":[]})", R"({"tasks":[1],"connectors":[]})", "[]"}) {
        EXPECT_THROW(Snapshot::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
}

}  // namespace
}  // namespace fernhollow
