/*
 * Feeds small workflow texts, built in memory, to AlteryxYxmdParser::parse and checks the model it
 * returns or the error it throws. Two helpers wrap node and connection fragments into a complete
 * document, so a test spells out just the part it is about. The tests share no state and read
 * nothing from disk. Between them they pin how ids, positions, annotations, settings and ports are
 * normalised, and which malformed input is refused rather than skipped.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/alteryx_import/alteryx_workflow_error.h"
#include "core/alteryx_import/alteryx_yxmd_parser.h"

namespace fernhollow {
namespace {

using ::testing::HasSubstr;

// Both the Nodes and the Connections element are written even when a fragment is empty, and the
// text holds no line break of its own. The container test reads the version 2020.1 back from here.
std::string document(const std::string& nodes, const std::string& connections = "") {
    return R"(<?xml version="1.0"?><AlteryxDocument yxmdVer="2020.1"><Nodes>)" + nodes + "</Nodes><Connections>" +
           connections + "</Connections></AlteryxDocument>";
}

// Arguments are pasted in unescaped, so the caller must pass valid XML text. The inner fragment
// lands after GuiSettings but still inside Node, which is where child nodes, properties and engine
// settings go.
std::string node(const std::string& id, const std::string& plugin, int x, int y, const std::string& inner = "") {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin + R"("><Position x=")" +
           std::to_string(x) + R"(" y=")" + std::to_string(y) + R"(" /></GuiSettings>)" + inner + "</Node>";
}

// The tags are left open on purpose: 300 of them pass the limit of 256, and the depth error has to
// be raised before the parser gets to the missing end tags.
std::string deepNesting(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    return text;
}

TEST(AlteryxYxmdParserTest, BadTextFailsWithAClearMessage) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"hello <AlteryxDocument/>", "Not Alteryx workflow XML (expected <AlteryxDocument>…)"},
        {"", "Not Alteryx workflow XML (expected <AlteryxDocument>…)"},
        {"<Workflow><Nodes/></Workflow>", "Root element is <Workflow>, expected <AlteryxDocument>"},
        {"<AlteryxDocument><Nodes></AlteryxDocument>", "Alteryx workflow XML: mismatched tag at line 1"},
        {"\n\n  <?xml version=\"1.0\"?>\n<AlteryxDocument><Nodes></AlteryxDocument>",
         "Alteryx workflow XML: mismatched tag at line 4"},
        {"<AlteryxDocument>" + deepNesting(300), "nested deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        try {
            AlteryxYxmdParser::parse(c.text);
            // Reached when parse returns normally. An exception of another type slips past the
            // catch and fails the test as well.
            ADD_FAILURE() << "no error for " << c.text.substr(0, 40);
        } catch (const AlteryxWorkflowError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text.substr(0, 40);
        }
    }
}

TEST(AlteryxYxmdParserTest, ByteOrderMarkAndRepeatedToolIdsAreRead) {
    const auto model = AlteryxYxmdParser::parse(
        "\xEF\xBB\xBF" +
        document(node("5", "A", 0, 0) + node("5", "B", 0, 0) + node("6", "C", 0, 0) + node("5", "D", 0, 0)));
    struct Expected {
        std::string toolId;
        std::string plugin;
        std::optional<std::string> duplicateOf;
    };
    // The highest id in the input is 6, so the second and third node 5 become 7 and 8. Node 6
    // comes after the first repeat and still keeps its id, so new numbers must avoid ids that
    // appear later. The id as written survives in duplicateOf.
    const Expected expected[] = {
        {"5", "A", std::nullopt}, {"7", "B", "5"}, {"6", "C", std::nullopt}, {"8", "D", "5"}};
    ASSERT_EQ(model.nodes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(model.nodes[i].toolId, expected[i].toolId) << i;
        EXPECT_EQ(model.nodes[i].plugin, expected[i].plugin) << i;
        EXPECT_EQ(model.nodes[i].duplicateOf, expected[i].duplicateOf) << i;
    }
}

// Containers leave no node of their own, but their positions add up: node 2 lands at 100 + 10 and
// 50 + 20, and node 4, two containers deep, at 100 + 5 + 1 = 106 and 50 + 5 + 2 = 57.
TEST(AlteryxYxmdParserTest, ReadsToolsThroughContainersWithAccumulatedOffsets) {
    const std::string inner = node("3", "AlteryxGuiToolkit.ToolContainer.ToolContainer", 5, 5,
                                   "<ChildNodes>" + node("4", "AlteryxBasePluginsGui.Filter.Filter", 1, 2) +
                                       "</ChildNodes>");
    const std::string container = node("1", "AlteryxGuiToolkit.ToolContainer.ToolContainer", 100, 50,
                                       "<ChildNodes>" + node("2", "X.Sort.Sort", 10, 20) + inner + "</ChildNodes>");
    // These three cover incomplete nodes: an id with blanks is trimmed and a missing plugin reads
    // as Unknown, a node without an id is dropped, and a position that is not a number counts as
    // 0.
    const std::string text = "  \n" + document(container + R"(<Node ToolID=" 9 "/><Node><GuiSettings/></Node>)" +
                                               R"(<Node ToolID="7"><GuiSettings Plugin="A"><Position x="abc" y=""/></GuiSettings></Node>)");
    const AlteryxDocumentModel model = AlteryxYxmdParser::parse(text);
    EXPECT_EQ(model.yxmdVersion, "2020.1");
    ASSERT_EQ(model.nodes.size(), 4u);
    struct Expected {
        std::string id;
        std::string plugin;
        double x;
        double y;
    };
    const Expected expected[] = {
        {"2", "X.Sort.Sort", 110, 70}, {"4", "AlteryxBasePluginsGui.Filter.Filter", 106, 57}, {"9", "Unknown", 0, 0},
        {"7", "A", 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(model.nodes[i].toolId, expected[i].id);
        EXPECT_EQ(model.nodes[i].plugin, expected[i].plugin);
        EXPECT_EQ(model.nodes[i].x, expected[i].x) << expected[i].id;
        EXPECT_EQ(model.nodes[i].y, expected[i].y) << expected[i].id;
    }
    // The short name is the part after the last dot, or the whole name when it has no dot.
    EXPECT_EQ(model.nodes[0].shortPlugin(), "Sort");
    EXPECT_EQ(model.nodes[3].shortPlugin(), "A");
    // Node 9 has no settings at all, which must stay distinguishable from empty settings text.
    EXPECT_FALSE(model.nodes[2].configXml.has_value());
}

// The root is matched by its local name, so a namespace prefix does no harm. A missing version
// attribute and a missing Connections element are accepted too.
TEST(AlteryxYxmdParserTest, PrefixedRootIsAccepted) {
    const auto model = AlteryxYxmdParser::parse(R"(<a:AlteryxDocument xmlns:a="urn:x"><Nodes/></a:AlteryxDocument>)");
    EXPECT_TRUE(model.nodes.empty());
    EXPECT_FALSE(model.yxmdVersion.has_value());
}

TEST(AlteryxYxmdParserTest, AnnotationsAndConfiguration) {
    struct Case {
        std::string annotation;
        std::string expected;
    };
    // Name and text are joined unless they are equal. The default text steps in when both are
    // blank after trimming or absent.
    const Case cases[] = {
        {"<Name>A</Name><AnnotationText>B</AnnotationText>", "A — B"},
        {"<Name>A</Name><AnnotationText>A</AnnotationText>", "A"},
        {"<DefaultAnnotationText> C </DefaultAnnotationText>", "C"},
        {"<Name> </Name><AnnotationText></AnnotationText><DefaultAnnotationText>D</DefaultAnnotationText>", "D"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto model = AlteryxYxmdParser::parse(
            document(node("1", "P", 0, 0, "<Properties><Annotation>" + c.annotation + "</Annotation></Properties>")));
        EXPECT_EQ(model.nodes.at(0).annotation, c.expected) << c.annotation;
    }

    // The stored settings are the Configuration, MetaInfo and EngineSettings elements joined by
    // line breaks, without the Properties wrapper. CDATA becomes ordinary escaped text, while
    // quotes inside text stay as they are.
    const auto model = AlteryxYxmdParser::parse(document(
        node("1", "P", 0, 0,
             R"(<Properties><Configuration><Expression><![CDATA[[A] < 5 & "x"]]></Expression></Configuration>)"
             R"(<MetaInfo connection="Output"><RecordInfo><Field name="A" type="Int32"/></RecordInfo></MetaInfo></Properties>)"
             R"(<EngineSettings Macro="Cleanse.yxmc" />)") +
        node("2", "M", 0, 0, R"(<EngineSettings Macro="Cleanse.yxmc"></EngineSettings>)")));
    EXPECT_EQ(model.nodes.at(0).configXml,
              "<Configuration><Expression>[A] &lt; 5 &amp; \"x\"</Expression></Configuration>\n"
              "<MetaInfo connection=\"Output\"><RecordInfo><Field name=\"A\" type=\"Int32\"/></RecordInfo></MetaInfo>\n"
              "<EngineSettings Macro=\"Cleanse.yxmc\"/>");
    // An empty element written as a start and end tag keeps that form, unlike the self-closed one
    // above.
    EXPECT_EQ(model.nodes.at(1).configXml, "<EngineSettings Macro=\"Cleanse.yxmc\"></EngineSettings>");
}

// A port attribute that is absent gets the default name, whereas one that is present but blank
// becomes empty. Two of the four connections lack a usable end and are dropped. The ids need not
// belong to a node: this document has none.
TEST(AlteryxYxmdParserTest, ConnectionsTakeDefaultPortsAndSkipMissingEnds) {
    const auto model = AlteryxYxmdParser::parse(document(
        "",
        R"(<Connection><Origin ToolID="1"/><Destination ToolID=" 2 "/></Connection>)"
        R"(<Connection Wireless="True"><Origin ToolID="2" Connection="Unique"/><Destination ToolID="3" Connection=" "/></Connection>)"
        R"(<Connection><Origin ToolID="1"/></Connection>)"
        R"(<Connection><Origin ToolID=""/><Destination ToolID="3"/></Connection>)"));
    ASSERT_EQ(model.connections.size(), 2u);
    EXPECT_EQ(model.connections[0].originPort, "Output");
    EXPECT_EQ(model.connections[0].destinationToolId, "2");
    EXPECT_EQ(model.connections[0].destinationPort, "Input");
    EXPECT_EQ(model.connections[1].originPort, "Unique");
    EXPECT_EQ(model.connections[1].destinationPort, "");
}

}  // namespace
}  // namespace fernhollow
