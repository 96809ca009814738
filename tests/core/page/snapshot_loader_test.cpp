/*
 * Checks that a canvas state captured as a Snapshot can be turned back into tasks and connectors
 * without loss, and when field recalculation may be left out afterwards. The round trip goes from
 * live tasks through fromAppState to restore, then back through fromAppState for a comparison of
 * the text. Other cases build a Snapshot from handwritten JSON to reach absent keys and wrong
 * types.
 */
#include <gtest/gtest.h>

#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"
#include "core/page/every_kind_flow.h"
#include "core/page/snapshot_loader.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::everyKindTasks;
using testing::placedTask;

TEST(SnapshotLoaderTest, EveryKindAndEveryImportConfigurationSurvivesARestoreByteExact) {
    std::vector<AnalyticsTask> tasks = everyKindTasks();
    tasks[1].inputConnections = {"k1"};
    tasks[0].outputConnections = {"k2"};
    tasks[1].addInputFieldList({AclField("Amount", "Numeric", 1, 12, 2)});
    // Amount covers positions 1 to 12, so Note starts at 13.
    tasks[1].setOutputFields({AclField("Amount", "Numeric", 1, 12, 2), AclField("Note", "Ignore", 13, 4)});
    tasks[1].fieldPropagationStatus = kStatusComplete;
    tasks[1].settingsStatus = kStatusCorrect;
    // The top bit of this colour is set, so it does not fit a signed 32-bit integer; passing it
    // through one would turn it negative.
    const std::vector<TaskConnection> connectors{TaskConnection("k1", "k2", 0x80123456)};

    const Snapshot before = Snapshot::fromAppState(connectors, tasks);
    const RestoredCanvas restored = SnapshotLoader::restore(before);

    // Stops the test on a size mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(restored.tasks.size(), tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(tasks[i].type + " " + tasks[i].name);
        // Every persisted key, the five import configurations among them, comes back unchanged.
        EXPECT_EQ(FlowTaskEntry::toJson(restored.tasks[i]).dump(), FlowTaskEntry::toJson(tasks[i]).dump());
        EXPECT_EQ(restored.tasks[i].icon, tasks[i].icon);
        EXPECT_EQ(restored.tasks[i].status, TaskStatus::notProcessed);
    }
    EXPECT_EQ(Snapshot::fromAppState(restored.connectors, restored.tasks).toJson().dump(), before.toJson().dump());
    // Relies on the shared list ending with the JSON import followed by the Google Sheets import.
    // A kind appended there shifts both checks.
    const AnalyticsTask& json = restored.tasks[tasks.size() - 2];
    EXPECT_EQ(json.jsonImportJson, tasks[tasks.size() - 2].jsonImportJson);
    EXPECT_EQ(restored.tasks.back().googleSheetsImportJson, tasks.back().googleSheetsImportJson);
    EXPECT_EQ(restored.tasks[1].outputFieldList.size(), 2u);  // "Ignore" fields are kept in the state
    EXPECT_EQ(restored.tasks[1].inputConnections, std::vector<std::string>{"k1"});
    EXPECT_EQ(restored.connectors[0].color, 0x80123456u);
}

TEST(SnapshotLoaderTest, MissingKeysTakeTheDefaultsOfANewTask) {
    Json task = Json::parse(R"({"id":"9","type":"Sort Data","name":"Task009","position":{"x":1,"y":2},
        "outputFieldList":[{"name":"A","type":"VARCHAR","startPosition":1,"length":5,"decimals":null}]})");
    // The connector runs from task 9 to itself and is still restored, so one task is enough to
    // test the default colour.
    const Snapshot snapshot({task}, {Json::parse(R"({"sourceTaskId":"9","targetTaskId":"9"})")});
    const RestoredCanvas restored = SnapshotLoader::restore(snapshot);
    const AnalyticsTask& back = restored.tasks.front();
    EXPECT_EQ(back.fieldPropagationStatus, kStatusNeedsAttention);
    EXPECT_EQ(back.settingsStatus, kStatusIncorrect);
    // The stored type VARCHAR is translated on restore; the null decimals are accepted as well.
    EXPECT_EQ(back.outputFieldList.front().type, "Character");
    EXPECT_FALSE(back.jsonImportJson.has_value());
    EXPECT_EQ(back.position.x, 1.0);
    EXPECT_EQ(restored.connectors.front().color, SnapshotLoader::kDefaultConnectorColor);
}

TEST(SnapshotLoaderTest, AMalformedStateThrowsBeforeAnythingIsBuilt) {
    // Building the Snapshot does not check its content, so the error has to come from restore. The
    // second state fails on a numeric id in inputConnections, where strings are expected.
    const Snapshot missingPosition({Json::parse(R"({"id":"1","type":"Open Table","name":"T"})")}, {});
    EXPECT_THROW(SnapshotLoader::restore(missingPosition), JsonTypeError);
    const Snapshot badIds({Json::parse(R"({"id":"1","type":"Open Table","name":"T","position":{"x":0,"y":0},
        "inputConnections":[3]})")},
                          {});
    EXPECT_THROW(SnapshotLoader::restore(badIds), JsonTypeError);
}

// The first argument says whether the state is a baseline. Away from one the answer is true even
// without fields; at one, a single output field that is not of type Ignore makes it true.
TEST(SnapshotLoaderTest, RecalculationIsSkippedOnlyAtABaselineWithoutFields) {
    std::vector<AnalyticsTask> fresh{placedTask("1", TaskType::openTable, "Task001")};
    EXPECT_FALSE(SnapshotLoader::shouldRecalculate(true, fresh));
    EXPECT_TRUE(SnapshotLoader::shouldRecalculate(false, fresh));
    EXPECT_FALSE(SnapshotLoader::shouldRecalculate(true, {}));
    fresh[0].setOutputFields({AclField("A", "Character", 1, 5)});
    EXPECT_TRUE(SnapshotLoader::shouldRecalculate(true, fresh));
    fresh[0].setOutputFields({AclField("A", "Ignore", 1, 5)});
    EXPECT_FALSE(SnapshotLoader::shouldRecalculate(true, fresh));  // "Ignore" fields do not count
}

}  // namespace
}  // namespace fernhollow
