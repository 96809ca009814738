/*
 * Checks the reading rules and the exact written form of six configurations stored as text with
 * separators: crosstab, text to columns, unique, unpivot, sort order and the Excel export layout.
 * The first test sends finished texts through reader and writer and expects the same bytes; the
 * others feed loose, short or wrong texts to the readers and check the defaults, the limits and
 * isComplete. Readers accept such input without failing, so completeness is a separate question
 * from parsing. Most tests are tables of input and expected result, with the input as the failure
 * message where several share one check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/crosstab_config.h"
#include "core/models/export_excel_layout_config.h"
#include "core/models/sort_order_config.h"
#include "core/models/text_to_columns_config.h"
#include "core/models/unique_config.h"
#include "core/models/unpivot_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;

// Texts that a writer produces come back byte for byte through reader and writer.
TEST(DelimitedConfigs, WrittenTextsRoundTrip) {
    struct Case {
        std::string text;
        // A plain function pointer lets one table hold readers and writers of different types;
        // lambdas convert to it only as long as they capture nothing.
        std::string (*roundTrip)(const std::string&);
    };
    // These texts already have the writer's spelling, with methods, flags and directions written
    // out; looser input would come back changed. Separators are percent-encoded UTF-8 so that they
    // cannot clash with the delimiters: "%2C%20" is a comma and a blank, "%7C%20%E2%82%AC" a bar,
    // a blank and the euro sign.
    const std::vector<Case> cases = {
        {"Region|Year|Amount:sum", [](const std::string& t) { return CrosstabConfig::parse(t).encodeWithMethods(); }},
        {"Region,Invoice Date|Year|Name:concat:%2C%20;Amount:avg",
         [](const std::string& t) { return CrosstabConfig::parse(t).encodeWithMethods(); }},
        {"R|C|Note:concat:%7C%20%E2%82%AC", [](const std::string& t) { return CrosstabConfig::parse(t).encodeWithMethods(); }},
        {"Region|Year|Amount,Qty", [](const std::string& t) { return CrosstabConfig::parse(t).encode(); }},
        {"Address|_|comma|4||", [](const std::string& t) { return TextToColumnsConfig::parse(t).encode(); }},
        {"Full Name|{{vSep}}|custom|{{vParts}}|Part|%3B%20", [](const std::string& t) {
             return TextToColumnsConfig::parse(t).encode();
         }},
        {"Vendor,Invoice|duplicates", [](const std::string& t) { return UniqueConfig::parse(t).encode(); }},
        {"|all", [](const std::string& t) { return UniqueConfig::parse(t).encode(); }},
        {"Region,Year|Q1,Q2,Q3|Quarter|Sales|1|1", [](const std::string& t) { return UnpivotConfig::parse(t).encode(); }},
        {"Cost Centre|Jan \"A\",Feb|Month|Value|0|1", [](const std::string& t) { return UnpivotConfig::parse(t).encode(); }},
        {"Invoice Date DESC,Amount ASC,Vendor Name ASC",
         [](const std::string& t) { return encodeSortOrderConfig(parseSortOrderConfig(t)); }},
        {"REGION ASC,AMOUNT DESC", [](const std::string& t) { return encodeSortOrderConfig(parseSortOrderConfig(t)); }},
        {"|1|1|alternating|Region|0|1", [](const std::string& t) {
             // The layout begins at the fifth segment, so four export segments are put in front
             // for reading. toPipeSuffix returns only the layout part, which is why the expected
             // text starts with a bar.
             auto segments = config_text::split("out.xlsx|A,B|0|1" + t, '|');
             return ExportExcelLayoutConfig::fromPipeSegments(segments).toPipeSuffix();
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.roundTrip(c.text), c.text);
}

TEST(DelimitedConfigs, CrosstabReading) {
    // Without a method the value is summed, and without a fourth part the rows are sorted.
    const auto plain = CrosstabConfig::parse("Region|Year|Amount");
    ASSERT_EQ(plain.valueSpecs.size(), 1u);
    EXPECT_EQ(plain.valueSpecs[0].method, CrosstabAggMethod::sum);
    EXPECT_TRUE(plain.sortByRowFields);

    const auto two = CrosstabConfig::parse("Region|Year|Amount:sum,Qty:count");
    ASSERT_EQ(two.valueSpecs.size(), 2u);
    EXPECT_EQ(two.valueSpecs[1].field, "Qty");
    EXPECT_EQ(two.valueSpecs[1].method, CrosstabAggMethod::count);

    const auto concat = CrosstabConfig::parse("R|C|Name:concat:%2C%20");
    ASSERT_EQ(concat.valueSpecs.size(), 1u);
    EXPECT_EQ(concat.valueSpecs[0].separator, ", ");

    struct Token {
        std::string token;
        CrosstabAggMethod method;
        std::string separator;
    };
    // An unknown method such as "median" falls back to sum, and " Average " is trimmed and
    // accepted as avg. In " - " the leading blank belongs to the separator but the one at the end
    // of the token is lost. A "%" that starts no valid escape stays as it is.
    const std::vector<Token> tokens = {
        // An emptied separator is written as "Name:concat:" and reads back empty; without a
        // separator part the default "," applies.
        {"Amount:median", CrosstabAggMethod::sum, ","}, {"Name:concat:", CrosstabAggMethod::concat, ""},
        {"Name:concat", CrosstabAggMethod::concat, ","},
        {"Name:concat: - ", CrosstabAggMethod::concat, " -"}, {"Name:concat:%", CrosstabAggMethod::concat, "%"},
        {"Amount: Average ", CrosstabAggMethod::avg, ","}, {"Amount:min:%2C", CrosstabAggMethod::min, ","},
    };
    for (const auto& t : tokens) {
        const auto spec = CrosstabAggSpec::parseToken(t.token);
        EXPECT_EQ(spec.method, t.method) << t.token;
        EXPECT_EQ(spec.separator, t.separator) << t.token;
    }

    // Only "0" and "false" switch sorting off, ignoring case and outer blanks; "no" and an empty
    // part leave it on.
    const std::vector<std::pair<std::string, bool>> flags = {{"FALSE", false}, {" 0 ", false}, {"no", true}, {"", true}};
    for (const auto& [flag, expected] : flags) EXPECT_EQ(CrosstabConfig::parse("A|B|C|" + flag).sortByRowFields, expected);
    // Blank names are dropped from the row fields, and below, ":sum" is dropped because it has a
    // method but no field.
    EXPECT_EQ(CrosstabConfig::parse("A, ,B|X|V").rowFields, (Names{"A", "B"}));
    EXPECT_EQ(CrosstabConfig::parse("A|B|X:sum;:sum;Y").valueFieldNames(), (Names{"X", "Y"}));
}

TEST(DelimitedConfigs, TextToColumnsDerivedNames) {
    // With no root name, the columns are called after the source field, followed by the separator
    // and a number counted from 1.
    const auto address = TextToColumnsConfig::parse("Address|_|comma|4||");
    EXPECT_EQ(address.outputColumnNames(), (Names{"Address_1", "Address_2", "Address_3", "Address_4"}));
    EXPECT_TRUE(address.isComplete());

    struct Case {
        std::string text;
        int numColumns;
        bool complete;
        std::string firstName;
    };
    // A count of 25 is cut to 20 and "abc" falls back to 3, and both leave the configuration
    // incomplete. A placeholder such as {{vParts}} gives 20 names but counts as complete. An empty
    // separator stays empty, giving "Address1", and the custom preset needs a delimiter.
    const std::vector<Case> cases = {
        {"Address|_|comma|25||", 20, false, "Address_1"},
        {"Address|_|comma|abc||", 3, false, "Address_1"},
        {"Address|_|comma|{{vParts}}||", 20, true, "Address_1"},
        {"Address|{{vSep}}|comma|2||", 2, true, "Address_1"},
        {"Address||comma|2||", 2, true, "Address1"},
        {"Address|_|custom|2||", 2, false, "Address_1"},
        {"Address|_|custom|2|Part|%", 2, true, "Part_1"},
        {"", 3, false, "_1"},
    };
    for (const auto& c : cases) {
        const auto config = TextToColumnsConfig::parse(c.text);
        EXPECT_EQ(config.numColumns(), c.numColumns) << c.text;
        EXPECT_EQ(config.isComplete(), c.complete) << c.text;
        EXPECT_EQ(config.outputColumnNames().front(), c.firstName) << c.text;
    }
    EXPECT_EQ(TextToColumnsConfig::parse("A|_|custom|2||%").customDelimiter, "%");
    // The delimiter is set in its raw form and escaped only on writing: ";" becomes %3B and the
    // blank %20.
    auto custom = TextToColumnsConfig::parse("A|_|custom|2||");
    custom.customDelimiter = "; ";
    EXPECT_EQ(custom.encode(), "A|_|custom|2||%3B%20");
    // A preset needs an exact match: one tab is the tab preset, while two blanks count as a custom
    // delimiter.
    EXPECT_EQ(TextToColumnsConfig::presetForDelimiter("\t"), TextToColumnsDelimiterPreset::tab);
    EXPECT_EQ(TextToColumnsConfig::presetForDelimiter("  "), TextToColumnsDelimiterPreset::custom);
    // withNumColumns raises 0 to 1 and stores the result as text.
    EXPECT_EQ(TextToColumnsConfig::withNumColumns("A", "_", TextToColumnsDelimiterPreset::pipe, "", "", 0).numColumnsRaw, "1");
}

TEST(DelimitedConfigs, UniqueAndUnpivotReading) {
    // The blank key is dropped, and the mode is read in any case but written in lower case.
    const auto unique = UniqueConfig::parse("Vendor, ,Invoice|UNIQUE");
    EXPECT_EQ(unique.keyFields, (Names{"Vendor", "Invoice"}));
    EXPECT_EQ(unique.encode(), "Vendor,Invoice|unique");
    // A missing mode means all. The duplicates mode on the next line is incomplete because it has
    // no key fields.
    EXPECT_EQ(UniqueConfig::parse("A,B").mode, UniqueMode::all);
    EXPECT_FALSE(UniqueConfig::parse("|duplicates").isComplete());

    // A text with three parts still parses: the value column is empty, which makes it incomplete,
    // and the flags take their default of true.
    const auto short3 = UnpivotConfig::parse("D|U|A");
    EXPECT_EQ(short3.valueColumn, "");
    EXPECT_TRUE(short3.skipNulls);
    EXPECT_FALSE(short3.isComplete());
    // The third and fourth parts name the two output columns. They are equal once trimmed, and two
    // columns of the same name are not a complete setup.
    EXPECT_FALSE(UnpivotConfig::parse("D|U|Value| Value ").isComplete());
    // As with the crosstab flag, "no" and an empty part do not switch anything off, but "FALSE"
    // does.
    const auto flags = UnpivotConfig::parse("D|U|A|V|no|");
    EXPECT_TRUE(flags.skipNulls);
    EXPECT_TRUE(flags.presort);
    EXPECT_FALSE(UnpivotConfig::parse("D|U|A|V|1|FALSE").presort);

    // Known SQL types map to a category, with case and a length such as "(10)" ignored. Other
    // names come back trimmed but otherwise unchanged, as " Blob " and "timestamp with time zone"
    // show, and an empty type becomes Unknown.
    const std::vector<std::pair<std::string, std::string>> categories = {
        {"TIMESTAMP", "Datetime"}, {"timestamp with time zone", "timestamp with time zone"}, {"", "Unknown"},
        {"DATE", "Date"}, {"Datetime", "Datetime"}, {"money", "Numeric"}, {"Logical", "Logical"}, {" Blob ", "Blob"},
        {"varchar(10)", "Character"},
    };
    for (const auto& [type, category] : categories) EXPECT_EQ(unpivotTypeCategory(type), category) << type;
}

TEST(DelimitedConfigs, SortOrderKeepsNamesWithBlanks) {
    // Only a last word of ASC or DESC is taken as the direction, so "Vendor Name" keeps both words
    // and gets ASC. The comma at the end adds a fourth entry with an empty field.
    const auto entries = parseSortOrderConfig("Invoice Date DESC, Vendor Name,AMOUNT asc,");
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Invoice Date", "DESC"}, {"Vendor Name", "ASC"}, {"AMOUNT", "ASC"}, {"", "ASC"}};
    // The size was asserted above, so indexing entries up to the length of the table stays in
    // range.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].field, expected[i].first);
        EXPECT_EQ(entries[i].direction, expected[i].second);
    }
    EXPECT_TRUE(parseSortOrderConfig("").empty());
    // The assumed direction is written out, so the text grows from "AMOUNT" to "AMOUNT ASC".
    EXPECT_EQ(encodeSortOrderConfig(parseSortOrderConfig("AMOUNT")), "AMOUNT ASC");
}

TEST(DelimitedConfigs, ExportExcelLayoutSegments) {
    auto read = [](const std::string& text) { return ExportExcelLayoutConfig::fromPipeSegments(config_text::split(text, '|')); };
    EXPECT_FALSE(read("p|f|0|1").enabled);
    EXPECT_FALSE(read("p|f|0|1|0|1").enabled);
    // The enabling segment must be exactly "1"; a leading blank leaves the layout off, just as a
    // missing segment or "0" does.
    EXPECT_FALSE(read("p|f|0|1| 1|1").enabled);
    // A text that stops after the grouping still enables the layout; the segments it lacks read as
    // an empty group field and flags that are off.
    const auto cut = read("p|f|0|1|1|1|alternating");
    EXPECT_TRUE(cut.enabled);
    EXPECT_EQ(cut.rowGrouping, ExcelExportRowGrouping::alternatingGroups);
    EXPECT_EQ(cut.groupField, "");
    EXPECT_FALSE(cut.autoColumnWidths);
    // The group field is written only along with a grouping. Here the grouping is still none, so
    // "Region" is left out and its place between the bars stays empty.
    ExportExcelLayoutConfig lost;
    lost.enabled = true;
    lost.groupField = "Region";
    EXPECT_EQ(lost.toPipeSuffix(), "|1|0|none||0|0");
    // A disabled layout adds nothing, so an export text without one keeps its four segments.
    EXPECT_EQ(ExportExcelLayoutConfig{}.toPipeSuffix(), "");
}

}  // namespace
}  // namespace fernhollow
