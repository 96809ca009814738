/*
 * Checks how FieldDefinition reads, validates and writes the text of a calculated field, and how
 * it renders ACL code and JSON. A text holds a name and a body that is plain, conditional (flag 1)
 * or static (STATIC), with an optional DFENC mark for escaped bodies and a DFTYPE tail for the
 * confirmed type. fromString returns nullopt for texts it cannot use, while the constructor throws
 * FieldDefinitionError, so the tests handle the two kinds of failure differently. Each test builds
 * its own values and depends on no other.
 */
#include "core/models/define_field_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernhollow {
namespace {

TEST(DefineFieldConfig, ReadsThePartExamples) {
    // The type is matched without regard to case and stored in its standard spelling, so "numeric"
    // is written back as "Numeric".
    const auto plain = FieldDefinition::fromString(std::string("amount|Price * 2|DFTYPE|numeric"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->fieldName(), "amount");
    EXPECT_EQ(plain->formula(), "Price * 2");
    EXPECT_FALSE(plain->isConditional());
    EXPECT_EQ(plain->confirmedAclType(), std::optional<std::string>("Numeric"));
    EXPECT_EQ(plain->toString(), "amount|Price * 2|DFTYPE|Numeric");

    // A name without a formula part is no definition, and neither is an empty or absent text.
    EXPECT_FALSE(FieldDefinition::fromString(std::string("onlyname")));
    EXPECT_FALSE(FieldDefinition::fromString(std::string("")));
    EXPECT_FALSE(FieldDefinition::fromString(std::nullopt));

    // The flag alone makes the definition conditional. A condition without a value, such as
    // "cond", forms no pair and is left out.
    for (const char* text : {"name|formula|1", "name|formula|1|cond"}) {
        const auto d = FieldDefinition::fromString(std::string(text));
        ASSERT_TRUE(d) << text;
        EXPECT_TRUE(d->isConditional());
        EXPECT_TRUE(d->conditions().empty());
    }

    // In a static text the formula part is empty, the source follows STATIC, and a last part of 0
    // turns treatBlankAsNull off.
    const auto fixed = FieldDefinition::fromString(std::string("name||STATIC|Vendor|0"));
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->isStatic());
    EXPECT_EQ(fixed->formula(), "");
    EXPECT_EQ(fixed->staticSourceField(), std::optional<std::string>("Vendor"));
    EXPECT_FALSE(fixed->treatBlankAsNull());
    EXPECT_FALSE(FieldDefinition::fromString(std::string("name||STATIC|")));

    // The flag must be exactly "1". With blanks around it the text is not conditional, even though
    // two more parts follow that could pass for a condition and its value.
    const auto notFlag = FieldDefinition::fromString(std::string("name|formula| 1 |a|b"));
    ASSERT_TRUE(notFlag);
    EXPECT_FALSE(notFlag->isConditional());
}

TEST(DefineFieldConfig, TypeTailOperations) {
    // Every existing tail is removed before the new one is added, so Character and Numeric both go
    // and a single Date remains. An empty or absent type only removes, which leaves "n|f".
    EXPECT_EQ(FieldDefinition::withConfirmedAclType("n|f|DFTYPE|Character|DFTYPE|Numeric", std::string("date")),
              "n|f|DFTYPE|Date");
    EXPECT_EQ(FieldDefinition::withConfirmedAclType("n|f|DFTYPE|Numeric", std::string("")), "n|f");
    EXPECT_EQ(FieldDefinition::withConfirmedAclType("n|f", std::nullopt), "n|f");
    // With several tails the one nearest the body wins.
    EXPECT_EQ(FieldDefinition::confirmedAclTypeFromConfig(std::string("n|f|DFTYPE|date|DFTYPE|numeric")),
              std::optional<std::string>("Date"));
    // A marker with nothing after it gives no type, not an empty one.
    EXPECT_EQ(FieldDefinition::confirmedAclTypeFromConfig(std::string("n|f|DFTYPE|")), std::nullopt);
}

TEST(DefineFieldConfig, ConstructionChecks) {
    struct Case {
        std::string name;
        std::string formula;
        bool conditional;
        bool isStatic;
        std::optional<std::string> source;
        std::string message;
    };
    // Each case breaks one rule. The third has a usable formula and source, so only the clash of
    // the two flags can fail, and the fourth shows that a source of blanks counts as empty.
    const std::vector<Case> cases = {
        {"", "x", false, false, std::nullopt, "Field name cannot be empty"},
        {"n", "", false, false, std::nullopt, "Field formula cannot be empty"},
        {"n", "x", true, true, std::string("s"), "Field cannot be both conditional and static"},
        {"n", "", false, true, std::string("  "), "Static field source cannot be empty"},
    };
    for (const auto& c : cases) {
        try {
            FieldDefinition(c.name, c.formula, c.conditional, c.isStatic, c.source);
            // Reached only if the constructor accepts the bad values; the message tells which case
            // it was.
            ADD_FAILURE() << c.message;
        } catch (const FieldDefinitionError& e) {
            // The exception is caught by hand so that its text can be compared as well as its
            // type.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Definitions whose texts must come back exactly: "|" (SQL's ||), quotes, "%", unicode.
TEST(DefineFieldConfig, EveryDefinitionRoundTrips) {
    // '%7C' in a formula without bars is plain text and must not come back as a bar, and 'DFENC'
    // as a condition's value must not be taken for the encoding mark. The name with \x9F is split
    // into two literals because a hex escape runs on through following hex digits and would
    // swallow the "e".
    const std::vector<FieldDefinition> definitions = {
        FieldDefinition("amount", "Price * 2"),
        FieldDefinition("Full Name", "First || ' ' || Last"),
        FieldDefinition("sep", "a || ' | ' || b", false, false, std::nullopt, true, {}, std::string("Character")),
        FieldDefinition("pct", "Name LIKE 'A%' OR Name = '%7C'"),
        FieldDefinition("Gr\xC3\xB6\xC3\x9F" "e \"x\"", "'\xE2\x82\xAC' || Code"),
        FieldDefinition("band", "'other'", true, false, std::nullopt, true,
                        {{"Region = 'N' || 'E'", "'north' || '-east'"}, {"Amount > 10", "'big'"}}),
        FieldDefinition("band", "'x'", true, false, std::nullopt, true, {{"a > 1", "'DFENC'"}}),
        FieldDefinition("last", "", false, true, std::string("Vendor|Code"), false),
        FieldDefinition("c", "x", true),
    };
    for (const auto& d : definitions) {
        const std::string text = d.toString();
        const auto back = FieldDefinition::fromString(text);
        // An assertion, not an expectation, because the lines below dereference the result.
        ASSERT_TRUE(back) << text;
        // The properties are compared one by one so that a failure names the one that was lost.
        EXPECT_EQ(back->fieldName(), d.fieldName()) << text;
        EXPECT_EQ(back->formula(), d.formula()) << text;
        EXPECT_EQ(back->isConditional(), d.isConditional()) << text;
        EXPECT_EQ(back->isStatic(), d.isStatic()) << text;
        EXPECT_EQ(back->staticSourceField(), d.staticSourceField()) << text;
        EXPECT_EQ(back->treatBlankAsNull(), d.treatBlankAsNull()) << text;
        EXPECT_EQ(back->conditions(), d.conditions()) << text;
        EXPECT_EQ(back->confirmedAclType(), d.confirmedAclType()) << text;
        EXPECT_EQ(back->toString(), text);
    }
}

TEST(DefineFieldConfig, TextsWithoutBarsKeepTheirOldForm) {
    // Only a bar inside a piece brings in the encoded form: "a || b" becomes "a %7C%7C b", with
    // DFENC closing the body ahead of any type tail. A conditional without conditions still ends
    // in "1|", and the static source " V " is trimmed to V.
    const std::vector<std::pair<FieldDefinition, std::string>> cases = {
        {FieldDefinition("n", "f"), "n|f"},
        {FieldDefinition("n", "f", true), "n|f|1|"},
        {FieldDefinition("n", "f", true, false, std::nullopt, true, {{"c1", "v1"}, {"c2", "v2"}}), "n|f|1|c1|v1|c2|v2"},
        {FieldDefinition("n", "", false, true, std::string(" V "), true), "n||STATIC|V|1"},
        {FieldDefinition("n", "a || b"), "n|a %7C%7C b|DFENC"},
        {FieldDefinition("n", "a || b", false, false, std::nullopt, true, {}, std::string("numeric")),
         "n|a %7C%7C b|DFENC|DFTYPE|Numeric"},
    };
    for (const auto& [definition, text] : cases) EXPECT_EQ(definition.toString(), text);
}

TEST(DefineFieldConfig, OlderPlainTextsWithBarsKeepTheWholeFormula) {
    // Written before the encoded form existed: the formula runs to the end of a plain body.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Full|First || ' ' || Last", "First || ' ' || Last"},
        {"Full|First || Last|DFTYPE|Character", "First || Last"},
        {"Flags|a | b", "a | b"},
        {"n|formula|", "formula"},
    };
    for (const auto& [text, formula] : cases) {
        const auto d = FieldDefinition::fromString(text);
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(d->formula(), formula) << text;
        EXPECT_FALSE(d->isConditional());
    }
}

TEST(DefineFieldConfig, AclCodeAndJson) {
    EXPECT_EQ(FieldDefinition("n", "A + 1").toAclCode(), "DEFINE FIELD n COMPUTED A + 1");
    // The source is trimmed before it is placed in both the test and the value line.
    EXPECT_EQ(FieldDefinition("n", "", false, true, std::string(" Vendor ")).toAclCode(),
              "DEFINE FIELD n COMPUTED\nSTATIC IF Vendor <> \"\"\nVendor");
    // Conditions come first, each as a value with its IF; the formula follows without IF as the
    // value for the remaining rows.
    EXPECT_EQ(FieldDefinition("n", "'s'", true, false, std::nullopt, true, {{"A > 1", "'b'"}}).toAclCode(),
              "DEFINE FIELD n COMPUTED\n\n 'b' IF A > 1\n 's'\n");
    // The dumped string is compared, so key order counts too. An empty formula becomes null,
    // treatBlankAsNull is true when not given, and confirmedAclType appears only when a type is
    // set.
    EXPECT_EQ(FieldDefinition("n", "", false, true, std::string("V")).toJson().dump(),
              R"({"type":"calculate_field","fieldName":"n","formula":null,"isConditional":false,"isStatic":true,)"
              R"("conditions":[],"staticOptions":{"sourceField":"V","treatBlankAsNull":true}})");
    EXPECT_EQ(FieldDefinition("n", "f", false, false, std::nullopt, true, {}, std::string("Date")).toJson()["confirmedAclType"],
              "Date");
}

}  // namespace
}  // namespace fernhollow
