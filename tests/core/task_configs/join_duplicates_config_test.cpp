/*
 * Pins the stored text forms of the join and duplicates settings. Both are fields separated by
 * bars, optionally followed by a marker, JC1 or DR, and a JSON tail. The tests parse such texts,
 * inspect the result and write it back; shorter or older forms must load into the same structures,
 * and unusable tails must fall back to the plain fields. Other tests cover what is derived from
 * the settings, such as fuzzy thresholds, score column names, key lists and classes of field type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/duplicates_config.h"
#include "core/models/join_table_config.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;

// The fuzzy settings stay unset, so a condition built with the operator Fuzzy has none until a
// test adds them.
JoinCondition cond(std::string left, std::string op, std::string right) {
    JoinCondition c;
    c.left = std::move(left);
    c.op = std::move(op);
    c.right = std::move(right);
    return c;
}

TEST(JoinTableConfigTest, WrittenTextsRoundTrip) {
    // The first text has seven parts and no tail, and must be written back without one. The last
    // has no keys and an empty condition list and still stays advanced, unlike the K|K text
    // further down, which has keys to fall back on.
    const std::vector<std::string> texts = {
        "CustID|CustomerID|LEFT|T1|T2|CustID,Name|CustomerID,Amount",
        "CustID|CustomerID|LEFT|T1|T2|CustID,Name|CustomerID,Amount|JC1|"
        R"({"mode":"advanced","conditions":[{"left":"CustID","op":"=","right":"CustomerID"}]})",
        "||INNER|T1|T2|||JC1|"
        R"({"mode":"advanced","conditions":[{"left":"First || ' | ' || Last","op":"=","right":"Name"},)"
        R"({"left":"Vendor","op":"Fuzzy","right":"Supplier","fuzzy":{"method":"levenshtein","strength":"custom",)"
        R"("threshold":0.875,"ignoreCase":true,"trimSpaces":false,"includeMatchScore":true}}]})",
        "||FULL|||||JC1|" R"({"mode":"advanced","conditions":[]})",
    };
    for (const auto& text : texts) {
        const auto config = JoinTableConfig::parse(text);
        ASSERT_TRUE(config) << text;
        // Comparing whole texts also fixes the order of the JSON members and the form of numbers
        // such as 0.875.
        EXPECT_EQ(config->serialize(), text);
    }
}

TEST(JoinTableConfigTest, BlanksInsideTheJsonTailSurvive) {
    // The bars inside the expression look like field separators, so everything after JC1 has to be
    // taken as one piece, with its blanks.
    const std::string text = "||INNER|T1|T2|||JC1|"
                             R"({"mode":"advanced","conditions":[{"left":"A || ' | ' || B","op":"=","right":"C"}]})";
    const auto config = JoinTableConfig::parse(text);
    ASSERT_TRUE(config);
    ASSERT_EQ(config->conditions.size(), 1u);
    EXPECT_EQ(config->conditions[0].left, "A || ' | ' || B");
}

TEST(JoinTableConfigTest, ReadsLegacyAndDamagedForms) {
    // Blank text and a text of two parts give no config, so callers must test the result before
    // using it.
    EXPECT_FALSE(JoinTableConfig::parse(""));
    EXPECT_FALSE(JoinTableConfig::parse("   "));
    EXPECT_FALSE(JoinTableConfig::parse("ID|LEFT"));

    // Three parts are left key, right key and join type; the type is stored in upper case.
    const auto three = JoinTableConfig::parse("ID|Key|left");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->joinType, "LEFT");
    EXPECT_EQ(three->conditions, (std::vector<JoinCondition>{cond("ID", "=", "Key")}));

    // With four parts the single key list serves both sides, so ID,Name becomes ID = ID and Name =
    // Name, and the field lists stay empty.
    const auto six = JoinTableConfig::parse("ID,Name|LEFT|T1|T2");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->secondaryKeys, "ID,Name");
    EXPECT_EQ(six->secondaryTaskId, "T2");
    EXPECT_EQ(six->primaryFields, "");
    EXPECT_EQ(six->conditions, (std::vector<JoinCondition>{cond("ID", "=", "ID"), cond("Name", "=", "Name")}));

    // A join type that is not known, here cross, is read as INNER.
    EXPECT_EQ(JoinTableConfig::parse("a|b|cross|T1|T2||")->joinType, "INNER");
    // Keys are paired by position and the longer list is cut: A meets X, and B has no partner.
    EXPECT_EQ(JoinTableConfig::parse("A,B|X|INNER|T1|T2||")->conditions, (std::vector<JoinCondition>{cond("A", "=", "X")}));

    // An advanced tail with an empty list gives way to the key columns, which brings back basic
    // mode and the one condition K = K.
    const auto fallback = JoinTableConfig::parse(R"(K|K|INNER|T1|T2|||JC1|{"mode":"advanced","conditions":[]})");
    EXPECT_EQ(fallback->mode, JoinConditionMode::basic);
    EXPECT_EQ(fallback->conditions.size(), 1u);

    // A condition whose left side is a number is not usable, so the key columns supply the
    // condition here too.
    const auto damaged = JoinTableConfig::parse(R"(K|K|INNER|T1|T2|||JC1|{"mode":"advanced","conditions":[{"left":1}]})");
    EXPECT_EQ(damaged->conditions, (std::vector<JoinCondition>{cond("K", "=", "K")}));

    // The second condition has a blank right side and is dropped. The first has no fuzzy object
    // and gets the default settings, which are then written out in full.
    const auto fuzzy = JoinTableConfig::parse(
        R"(||INNER|T1|T2|||JC1|{"mode":"advanced","conditions":[{"left":"A","op":"FUZZY","right":"B"},{"left":"A","op":"=","right":"  "}]})");
    ASSERT_EQ(fuzzy->conditions.size(), 1u);
    EXPECT_EQ(fuzzy->conditions[0].op, "Fuzzy");
    EXPECT_EQ(fuzzy->conditions[0].toJson().dump(),
              R"({"left":"A","op":"Fuzzy","right":"B","fuzzy":{"method":"jaro_winkler","strength":"recommended",)"
              R"("threshold":0.9,"ignoreCase":true,"trimSpaces":true,"includeMatchScore":false}})");
}

TEST(JoinTableConfigTest, FuzzySettingsAndDerivedValues) {
    // A named strength sets the threshold itself, so strict gives 0.95 despite the stored 0.5.
    // Only custom uses the stored number, limited to 1.0 (1.7 becomes 1.0), or 0.9 when there is
    // none.
    const std::vector<std::pair<std::string, double>> thresholds = {
        {R"({"strength":"strict","threshold":0.5})", 0.95},
        {R"({"strength":"custom","threshold":1.7})", 1.0},
        {R"({"strength":"custom"})", 0.9},
        {R"({"strength":"Broad"})", 0.85},
    };
    for (const auto& [json, threshold] : thresholds) {
        EXPECT_DOUBLE_EQ(FuzzyMatchConfig::fromJson(nlohmann::ordered_json::parse(json)).threshold, threshold) << json;
    }
    EXPECT_EQ(FuzzyMatchMethod::normalize(std::string(" OSA ")), "damerau_levenshtein");
    // The fourth method is offered only when it is the current one, so a stored osa still has an
    // entry to show.
    EXPECT_EQ(FuzzyMatchMethod::dropdownMethods(std::string("osa")),
              (Names{"jaro_winkler", "levenshtein", "hamming", "damerau_levenshtein"}));
    EXPECT_EQ(FuzzyMatchMethod::dropdownMethods(std::string("name")), (Names{"jaro_winkler", "levenshtein", "hamming"}));
    // An unknown operator falls back to equality.
    EXPECT_EQ(JoinConditionOperator::normalize(std::string("=>")), "=");

    auto scored = cond("a", "Fuzzy", "b");
    scored.fuzzy = FuzzyMatchConfig{};
    scored.fuzzy->includeMatchScore = true;
    auto unscored = cond("a", "Fuzzy", "b");
    // Only fuzzy conditions that ask for a score add a column. Of the four here the first and the
    // last do; the first column has no number and the next one gets 2.
    EXPECT_EQ(fuzzyMatchScoreFieldNames({scored, cond("x", "=", "y"), unscored, scored}), (Names{"MatchScore", "MatchScore2"}));
    // A comparison with < does not count as an equality, so this list is still reported.
    EXPECT_TRUE(joinHasFuzzyWithoutEquality({unscored, cond("a", "<", "b")}));
    EXPECT_FALSE(joinHasFuzzyWithoutEquality({unscored, cond("a", "=", "b")}));

    // Only equalities between plain field names become keys: c > d goes because of its operator,
    // and e = f + 1 because its right side is an expression. That leaves a,g and b,h, still paired
    // by position.
    const auto keys = JoinTableConfig::keysFromConditions(
        {cond("a", "=", "b"), cond("c", ">", "d"), cond("e", "=", "f + 1"), cond("g", "=", "h")});
    EXPECT_EQ(keys.first, "a,g");
    EXPECT_EQ(keys.second, "b,h");
}

TEST(DuplicatesConfigTest, ReadingAndWriting) {
    // Blank text gives an empty config here, not a missing one as in the join parser.
    for (const char* empty : {"", "   "}) {
        const auto config = DuplicatesConfig::parse(empty);
        EXPECT_FALSE(config.hasRuleSection);
        EXPECT_TRUE(config.duplicateDetectionFields.empty());
    }
    const auto legacy = DuplicatesConfig::parse("Vendor , Amount|Date");
    EXPECT_EQ(legacy.duplicateDetectionFields, (Names{"Vendor", "Amount"}));
    EXPECT_EQ(legacy.additionalFields, (Names{"Date"}));
    EXPECT_FALSE(legacy.hasRuleSection);
    // Writing always adds the DR section, so the older form gains one exact rule for each
    // detection field.
    EXPECT_EQ(legacy.serialize(),
              R"(Vendor,Amount|Date|DR|{"rules":[{"field":"Vendor","compareType":"exact"},{"field":"Amount","compareType":"exact"}],"includeFieldMatchScores":false})");

    // DR counts as the marker only in the third part and only with something after it. In second
    // place it is an ordinary field name, and at the end of the text it opens no section.
    const auto markerAtOne = DuplicatesConfig::parse(R"(A|DR|{"rules":[]})");
    EXPECT_FALSE(markerAtOne.hasRuleSection);
    EXPECT_EQ(markerAtOne.additionalFields, (Names{"DR"}));
    EXPECT_FALSE(DuplicatesConfig::parse("A|B|DR").hasRuleSection);

    // A tail that is valid JSON but not an object still counts as a rule section, just one without
    // rules.
    const auto array = DuplicatesConfig::parse("A|B|DR|[1]");
    EXPECT_TRUE(array.hasRuleSection);
    EXPECT_TRUE(array.rules.empty());

    const std::string rules =
        R"(A,B||DR|{"rules":[{"field":"C","compareType":"exact"},{"field":"D","compareType":"different"}],"includeFieldMatchScores":true})";
    // The rules win over the first part: A,B is replaced by C and D. An exact rule names its
    // column with _Score, a different rule with _Result.
    const auto ruleForm = DuplicatesConfig::parse(rules);
    EXPECT_EQ(ruleForm.duplicateDetectionFields, (Names{"C", "D"}));
    EXPECT_EQ(ruleForm.fieldScoreColumnNames(), (Names{"C_Score", "D_Result"}));
    // A rule section holding "|" inside a JSON text survives.
    const std::string withBar =
        R"(Vendor|Memo|DR|{"rules":[{"field":"Vendor | Code","compareType":"exact"}],"includeFieldMatchScores":false})";
    EXPECT_EQ(DuplicatesConfig::parse(withBar).rules.at(0).field, "Vendor | Code");

    // This section has a text where the flag should be and a rule without a compareType. It counts
    // as present but yields no rules, so the detection fields come from the first part.
    const auto badFlag = DuplicatesConfig::parse(R"(A|B|DR|{"rules":[{"field":"A"}],"includeFieldMatchScores":"yes"})");
    EXPECT_TRUE(badFlag.hasRuleSection);
    EXPECT_TRUE(badFlag.rules.empty());
    EXPECT_EQ(badFlag.duplicateDetectionFields, (Names{"A"}));
}

TEST(DuplicatesConfigTest, FieldTypeTests) {
    const std::vector<std::pair<std::string, bool>> dates = {
        {" TIMESTAMP(3) ", true}, {"timestamp_ns", true}, {"Date", true}, {"varchar(10)", false}, {"", false}};
    // Case, outer blanks and a size in parentheses do not affect the match.
    for (const auto& [type, expected] : dates) EXPECT_EQ(isDuplicateDateFieldType(type), expected) << type;
    // One numeric test for every editor: the small and the widest integers count as well as the
    // ACL print and money words; nested and text types do not.
    const std::vector<std::pair<std::string, bool>> numbers = {
        {"tinyint", true},   {" UHUGEINT ", true}, {"DECIMAL(18,2)", true},  {"ubigint", true},
        {"INT8", true},      {"Numeric", true},    {"print", true},          {"Money", true},
        {"number(10)", true}, {"varchar(10)", false}, {"INTEGER[]", false}, {"Character", false},
        {"   ", false},      {"", false}};
    for (const auto& [type, expected] : numbers) EXPECT_EQ(isDuplicateNumericFieldType(type), expected) << type;
}

}  // namespace
}  // namespace fernhollow
