/*
 * Checks that five kinds of configuration text keep their meaning when read, written and read
 * again. Most tests pass texts with a read and a write lambda to expectRoundTrip, which compares
 * the parsed values and then the written texts; the rest make the same trip by hand and look at
 * single fields. The inputs are edge cases: separators inside names, empty parts and data spelled
 * like a marker word. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/crosstab_config.h"
#include "core/models/define_field_config.h"
#include "core/models/duplicates_config.h"
#include "core/models/sort_order_config.h"
#include "core/models/text_to_columns_config.h"

namespace fernhollow {
namespace {

// Texts that once lost or changed their configuration between reader and writer: a text read
// and written again (t1) must read as the text itself did, and write back to t1.
template <typename Config, typename Read, typename Write>
void expectRoundTrip(const std::string& text, Read read, Write write) {
    // The written text is not compared with the input, because a writer may settle on a fuller
    // spelling: a sort text "AMOUNT" comes back as "AMOUNT ASC". Only the parsed values have to
    // agree.
    const Config first = read(text);
    const std::string written = write(first);
    const Config second = read(written);
    EXPECT_TRUE(first == second) << text << " was written as " << written;
    EXPECT_EQ(write(second), written) << text;
}

TEST(ConfigRoundTrip, CrosstabKeepsCommaFieldsAndTheSortFlag) {
    const auto read = [](const std::string& t) { return CrosstabConfig::parse(t); };
    const auto write = [](const CrosstabConfig& c) { return c.encodeWithMethods(); };
    for (const char* text : {"R|C|a,b:sum;", "R|C|Amount:sum|0", "R|C|a,b:sum;|false", "R|C|x:concat:%2C|0"}) {
        expectRoundTrip<CrosstabConfig>(text, read, write);
    }
    // The closing ";" makes the comma part of the name. In "Amount:sum,Qty:count", which has no
    // ";", the comma separates two specs instead.
    const auto commaField = CrosstabConfig::parse("R|C|a,b:sum;");
    ASSERT_EQ(commaField.valueSpecs.size(), 1u);
    EXPECT_EQ(commaField.valueSpecs[0].field, "a,b");
    // encode() drops the methods but still has to carry the sort flag; a lost "0" would read back
    // as sorting on, the default.
    EXPECT_FALSE(CrosstabConfig::parse(CrosstabConfig::parse("R|C|Amount|0").encode()).sortByRowFields);
    // Sorting on keeps the three-part form the texts always had.
    EXPECT_EQ(CrosstabConfig::parse("R|C|Amount:sum").encodeWithMethods(), "R|C|Amount:sum");
}

TEST(ConfigRoundTrip, DefineFieldPiecesThatReadAsTheTypeMarker) {
    const auto read = [](const std::string& t) { return FieldDefinition::fromString(t); };
    // A text that cannot be read gives nullopt, which is written as an empty string.
    const auto write = [](const std::optional<FieldDefinition>& d) { return d ? d->toString() : std::string(); };
    // DFTYPE opens the type tail in a text such as "n|f|DFTYPE|Numeric". Here the same word is a
    // name, a formula, a condition's value or a static source, and must not be cut off as a tail.
    const std::vector<FieldDefinition> definitions = {
        FieldDefinition("DFTYPE", "x"),
        FieldDefinition("dftype", "DFTYPE"),
        FieldDefinition("n", "a || b", true, false, std::nullopt, true, {{"c", "DFTYPE"}}),
        FieldDefinition("n", "DFTYPE", false, false, std::nullopt, true, {}, std::string("Numeric")),
        FieldDefinition("n", "", false, true, std::string("DFTYPE"), true),
    };
    for (const auto& definition : definitions) {
        const std::string text = definition.toString();
        EXPECT_FALSE(text.empty());
        // This proves that the read succeeds. Two failed reads equal each other, so the round trip
        // below would not show the loss.
        EXPECT_EQ(FieldDefinition::fromString(text), definition) << text;
        expectRoundTrip<std::optional<FieldDefinition>>(text, read, write);
    }
    expectRoundTrip<std::optional<FieldDefinition>>("n|a %7C b|1|c|DFTYPE|DFENC", read, write);
}

TEST(ConfigRoundTrip, DuplicatesRuleFieldsWithABarAndAFieldListNamedDr) {
    // The bar in "Vendor|Code" sits inside the JSON, so the rule section has to be taken whole and
    // not split at its bars.
    const std::string withBar =
        R"(A|Memo,Date|DR|{"rules":[{"field":"Vendor|Code","compareType":"exact"}],"includeFieldMatchScores":false})";
    const auto config = DuplicatesConfig::parse(DuplicatesConfig::parse(withBar).serialize());
    EXPECT_EQ(config.additionalFields, (std::vector<std::string>{"Memo", "Date"}));
    ASSERT_EQ(config.rules.size(), 1u);
    EXPECT_EQ(config.rules[0].field, "Vendor|Code");
    // The first part of the text names A, but after the trip the detection fields are those of the
    // rules.
    EXPECT_EQ(config.duplicateDetectionFields, (std::vector<std::string>{"Vendor|Code"}));

    // The second part is a field list holding one field named DR, and the third is the marker DR.
    // The rules are empty, so hasRuleSection is what shows that the section was found.
    const auto additionalDr = DuplicatesConfig::parse(R"(K| DR|DR|{"rules":[],"includeFieldMatchScores":false})");
    const auto again = DuplicatesConfig::parse(additionalDr.serialize());
    EXPECT_TRUE(again.hasRuleSection);
    EXPECT_EQ(again.additionalFields, (std::vector<std::string>{"DR"}));
    EXPECT_EQ(again.serialize(), additionalDr.serialize());
}

TEST(ConfigRoundTrip, SortOrderEmptyEntriesStayEmpty) {
    const auto read = [](const std::string& t) { return parseSortOrderConfig(t); };
    const auto write = [](const std::vector<SortOrderEntry>& e) { return encodeSortOrderConfig(e); };
    // An empty piece between commas counts as an entry, so "A,,B DESC" must not shrink to two
    // entries or gain a direction for the empty one.
    for (const char* text : {"Amount DESC,", ",", "A,,B DESC", "ASC", "\t", "  "}) {
        expectRoundTrip<std::vector<SortOrderEntry>>(text, read, write);
    }
    EXPECT_EQ(encodeSortOrderConfig(parseSortOrderConfig("Amount DESC,")), "Amount DESC,");
    EXPECT_TRUE(parseSortOrderConfig(" \t ").empty());
}

TEST(ConfigRoundTrip, TextToColumnsBlankCountStaysIncomplete) {
    // The fourth part is the column count. Writing a blank count as a default number would turn an
    // unfinished configuration into a complete one.
    for (const char* text : {"A|_|comma| |Root|", "A|_|comma|   |Root|"}) {
        const auto config = TextToColumnsConfig::parse(text);
        EXPECT_FALSE(config.isComplete()) << text;
        const auto back = TextToColumnsConfig::parse(config.encode());
        EXPECT_FALSE(back.isComplete()) << config.encode();
        EXPECT_EQ(back.encode(), config.encode());
    }
    TextToColumnsConfig cleared;
    cleared.sourceField = "A";
    cleared.numColumnsRaw = "";
    EXPECT_FALSE(TextToColumnsConfig::parse(cleared.encode()).isComplete());
    EXPECT_EQ(TextToColumnsConfig::parse("A|_|comma|4||").encode(), "A|_|comma|4||");
}

}  // namespace
}  // namespace fernhollow
