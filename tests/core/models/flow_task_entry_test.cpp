/*
 * These tests fix the form in which tasks and their connections are stored in a flow and how they
 * are read back. Task entries are written from a task, compared as exact text, parsed and written
 * again, so key order and number form count as well as values. Optional keys may be missing, but a
 * missing required key or a wrong type fails the whole entry with JsonTypeError. Connections are
 * treated more leniently: one that cannot be used is skipped with a message on stderr, and the
 * others in the list are kept. They are resolved against tasks that already exist, so tasks have
 * to be available before connections are read.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/models/flow_task_entry.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Icon and color are looked up from the type here because entries do not store them. A task read
// back has to arrive at the same style by itself.
AnalyticsTask makeEntryTask(const std::string& id, const std::string& type) {
    const auto style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
    return AnalyticsTask(id, type, style.icon, style.color, "Task" + id, Point{100.0, 240.0});
}

// The text shows three ways of writing an absent value: unset strings become "", the unset import
// and report texts become null, and decimals is left out of a field without it. Unlike the list
// offered to the user, the stored list keeps the "Ignore" field, which would otherwise be lost on
// reload.
TEST(FlowTaskEntry, WritesTheSaversKeysInOrderWithRealPositions) {
    AnalyticsTask task = makeEntryTask("1700000000000", "Import Data");
    task.inputData = "EXCEL";
    task.outputTableName = "Task001";
    task.excelImportJson = R"({"sheet":"S1"})";
    task.setOutputFields({AclField("Amount", "Numeric", 1, 24, 2), AclField("Name", "Character", 2, 255),
                          AclField("Skip", "Ignore", 3, 0)});
    task.isDisabled = true;
    EXPECT_EQ(FlowTaskEntry::toJson(task).dump(),
              R"({"id":"1700000000000","type":"Import Data","name":"Task1700000000000","inputData":"EXCEL",)"
              R"("filter":"","exportFilename":"","outputTableName":"Task001","printReportJson":null,)"
              R"("excelImportJson":"{\"sheet\":\"S1\"}","restApiImportJson":null,"jsonImportJson":null,)"
              R"("googleSheetsImportJson":null,"outputFieldList":[)"
              R"({"name":"Amount","type":"Numeric","startPosition":1,"length":24,"decimals":2},)"
              R"({"name":"Name","type":"Character","startPosition":2,"length":255},)"
              R"({"name":"Skip","type":"Ignore","startPosition":3,"length":0}],)"
              R"("position":{"x":100.0,"y":240.0},"isDisabled":true})");
}

// Covers values that are easily confused with absent ones: restApiImportJson is "" and must not
// turn into null, and decimals is 0 and must still be written. Color and icon are checked
// separately because they are not in the text, but follow from the type.
TEST(FlowTaskEntry, RoundTripIsByteExact) {
    AnalyticsTask task = makeEntryTask("5", "Export to Excel");
    task.inputData = "A|B";
    task.filter = "Amount > 10";
    task.exportFilename = "/tmp/out.xlsx";
    task.outputTableName = "Task005";
    task.printReportJson = "{}";
    task.restApiImportJson = "";
    task.position = Point{-12.5, 0.0};
    task.setOutputFields({AclField("A", "Character", 1, 5), AclField("B", "Numeric", 6, 10, 0)});
    const std::string text = FlowTaskEntry::toJson(task).dump();
    const AnalyticsTask back = FlowTaskEntry::fromJson(Json::parse(text));
    EXPECT_EQ(FlowTaskEntry::toJson(back).dump(), text);
    EXPECT_EQ(back.color, TaskTypeInfo::getStyle(TaskType::exportToExcel).color);
    EXPECT_EQ(back.icon, "table_view");
}

// The last run's conversion warning goes with the entry while the table holds its NULLs; an entry
// without one is written as it always was, and an older entry reads as clean.
TEST(FlowTaskEntry, KeepsTheLastRunsConversionWarningOnlyWhileThereIsOne) {
    AnalyticsTask task = makeEntryTask("7", "Import Data");
    task.inputData = "CSV|/data/payments.csv|,";
    const std::string clean = FlowTaskEntry::toJson(task).dump();
    EXPECT_EQ(clean.find("conversionWarning"), std::string::npos) << clean;

    // The line break, the quotes and the non-ASCII character make the text go through JSON
    // escaping, so the round trip below also proves that they survive it.
    task.conversionWarning = "2 values did not convert:\nAmount: 2 became empty (row 2 \"n/a\", row 3 \"\u00a3 5\")";
    const Json written = FlowTaskEntry::toJson(task);
    EXPECT_EQ(written.back(), task.conversionWarning) << "the key comes last, after every key an older reader knows";
    const AnalyticsTask back = FlowTaskEntry::fromJson(Json::parse(written.dump()));
    EXPECT_EQ(back.conversionWarning, task.conversionWarning);
    EXPECT_EQ(FlowTaskEntry::toJson(back).dump(), written.dump());

    EXPECT_EQ(FlowTaskEntry::fromJson(Json::parse(clean)).conversionWarning, "");
    // Absence means no warning, but a key that is present with a wrong type is an error and is not
    // quietly read as empty.
    EXPECT_THROW(FlowTaskEntry::fromJson(Json::parse(
                     R"({"id":"a","type":"Import Data","name":"N","position":{"x":3,"y":4},"conversionWarning":7})")),
                 JsonTypeError);
}

// The columns of its file a CSV task's last run read past go with the entry while there are some;
// an entry without them reads as none, as every entry written before runs kept them.
TEST(FlowTaskEntry, KeepsTheColumnsTheLastRunReadPastOnlyWhileThereAreSome) {
    AnalyticsTask task = makeEntryTask("7", "Import Data");
    task.inputData = "CSV|/data/ledger.csv|,";
    const std::string older = FlowTaskEntry::toJson(task).dump();
    EXPECT_EQ(older.find("columnsReadPast"), std::string::npos) << older;
    EXPECT_EQ(FlowTaskEntry::fromJson(Json::parse(older)).columnsReadPast, std::vector<std::string>{});

    task.columnsReadPast = {"currency", "Column 5"};
    const Json written = FlowTaskEntry::toJson(task);
    EXPECT_EQ(written.back().dump(), R"(["currency","Column 5"])") << "after every key an older reader knows";
    EXPECT_EQ(FlowTaskEntry::fromJson(Json::parse(written.dump())).columnsReadPast, task.columnsReadPast);
    // Neither a bare string nor an array with a number in it will do: both the value and its
    // elements are checked.
    for (const char* bad : {R"("currency")", R"([1])"}) {
        EXPECT_THROW(FlowTaskEntry::fromJson(Json::parse(
                         std::string(R"({"id":"a","type":"Import Data","name":"N","position":{"x":3,"y":4},"columnsReadPast":)") +
                         bad + "}")),
                     JsonTypeError);
    }
}

// Null counts as missing for inputData and isDisabled. The other keys asked about here are not in
// the text at all and take the same kind of default.
TEST(FlowTaskEntry, ReadsMinimalEntriesWithDefaults) {
    const AnalyticsTask task = FlowTaskEntry::fromJson(Json::parse(
        R"({"id":"a","type":"Cross Tab","name":"N","inputData":null,"position":{"x":3,"y":4},"isDisabled":null})"));
    EXPECT_EQ(task.inputData, "");
    EXPECT_EQ(task.filter, "");
    EXPECT_EQ(task.outputTableName, "");
    EXPECT_FALSE(task.excelImportJson.has_value());
    EXPECT_FALSE(task.isDisabled);
    EXPECT_EQ(task.position, (Point{3.0, 4.0}));
    // An unrecognised kind keeps its name but is styled as Open Table, fully opaque.
    EXPECT_EQ(task.type, "Cross Tab");
    EXPECT_EQ(task.icon, "table_chart");
    EXPECT_EQ(task.color, 0xFF2196F3u);
    // Integer coordinates are written back as reals.
    EXPECT_NE(FlowTaskEntry::toJson(task).dump().find(R"("position":{"x":3.0,"y":4.0})"), std::string::npos);
}

// All three forms mean that the task has no fields. An object in the same place is an error, as
// the broken entries further down show.
TEST(FlowTaskEntry, MissingNullAndEmptyOutputFieldListsAllLoadEmpty) {
    const char* cases[] = {
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0}})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"outputFieldList":null})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"outputFieldList":[]})",
    };
    for (const char* text : cases) {
        EXPECT_TRUE(FlowTaskEntry::fromJson(Json::parse(text)).outputFieldList.empty()) << text;
    }
}

// The type is mapped when the entry is read, so "varchar" is held as "Character". A null decimals
// reads as unset, while aclFieldType is carried through unchanged.
TEST(FlowTaskEntry, OutputFieldElementsAreNormalisedAndKeepTheirParquetMark) {
    const AnalyticsTask task = FlowTaskEntry::fromJson(Json::parse(
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"outputFieldList":[)"
        R"({"name":"A","type":"varchar","startPosition":1,"length":5,"decimals":null,"aclFieldType":"X"}]})"));
    ASSERT_EQ(task.outputFieldList.size(), 1u);
    EXPECT_EQ(task.outputFieldList[0].type, "Character");
    EXPECT_EQ(task.outputFieldList[0].aclFieldType, "X");
    EXPECT_FALSE(task.outputFieldList[0].computedFormula.has_value());
    const std::string saved = FlowTaskEntry::toJson(task).dump();
    // The searched text runs from length straight to aclFieldType and on to the closing brace, so
    // it also proves that neither decimals nor a formula was written for this field.
    EXPECT_NE(saved.find(R"("length":5,"aclFieldType":"X"})"), std::string::npos) << saved;
}

// Each text is valid JSON, so the exception comes from fromJson and not from the parser. Apart
// from the last, which is no object at all, each is a minimal entry with a single defect. A null
// isDisabled is accepted elsewhere, but "yes" is refused here.
TEST(FlowTaskEntry, BrokenEntriesFailTheLoad) {
    const char* cases[] = {
        R"({"type":"Sort Data","name":"N","position":{"x":0,"y":0}})",
        R"({"id":7,"type":"Sort Data","name":"N","position":{"x":0,"y":0}})",
        R"({"id":"a","name":"N","position":{"x":0,"y":0}})",
        R"({"id":"a","type":"Sort Data","name":null,"position":{"x":0,"y":0}})",
        R"({"id":"a","type":"Sort Data","name":"N"})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0}})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":"0","y":0}})",
        R"({"id":"a","type":"Sort Data","name":"N","position":[0,0]})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"outputFieldList":{}})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"outputFieldList":[{"name":"A"}]})",
        R"({"id":"a","type":"Sort Data","name":"N","position":{"x":0,"y":0},"isDisabled":"yes"})",
        R"("not an object")",
    };
    for (const char* text : cases) {
        EXPECT_THROW(FlowTaskEntry::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
}

class FlowConnectorEntryTest : public ::testing::Test {
protected:
    // Task "a" comes first and serves as the source in the endpoint test, which therefore compares
    // with tasks[0].color. The two ids are the only ones that resolve; "x", "y", "q" and "zzz"
    // have no task.
    std::vector<AnalyticsTask> tasks{makeEntryTask("a", "Open Table"), makeEntryTask("b", "Sort Data")};
};

// The color given here does not appear in the text. It is taken from the source task on reading,
// so a stored copy could only get out of step.
TEST_F(FlowConnectorEntryTest, WritesSourceAndTarget) {
    EXPECT_EQ(FlowConnectorEntry::toJson(TaskConnection("a", "b", 0xFF000000)).dump(),
              R"({"sourceTaskId":"a","targetTaskId":"b"})");
}

// The last text mixes the spellings and gives the source twice. sourceTaskId has to win: "zzz"
// names no task, so preferring "from" would skip the connection.
TEST_F(FlowConnectorEntryTest, AcceptsEveryEndpointSpellingAndTakesTheSourceColour) {
    const char* cases[] = {
        R"({"sourceTaskId":"a","targetTaskId":"b"})",
        R"({"fromTaskId":"a","toTaskId":"b"})",
        R"({"from":"a","to":"b"})",
        R"({"sourceTaskId":"a","from":"zzz","to":"b"})",
    };
    for (const char* text : cases) {
        const auto connection = FlowConnectorEntry::fromJson(Json::parse(text), tasks);
        ASSERT_TRUE(connection.has_value()) << text;
        EXPECT_EQ(connection->sourceTaskId, "a");
        EXPECT_EQ(connection->targetTaskId, "b");
        EXPECT_EQ(connection->color, tasks[0].color);
    }
}

// Unlike in a task entry, a wrong type such as the number 7 does not throw but counts as a missing
// endpoint. The first message also has to quote the entry, so that the user can find it. Messages
// are searched for within the output, so other text around them does no harm.
TEST_F(FlowConnectorEntryTest, SkipsUnusableEntriesWithTheirMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"from":"a"})",
         "Skipping connection with missing endpoints (expected sourceTaskId/targetTaskId or from/to): "
         R"({"from":"a"})"},
        {R"({"from":"a","to":7})", "Skipping connection with missing endpoints"},
        {R"({"from":"x","to":"b"})", "Skipping connection x -> b (source task not found)"},
        {R"({"from":"a","to":"y"})", "Skipping connection a -> y (target task not found)"},
    };
    for (const auto& [text, message] : cases) {
        ::testing::internal::CaptureStderr();
        const auto connection = FlowConnectorEntry::fromJson(Json::parse(text), tasks);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(connection.has_value()) << text;
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
    }
}

TEST_F(FlowConnectorEntryTest, ListKeepsTheReadableEntriesInOrder) {
    ::testing::internal::CaptureStderr();
    // The middle entry names "q" as its source and is dropped, so three entries give two
    // connections. They keep the order of the JSON array, not that of the tasks: the one starting
    // at "b" stays first.
    const auto connections = FlowConnectorEntry::listFromJson(
        Json::parse(R"([{"from":"b","to":"a"},{"from":"q","to":"a"},{"sourceTaskId":"a","targetTaskId":"b"}])"),
        tasks);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].sourceTaskId, "b");
    EXPECT_EQ(connections[1].sourceTaskId, "a");
    // A null in place of the list means no connections and is not an error.
    EXPECT_TRUE(FlowConnectorEntry::listFromJson(Json(nullptr), tasks).empty());
}

}  // namespace
}  // namespace fernhollow
