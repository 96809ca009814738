/*
 * Checks how a JSON workflow is cleaned into a document that can be loaded. Tasks are normalized,
 * connections are tested against them, and the task counter is kept above the names in use. A flow
 * without usable tasks is an error; lesser problems are repaired or skipped, mostly with a
 * warning. The source of the input matters, since a saved flow file keeps details that a proposed
 * flow loses. Effects outside the project, such as files written or addresses reached, are
 * collected as review items.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/page/workflow_import_validator.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Leaves the import source at its default, which treats the input as a proposed flow. Text that is
// not JSON makes Json::parse throw before the validator is reached.
WorkflowImportValidationResult validate(const std::string& text) {
    return WorkflowImportValidator::validateAndSanitize(Json::parse(text));
}

TEST(WorkflowImportValidatorTest, MissingOrMistypedTasksStopTheImport) {
    // A null tasks value counts as absent, while an object is reported as mistyped. The document
    // still comes back with both arrays, empty, and liveDataView is not carried over.
    const auto none = validate(R"({"tasks":null,"liveDataView":{}})");
    EXPECT_THAT(none.errors, ElementsAre("Workflow has no \"tasks\" array."));
    EXPECT_EQ(none.document.dump(), R"({"tasks":[],"connections":[]})");
    EXPECT_THAT(validate(R"({"tasks":{}})").errors, ElementsAre("\"tasks\" must be a JSON array."));
    // Neither element yields a task, so the skips stay as warnings and the empty result becomes
    // the error.
    const auto empty = validate(R"({"tasks":[7, {"name":"x"}]})");
    EXPECT_THAT(empty.errors, ElementsAre("No valid tasks after validation."));
    EXPECT_THAT(empty.warnings, ElementsAre("Skipped task at index 0 (not an object).",
                                            "Skipped task at index 1 (missing id)."));
}

TEST(WorkflowImportValidatorTest, TasksAreCleanedIntoTheLoadersForm) {
    // Ids become trimmed text, so the third task repeats the first. The blank field is dropped
    // without a warning, and Qty takes start position 2 because the default counts the kept
    // fields, not the 255 characters of Amount. Length 8.7 is cut to 8. inputData keeps its
    // spaces, unlike id and name.
    const auto result = validate(R"({"workflowName":null,"createdDate":"x","tasks":[
        {"id":" 3 ","type":"Cross Tab","name":" Task007 ","position":{"x":5,"y":6},"isDisabled":true,
         "inputData":"  keep  ","outputFieldList":[{"name":"Amount"},{"name":" "},{"name":"Qty","length":8.7,"decimals":2}]},
        {"id":4,"type":"Mystery","inputData":12.5},
        {"id":"3","type":"Open Table","name":"again"}]})");
    EXPECT_TRUE(result.isValid());
    EXPECT_EQ(result.document["workflowName"], "Untitled Workflow");
    EXPECT_FALSE(result.document.contains("createdDate"));
    const Json& first = result.document["tasks"][0];
    EXPECT_EQ(first.dump(),
              R"({"id":"3","type":"Cross Tab","name":"Task007","inputData":"  keep  ","filter":"","exportFilename":"",)"
              R"("outputTableName":"","position":{"x":5.0,"y":6.0},"outputFieldList":[)"
              R"({"name":"Amount","type":"Character","startPosition":1,"length":255},)"
              R"({"name":"Qty","type":"Character","startPosition":2,"length":8,"decimals":2}]})");
    const Json& second = result.document["tasks"][1];
    EXPECT_EQ(second["id"], "4");
    EXPECT_EQ(second["name"], "4");
    EXPECT_EQ(second["inputData"], "12.5");
    EXPECT_EQ(second["position"].dump(), R"({"x":280.0,"y":100.0})");
    // ElementsAre fixes the order too: the repeated task is cleaned, and warned about its
    // position, before it is dropped as a duplicate.
    EXPECT_THAT(result.warnings,
                ElementsAre("Task \"4\": unknown type \"Mystery\" — loader may treat as Open Table.",
                            "Task \"4\": missing name — using id as name.",
                            "Task \"4\": missing position — using default layout.",
                            "Task \"3\": missing position — using default layout.",
                            "Duplicate task id \"3\" — kept first occurrence only."));
    EXPECT_EQ(result.document["taskCounter"], 8);  // from Task007
}

// A flow file is a saved flow: what the user switched off stays off, and the fields keep the
// marks that decide what an import reads. A proposed flow starts enabled and plain.
TEST(WorkflowImportValidatorTest, AFlowFileKeepsWhatASavedFlowHolds) {
    const Json document = Json::parse(R"({"tasks":[{"id":"1","type":"Import Data","name":"Task001",
        "position":{"x":0,"y":0},"isDisabled":true,"excelImportJson":"{\"sheet\":\"A\"}",
        "conversionWarning":"1 value did not convert","columnsReadPast":["currency"],"outputFieldList":[{"name":"Amount","type":"Numeric","startPosition":1,"length":12,"decimals":2,
                            "aclFieldType":"parquet_ignore","sourceWidth":1}]}]})");
    // The same document is validated twice, so the differences come from the source argument
    // alone.
    const Json file = WorkflowImportValidator::validateAndSanitize(document, ImportSource::flowFile).document["tasks"][0];
    EXPECT_EQ(file["isDisabled"], true);
    EXPECT_EQ(file["excelImportJson"], "{\"sheet\":\"A\"}");
    EXPECT_EQ(file["conversionWarning"], "1 value did not convert");
    EXPECT_EQ(file["columnsReadPast"].dump(), R"(["currency"])");
    EXPECT_EQ(file["outputFieldList"][0].dump(),
              R"({"name":"Amount","type":"Numeric","startPosition":1,"length":12,"decimals":2,"aclFieldType":"parquet_ignore",)"
              R"("sourceWidth":1})");
    const Json proposed = WorkflowImportValidator::validateAndSanitize(document).document["tasks"][0];
    EXPECT_FALSE(proposed.contains("isDisabled"));
    EXPECT_FALSE(proposed.contains("conversionWarning"));
    EXPECT_FALSE(proposed.contains("columnsReadPast"));
    EXPECT_FALSE(proposed["outputFieldList"][0].contains("aclFieldType"));
    EXPECT_FALSE(proposed["outputFieldList"][0].contains("sourceWidth"));
}

TEST(WorkflowImportValidatorTest, WarningsAreSummarizedThreeAtATime) {
    const std::vector<std::string> six{"a.", "b.", "c.", "d.", "e.", "f."};
    // Three warnings are shown and the rest counted, 6 - 3 = 3. Two fit whole, so no count follows
    // them.
    EXPECT_EQ(WorkflowImportValidator::summarizeWarnings(six), "a. b. c. (+3 more)");
    EXPECT_EQ(WorkflowImportValidator::summarizeWarnings({"a.", "b."}), "a. b.");
    EXPECT_EQ(WorkflowImportValidator::summarizeWarnings({}), "");
}

TEST(WorkflowImportValidatorTest, DefaultPositionsFillRowsOfFive) {
    // Index 7 is row 1, column 2, counted from 0. Index 1 lies at 280, 100 in the test above,
    // which fits columns 180 apart and rows 120 apart: 100 + 2 * 180 = 460 and 100 + 120 = 220.
    EXPECT_EQ(WorkflowImportValidator::defaultPosition(7), (std::pair<double, double>{460.0, 220.0}));
}

TEST(WorkflowImportValidatorTest, ConnectionsAreCheckedRepeatsAndCyclesDropped) {
    // Three spellings of the end keys are accepted and numeric ids match text ones, so the second
    // entry repeats the first. Earlier entries win: with 3 → 4 and 4 → 5 kept, 5 → 3 is the one
    // that would close the loop. Indexes in the warnings count the input array, including entries
    // already skipped.
    const auto result = validate(R"({"tasks":[{"id":"3","type":"Open Table"},{"id":"4","type":"Sort Data"},
        {"id":"5","type":"Sort Data"}],
        "connections":[{"from":3,"to":4},{"sourceTaskId":"3","targetTaskId":"4"},{"fromTaskId":"4","toTaskId":"5"},
        {"sourceTaskId":"5","targetTaskId":"3"},{"sourceTaskId":"5","targetTaskId":"5"},{"sourceTaskId":"9","targetTaskId":"3"},
        {"sourceTaskId":"3"},"x"]})");
    EXPECT_EQ(result.document["connections"].dump(),
              R"([{"sourceTaskId":"3","targetTaskId":"4"},{"sourceTaskId":"4","targetTaskId":"5"}])");
    EXPECT_THAT(result.warnings, Contains("Skipped repeated connection 3 → 4."));
    EXPECT_THAT(result.warnings, Contains("Skipped connection 5 → 3 (it would close a cycle)."));
    EXPECT_THAT(result.warnings, Contains("Skipped self-connection on task \"5\"."));
    EXPECT_THAT(result.warnings, Contains("Skipped connection 9 → 3 (unknown source task)."));
    EXPECT_THAT(result.warnings, Contains("Skipped connection at index 6 (missing source or target)."));
    EXPECT_THAT(result.warnings, Contains("Skipped connection at index 7 (not an object)."));
    // A connections value of the wrong type costs a warning, whereas a mistyped tasks value is an
    // error.
    EXPECT_THAT(validate(R"({"tasks":[{"id":"1"}],"connections":{}})").warnings,
                Contains("\"connections\" was not an array — ignored."));
}

TEST(WorkflowImportValidatorTest, JoinTablesNeedTheirTwoInputs) {
    // The fifth part is the id of the secondary task, here 2. The text is spliced into a JSON
    // string, so it must hold no quotes or backslashes.
    const std::string join = "Amount|Amount|INNER|1|2|Amount|Qty";
    const auto one = validate(R"({"tasks":[{"id":"1"},{"id":"2"},{"id":"j","type":"Join Table","inputData":")" + join +
                              R"("}],"connections":[{"from":"1","to":"j"}]})");
    EXPECT_THAT(one.warnings, Contains("Join \"j\": needs two input connections (has 1)."));
    // Two inputs are connected, so the count passes, but they come from 1 and 3 while the settings
    // name 2.
    const auto wrong = validate(R"({"tasks":[{"id":"1"},{"id":"3"},{"id":"j","type":"Join Table","inputData":")" +
                                join + R"("}],"connections":[{"from":"1","to":"j"},{"from":"3","to":"j"}]})");
    EXPECT_THAT(wrong.warnings, Contains("Join \"j\": secondary task id 2 is not connected."));
}

TEST(WorkflowImportValidatorTest, TheTaskCounterNeverHandsOutANameInUse) {
    // The number is found inside a longer name and in either letter case: task12 beats Task007, so
    // 12 + 1 = 13. With no such name the counter is 1. A number too large for a 32-bit int ends at
    // that type's maximum instead of wrapping.
    EXPECT_EQ(WorkflowImportValidator::suggestTaskCounter({"Task007", "my task12 copy", "Other"}), 13);
    EXPECT_EQ(WorkflowImportValidator::suggestTaskCounter({"Other"}), 1);
    EXPECT_EQ(WorkflowImportValidator::suggestTaskCounter({"Task99999999999999999999"}), 2147483647);
    const std::string tasks = R"("tasks":[{"id":"1","name":"Task007"}])";
    // A given counter above the names is kept, as 20 is. 3 is raised to 7 + 1 = 8, and the text
    // "9" is not read as a number, so it also gives 8.
    EXPECT_EQ(validate("{\"taskCounter\":20," + tasks + "}").document["taskCounter"], 20);
    const auto low = validate("{\"taskCounter\":3," + tasks + "}");
    EXPECT_EQ(low.document["taskCounter"], 8);
    EXPECT_THAT(low.warnings, Contains(HasSubstr("\"taskCounter\" 3 is below the task names in use")));
    const auto text = validate("{\"taskCounter\":\"9\"," + tasks + "}");
    EXPECT_EQ(text.document["taskCounter"], 8);
    EXPECT_THAT(text.warnings, Contains("\"taskCounter\" is not a positive whole number — using 8."));
}

TEST(WorkflowImportValidatorTest, WhatActsBeyondTheProjectIsListedForReview) {
    // Items follow the task order, with the project path first. File names are worked out from
    // inputData: in task 5 the first part is trimmed, loses .xlsx, takes the date and time because
    // of datetime, and gets .xlsx back. Task 6 has none there, so just .csv is added. Task 9
    // follows its inputData and not its exportFilename, and task 2, without inputData, falls to
    // export.xlsx. Task 8 holds a path-like text but is a comment, so it is not listed.
    const auto result = validate(R"({"aclProjectPath":"C:\\Audit\\Year.ACL","tasks":[
        {"id":"1","name":"Pull","type":"Import Data","restApiImportJson":"{\"url\":\"https://api.example.test/x?a=1\"}"},
        {"id":"2","name":"Out","type":"Export to Excel","exportFilename":"/home/user/out.xlsx"},
        {"id":"3","name":"Calc","type":"Define Field","inputData":"{{SECRET.Bank.Token}} || 'x'"},
        {"id":"4","name":"Plain","type":"Sort Data","inputData":"Amount ASC"},
        {"id":"5","name":"Sheet","type":"Export to Excel","inputData":" /srv/share/ledger.xlsx |Amount|datetime"},
        {"id":"6","name":"Csv","type":"Export to Delimited","inputData":"/srv/share/ledger|Amount|none|,|\""},
        {"id":"7","name":"Chart","type":"Export to PNG","inputData":"/srv/share/chart.png"},
        {"id":"8","name":"Note","type":"Comments","inputData":"/srv/share/not-a-path"},
        {"id":"9","name":"Flat","type":"Export to Delimited","exportFilename":"/srv/share/GeneratedFlatFile.flat",
         "inputData":"/srv/share/GeneratedFlatFile||none|,|\""},
        {"id":"10","name":"Stamped","type":"Export to Delimited","inputData":"out/daily||datetime|;|\""}]})");
    EXPECT_THAT(result.reviewItems,
                ElementsAre("The flow names the ACL project C:\\Audit\\Year.ACL",
                            "Task \"Pull\" reaches the web address https://api.example.test/x?a=1",
                            // The file each run writes, not the name the task keeps from elsewhere.
                            "Task \"Out\" writes the file export.xlsx",
                            "Task \"Calc\" reads the secret Bank.Token",
                            "Task \"Sheet\" writes the file /srv/share/ledger on <date> at <time>.xlsx",
                            "Task \"Csv\" writes the file /srv/share/ledger.csv",
                            "Task \"Chart\" writes the file /srv/share/chart.png",
                            "Task \"Flat\" writes the file /srv/share/GeneratedFlatFile.csv",
                            "Task \"Stamped\" writes the file out/daily on <date> at <time>.csv"));
    // A plain table name as input has no effect outside the project and asks for no review.
    EXPECT_FALSE(validate(R"({"tasks":[{"id":"1","inputData":"Sales"}]})").needsReview());
}

}  // namespace
}  // namespace fernhollow
