/*
 * Checks how a stored task turns into a JSON configuration map, and which settings status and
 * field propagation status it reports. Table rows build a task from a type name and an input data
 * string, and some then change one more field before the status is read. The maps are compared as
 * dumped text of an ordered JSON type, so the order of keys counts as much as their values. The
 * generator model is tested beside the task because the two write different maps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Tasks built here share one id and name, so they differ only in type and input data until a test
// changes another field.
AnalyticsTask taskOf(const std::string& type, const std::string& inputData = "") {
    AnalyticsTask task("t1", type, "", 0, "Task1", Point{});
    task.inputData = inputData;
    return task;
}

TEST(TaskConfigurationMap, CanvasTaskKeys) {
    struct Case {
        std::string type;
        std::string inputData;
        std::string expected;  // compact JSON of the whole map
    };
    const std::string base = R"("filter":"","exportFilename":"","outputTableName":"")";
    // Dumping the input through Json gives it the same escaping as the real map. Empty keys add no
    // comma, so a row such as Summarize "A|B" expects the four shared keys and nothing else.
    auto map = [&](const std::string& inputData, const std::string& keys) {
        return R"({"inputData":)" + Json(inputData).dump() + "," + base + (keys.empty() ? "" : "," + keys) + "}";
    };
    // Splitting differs by type: Extract Data drops the blank entry in "A, ,B" but keeps the space
    // in " B", while Total trims its names. Summarize adds its lists only once the third part
    // exists, even if it is empty. A Benford digit count of 5 comes out as 1. A formula may
    // contain "||", so "n|a || b|DFTYPE|date" must keep "a || b" whole.
    const std::vector<Case> cases = {
        {"Extract Data", "A, ,B", map("A, ,B", R"("selectedFields":["A","B"],"selectSpecificFields":true)")},
        {"Extract Data", "A, B", map("A, B", R"("selectedFields":["A"," B"],"selectSpecificFields":true)")},
        {"Total", " A , B ,,", map(" A , B ,,", R"("totalFields":["A","B"])")},
        {"Summarize", "A|B", map("A|B", "")},
        {"Summarize", "A,B|C|", map("A,B|C|", R"("summarizeOnFields":["A","B"],"subtotalFields":["C"],"otherFields":[])")},
        {"Duplicates", "A,B|C|DR|x",
         map("A,B|C|DR|x", R"("duplicateDetectionFields":["A","B"],"additionalFields":["C"],"duplicatesOnFields":["A","B"],"otherFields":["C"])")},
        {"Unique", "K|duplicates", map("K|duplicates", R"("keyFields":["K"],"uniqueMode":"duplicates")")},
        {"Crosstab", "R|C|V:avg", map("R|C|V:avg", R"("rowFields":["R"],"columnFields":["C"],"subtotalFields":["V"])")},
        {"Cross Tab", "R||V", map("R||V", R"("rowFields":["R"],"columnFields":[],"subtotalFields":["V"])")},
        {"Text to Columns", "A|_|pipe|4||",
         map("A|_|pipe|4||", R"("sourceField":"A","suffix":"_","numColumns":4,"numColumnsRaw":"4","delimiterPreset":"pipe")")},
        {"Statistics", " Amount ", map(" Amount ", R"("statisticsField":"Amount")")},
        {"Benford Analysis", "Amount|5", map("Amount|5", R"("benfordField":"Amount","benfordLeadingDigitCount":1)")},
        {"Define Field", "n|a || b|DFTYPE|date",
         map("n|a || b|DFTYPE|date", R"("fieldName":"n","formula":"a || b","confirmedAclType":"Date")")},
        {"Define Field", "broken", map("broken", R"("fieldName":"","formula":"")")},
        {"Join Table", "K|K|INNER|T1|T2|A, B|", map("K|K|INNER|T1|T2|A, B|", R"("primarySelectedFields":["A","B"],"secondarySelectedFields1":[])")},
        {"Join Table", "", map("", "")},
        {"Sort Data", "A ASC", map("A ASC", "")},
    };
    for (const auto& c : cases) EXPECT_EQ(taskOf(c.type, c.inputData).getTaskConfiguration().dump(), c.expected) << c.type;
}

TEST(TaskConfigurationMap, GeneratorTaskKeys) {
    AnalyticsTaskModel model("t1", "Task1", TaskType::extractData, {}, "", Point{}, "");
    // An unset filter and export name are null here, where the stored task writes empty strings.
    EXPECT_EQ(model.getTaskConfiguration().dump(),
              R"({"inputData":"","filter":null,"exportFilename":null,"outputTableName":"","selectedFields":[],"selectSpecificFields":false})");
    model.type = TaskType::statistics;
    model.inputData = "  ";
    // Blank input must still give the key, holding an empty string.
    EXPECT_EQ(model.getTaskConfiguration()["statisticsField"], "");
    model.type = TaskType::unique;
    model.inputData = "K|all";
    // Four is the number of shared keys in the dump above, so the model leaves out the keyFields
    // and uniqueMode that the stored task writes.
    EXPECT_EQ(model.getTaskConfiguration().size(), 4u);
}

TEST(TaskStatusRules, SettingsStatus) {
    struct Case {
        std::string label;
        AnalyticsTask task;
        std::string expected;
    };
    // The task is taken by value, so the change touches a copy that is then returned into the row.
    auto with = [](AnalyticsTask t, auto change) {
        change(t);
        return t;
    };
    // An empty join is Incorrect, yet text that cannot be read as a join is Correct. Unique "|all"
    // names a mode but no key field, which is not enough.
    const std::vector<Case> cases = {
        {"new join", taskOf("Join Table"), "Incorrect"},
        {"fuzzy without equality", taskOf("Join Table", R"(||INNER|||||JC1|{"mode":"advanced","conditions":[{"left":"a","op":"Fuzzy","right":"b"}]})"),
         "Incorrect"},
        {"unparsable join", taskOf("Join Table", "x"), "Correct"},
        {"excel blank json", with(taskOf("Import Data", "EXCEL"), [](AnalyticsTask& t) { t.excelImportJson = "  "; }), "Incorrect"},
        {"csv import", taskOf("Import Data", "/data/a.csv"), "Correct"},
        // The current name gets the cross-tab rule: a filter alone does not configure it.
        {"crosstab filter only", with(taskOf("Crosstab"), [](AnalyticsTask& t) { t.filter = "A > 1"; }), "Incorrect"},
        {"cross tab filter only", with(taskOf("Cross Tab"), [](AnalyticsTask& t) { t.filter = "A > 1"; }), "Incorrect"},
        {"crosstab configured", taskOf("Crosstab", "R|C|V"), "Correct"},
        {"unknown name with filter", with(taskOf("Something"), [](AnalyticsTask& t) { t.filter = "x"; }), "Correct"},
        {"visualization blank name", taskOf("Visualization", R"({"visualizationName":"  "})"), "Incorrect"},
        {"visualization other case", taskOf("Visualization", R"({"VisualizationName": "Sales"})"), "Correct"},
        {"python", taskOf("Python", "plugin_x"), "Correct"},
        {"unique without keys", taskOf("Unique", "|all"), "Incorrect"},
        {"export to png blank", taskOf("Export to PNG", "  "), "Incorrect"},
        {"export to excel", with(taskOf("Export to Excel"), [](AnalyticsTask& t) { t.exportFilename = "a.xlsx"; }), "Correct"},
        {"cleanse", taskOf("Cleanse Fields"), "Correct"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.task.determineSettingsStatus(), c.expected) << c.label;
}

TEST(TaskStatusRules, FieldPropagationStatus) {
    auto withInputs = [](AnalyticsTask t) {
        t.addInputFieldList({AclField("A", "Character", 1, 5)});
        return t;
    };
    EXPECT_EQ(taskOf("Join Table").determineFieldPropagationStatus(), "Complete");
    EXPECT_EQ(taskOf("Set Variable").determineFieldPropagationStatus(), "Complete");
    auto png = taskOf("Export to PNG");
    // One incoming connection is enough here; no field list is added.
    png.inputConnections = {"v1"};
    EXPECT_EQ(png.determineFieldPropagationStatus(), "Complete");
    EXPECT_EQ(withInputs(taskOf("Crosstab")).determineFieldPropagationStatus(), "Complete");
    EXPECT_EQ(taskOf("Crosstab").determineFieldPropagationStatus(), "Needs attention");
    // An unknown type name stays at Needs attention even with input fields.
    EXPECT_EQ(withInputs(taskOf("Something")).determineFieldPropagationStatus(), "Needs attention");
    auto pending = taskOf("Find and Replace");
    // The pending entry is empty: its key is present, but it carries no fields.
    pending.pendingIncomingFields["x"] = {};
    EXPECT_EQ(pending.determineFieldPropagationStatus(), "Needs attention");
}

}  // namespace
}  // namespace fernhollow
