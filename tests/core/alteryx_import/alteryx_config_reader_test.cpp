/*
 * Checks the reading of single settings out of a tool's configuration text, and the turning of its
 * declared record fields into ACL fields. The reader's functions take the configuration as a
 * string and find their value by tag, by attribute or by a name attribute. A missing value comes
 * back as an empty optional or as false, and text that is not well-formed XML is still read. Field
 * declarations pass through metaInfoFields first and then aclFieldsFromMetaInfo.
 */
#include <gtest/gtest.h>

#include "core/alteryx_import/alteryx_config_reader.h"

namespace fernhollow {
namespace {

using R = AlteryxConfigReader;

TEST(AlteryxConfigReaderTest, TagText) {
    struct Case {
        std::optional<std::string> config;
        std::string tag;
        std::optional<std::string> expected;
    };
    // An empty element gives empty text, while an absent one gives no value. The Field case shows
    // that an empty first element is passed over for a later one with text, and that " B " is
    // trimmed.
    const Case cases[] = {
        {"<Configuration><Expression><![CDATA[[A] > 1]]></Expression></Configuration>", "Expression", "[A] > 1"},
        {"<Configuration><Expression>[A] &lt; 1</Expression></Configuration>", "Expression", "[A] < 1"},
        {R"(<Fields><Field name="A"/><Field> B </Field></Fields>)", "Field", "B"},
        {"<Configuration><File></File></Configuration>", "File", ""},
        // not XML: the raw text is read, entities decoded
        {"<File>C:\\a &amp; b.csv</File><broken", "File", "C:\\a & b.csv"},
        {"<Configuration/>", "Expression", std::nullopt},
        {std::nullopt, "Expression", std::nullopt},
        {"", "Expression", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::tagText(c.config, c.tag), c.expected) << c.config.value_or("(none)");
    }
}

TEST(AlteryxConfigReaderTest, AttributesFlagsAndNamedValues) {
    // This text has several top-level elements, so it is not a single XML document.
    const std::string config =
        R"(<File FileFormat="0" value="C:\out\a.xlsx"/><NoCase value="True"/><Other value="False"/><Text>1</Text>)"
        R"x(<Value name="Check Box (84)">True</Value><Value name="List Box (11)"> "A","B" </Value>)x";
    EXPECT_EQ(R::attribute(config, "File", "value"), "C:\\out\\a.xlsx");
    EXPECT_EQ(R::attribute(config, "File", "missing"), std::nullopt);
    EXPECT_TRUE(R::flagTrue(config, "NoCase"));
    EXPECT_TRUE(R::flagTrue(config, "Text"));
    EXPECT_FALSE(R::flagTrue(config, "Other"));
    EXPECT_FALSE(R::flagTrue(config, "Missing"));
    EXPECT_EQ(R::valueNamed(config, "List Box (11)"), "\"A\",\"B\"");
    EXPECT_TRUE(R::valueIsTrue(config, "Check Box (84)"));
    // The name has to match in full: "Check Box (8" is only the beginning of "Check Box (84)".
    EXPECT_FALSE(R::valueIsTrue(config, "Check Box (8"));
}

TEST(AlteryxConfigReaderTest, MetaInfoFieldsBecomeAclFields) {
    const std::string config =
        R"(<MetaInfo><RecordInfo><Field name="When" size="8" type="DateTime"/><Field type="Int32" name="Skipped"/>)"
        R"(<Field name="D" type="Date"/><Field name="T" type="Time"/><Field name="N" type="Int32"/>)"
        R"(<Field name="F" type="FixedDecimal"/><Field name="B" type="Bool"/><Field name="7 s" type="V_WString"/>)"
        R"(</RecordInfo></MetaInfo>)";
    // "Skipped" gives its type before its name and does not appear in the result, so eight
    // declarations yield seven fields. "7 s" starts with a digit and holds a space, and becomes
    // f_7_s.
    const auto fields = R::aclFieldsFromMetaInfo(R::metaInfoFields(config));
    struct Expected {
        std::string name;
        std::string type;
        int length;
        std::optional<int> decimals;
    };
    const Expected expected[] = {{"When", "Datetime", 20, {}}, {"D", "Date", 10, {}},   {"T", "Character", 255, {}},
                                 {"N", "Numeric", 24, 2},      {"F", "Numeric", 24, 2}, {"B", "Logical", 1, {}},
                                 {"f_7_s", "Character", 255, {}}};
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(fields[i].length, expected[i].length) << expected[i].name;
        EXPECT_EQ(fields[i].decimals, expected[i].decimals) << expected[i].name;
        // The start position is the field's number in the list, not a sum of lengths: D is at 2
        // although When before it is 20 long.
        EXPECT_EQ(fields[i].startPosition, static_cast<int>(i) + 1);
    }
}

}  // namespace
}  // namespace fernhollow
