/*
 * Checks which output columns the field rules predict for each kind of task. mapFor turns a task's
 * stored text into a configuration map, run hands that map and the input fields to the rule for
 * the kind, and names reduces the result to an ordered list of column names. Table-driven cases
 * compare those lists, and separate tests look at type, length and decimals. A result may be
 * absent, present but empty, or filled, so a test that cares about the first two has to look at
 * the optional itself.
 */
#include "core/models/field_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;
using Json = nlohmann::ordered_json;
using K = FieldRuleTaskType;

// The defaults describe a Character column of length 10 without decimals, so a case can give just
// a name when size and type play no part in its expectation.
AclField field(const std::string& name, const std::string& type = "Character", int length = 10,
               std::optional<int> decimals = std::nullopt) {
    return AclField(name, type, 1, length, decimals);
}

// An absent result and an empty one both come back as an empty list here, so an expected {}
// accepts either.
Names names(const OutputFieldsResult& result) {
    Names out;
    if (result) {
        for (const auto& f : *result) out.push_back(f.name);
    }
    return out;
}

// The map a canvas task of that kind builds for the text, as the callers pass it.
Json mapFor(const std::string& type, const std::string& inputData) {
    // Only the type name and the text vary, so a failing case points at how that text is read into
    // the map or at the rule that uses the map.
    AnalyticsTask task("t1", type, "", 0, "Task1", Point{});
    task.inputData = inputData;
    return task.getTaskConfiguration();
}

OutputFieldsResult run(K kind, const InputFieldLists& inputs, const Json& configuration) {
    return TaskFieldRules::getRulesForTaskType(kind)->calculateOutputFields(inputs, configuration);
}

TEST(FieldRules, PassThroughAndNoResultKinds) {
    const InputFieldLists empty = {{}};
    for (K kind : {K::sortData, K::count, K::total, K::statistics, K::sample, K::python, K::comments}) {
        // With no input fields these kinds return no result at all, not an empty list; one field A
        // comes through by name.
        EXPECT_FALSE(run(kind, empty, Json::object())) << static_cast<int>(kind);
        EXPECT_EQ(names(run(kind, {{field("A")}}, Json::object())), (Names{"A"}));
    }
    // Setting a variable is the opposite case: the result is present and holds no columns, hence
    // the assert before it is dereferenced.
    const auto none = run(K::setVariable, empty, Json::object());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // The input has a field here, so the missing result comes from the kind and not from an empty
    // input.
    for (K kind : {K::openTable, K::doScript, K::exportToExcel, K::exportToDelimited, K::exportToPng, K::visualization}) {
        EXPECT_FALSE(run(kind, {{field("A")}}, Json::object()));
    }
    EXPECT_EQ(TaskFieldRules::getRulesForTaskType(K::findAndReplace)->description(),
              "Find and Replace: F fields (+ appended R fields when Append mode)");
    // Find and Replace rejects a second input without fields, while a variable task accepts having
    // no inputs.
    EXPECT_FALSE(TaskFieldRules::getRulesForTaskType(K::findAndReplace)->validateInputFields({{field("A")}, {}}));
    EXPECT_TRUE(TaskFieldRules::getRulesForTaskType(K::setVariable)->validateInputFields({}));
    EXPECT_EQ(fieldRuleTaskTypeFromDisplayName("Crosstab"), K::crossTab);
    EXPECT_EQ(fieldRuleTaskTypeFromDisplayName("Cross Tab"), K::crossTab);
    EXPECT_EQ(fieldRuleTaskTypeFromDisplayName("Import Data"), K::openTable);
}

// kind selects the rule and type selects how the text is read, so the two must name the same task
// for a case to mean anything.
struct PredictionCase {
    std::string label;
    K kind;
    std::string type;
    std::string inputData;
    InputFieldLists inputs;
    Names expected;
};

// Order matters as much as content. Extracting "Amount,Region" still gives Region before Amount,
// the input's order. Defining amount over AMOUNT drops the old column and puts the new one last,
// while defining Amount over Amount keeps its place between Id and Price.
TEST(FieldRules, PredictionsFromTheConfigurationMap) {
    const std::vector<AclField> sales = {field("Region"), field("InvDate", "Datetime"), field("Amount", "Numeric", 12, 2)};
    // New names avoid those already taken, ignoring case: an input column count turns the added
    // COUNT into COUNT1. Text to columns joins the field, the separator and a number, so a count
    // of 2 gives Region_1 and Region_2. Flatten keeps the listed name Missing although the input
    // lacks it.
    const std::vector<PredictionCase> cases = {
        {"append", K::append, "Append", "", {{field("A"), field("B")}, {field("B"), field("C")}}, {"A", "B", "C"}},
        {"append source", K::append, "Append", "x|SOURCETABLE", {{field("A")}, {field("Source_Table")}},
         {"A", "Source_Table"}},
        {"extract", K::extractData, "Extract Data", "Amount,Region", {sales}, {"Region", "Amount"}},
        {"summarize year", K::summarize, "Summarize", "Region,InvDate:year||", {sales}, {"Region", "InvDate_Year", "COUNT"}},
        {"summarize count taken", K::summarize, "Summarize", "count|Amount|", {{field("count"), field("Amount")}},
         {"count", "Amount", "COUNT1"}},
        {"sequence", K::sequence, "Sequence", "", {{field("gap_id")}}, {"gap_id", "gap_side"}},
        {"crosstab", K::crossTab, "Crosstab", "Region|InvDate|Amount:sum", {sales}, {"Region", "InvDate", "Amount"}},
        {"running totals", K::runningTotals, "Running Totals", "fields:Amount, ;mode:x", {sales},
         {"Region", "InvDate", "Amount", "RunningTotal_Amount"}},
        {"define replaces", K::defineField, "Define Field", "amount|Price * 2", {{field("AMOUNT"), field("Price")}},
         {"Price", "amount"}},
        {"define redefines in place", K::defineField, "Define Field", "Amount|Amount * 2",
         {{field("Id"), field("Amount"), field("Price")}}, {"Id", "Amount", "Price"}},
        {"define with ||", K::defineField, "Define Field", "Full|First || ' ' || Last", {{field("First"), field("Last")}},
         {"First", "Last", "Full"}},
        {"flatten", K::flattenFile, "Flatten File", "Items|Id,Missing", {{field("Id"), field("Items")}},
         {"Id", "Missing", "Items", "Items_Flattened"}},
        {"unique", K::unique, "Unique", "Region|unique", {{field("Region"), field("Region")}}, {"Region", "UniqueStatus"}},
        {"unique without keys", K::unique, "Unique", "|all", {sales}, {}},
        {"text to columns", K::textToColumns, "Text to Columns", "Region|_|comma|2||", {sales},
         {"Region", "InvDate", "Amount", "Region_1", "Region_2"}},
        {"unpivot", K::unpivot, "Unpivot", "Region|Amount|Field|Value|1|1", {sales}, {"Region", "Field", "Value"}},
        {"unpivot blank value", K::unpivot, "Unpivot", "Region|Amount|Field||1|1", {sales}, {}},
        {"benford", K::benfordAnalysis, "Benford Analysis", "Amount|1", {sales},
         {"digit", "actual_count", "expected_count", "actual_percent", "expected_percent", "difference_percent",
          "difference_count", "z_score", "chi_square_component", "risk_flag"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(run(c.kind, c.inputs, mapFor(c.type, c.inputData))), c.expected) << c.label;
    }
}

TEST(FieldRules, DefineFieldTypeAndRunningTotalsCopy) {
    // The DFTYPE tail names the type of the new column. Its length is 15, not the 12 of the Price
    // field in the expression.
    const auto defined = run(K::defineField, {{field("Price", "Numeric", 12, 2)}},
                             mapFor("Define Field", "Total|Price * 2|DFTYPE|numeric"));
    ASSERT_TRUE(defined);
    EXPECT_EQ(defined->back().type, "Numeric");
    EXPECT_EQ(defined->back().length, 15);
    EXPECT_EQ(defined->back().decimals, std::optional<int>(2));
    // The added total takes its length 12 and its 3 decimals from the summed field.
    const auto totals = run(K::runningTotals, {{field("Amount", "Numeric", 12, 3)}}, mapFor("Running Totals", "fields:Amount"));
    EXPECT_EQ(totals->back().length, 12);
    EXPECT_EQ(totals->back().decimals, std::optional<int>(3));
}

// Repeated names take the smallest free suffix (the join of many repeats is in the field
// propagation tests, where the Join Table rule lives).
TEST(FieldRules, RepeatedNamesTakeTheNextFreeSuffix) {
    // Matching ignores case but keeps the spelling: A meets a and becomes A_1, so the later a_1 is
    // taken and becomes a_1_1. The second a finds a_1 used and gets a_2, which pushes the original
    // a_2 to a_2_1.
    std::vector<AclField> mixed = {field("a"), field("A"), field("a_1"), field("a"), field("b"), field("a_2")};
    makeDuckDbColumnNamesDistinct(mixed);
    EXPECT_EQ(names(mixed), (Names{"a", "A_1", "a_1_1", "a_2", "b", "a_2_1"}));
}

TEST(FieldRules, FindReplaceAndCleanseFields) {
    const std::string append =
        R"({"findTaskId":"F","replaceTaskId":"R","findWithinField":"Name","findValueField":"Key","replaceMode":"append",)"
        R"("appendFields":["Name","Name_R","Missing"]})";
    // Appended names get _R until they are free: Name is taken and becomes Name_R, so the real
    // Name_R becomes Name_R_R. Missing is in neither input but still yields a column, with length
    // 0 and 0 decimals.
    const auto out = run(K::findAndReplace, {{field("Name"), field("Amount")}, {field("Name"), field("Name_R")}},
                         mapFor("Find and Replace", append));
    EXPECT_EQ(names(out), (Names{"Name", "Amount", "Name_R", "Name_R_R", "Missing"}));
    EXPECT_EQ(out->back().length, 0);
    EXPECT_EQ(out->back().decimals, std::optional<int>(0));
    EXPECT_EQ(names(run(K::findAndReplace, {{field("Name")}}, mapFor("Find and Replace", "{}"))), Names{});

    // An entry renames its column in place, and B, which has no entry, passes through.
    const auto cleansed = run(K::cleanseFields, {{field("A"), field("B")}},
                              mapFor("Cleanse Fields", R"({"fields":[{"sourceFieldName":"A","outputFieldName":"A2"}]})"));
    EXPECT_EQ(names(cleansed), (Names{"A2", "B"}));
}

}  // namespace
}  // namespace fernhollow
