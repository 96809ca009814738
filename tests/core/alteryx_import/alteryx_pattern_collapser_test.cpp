/*
 * Checks how a Download tool and the tools around it are recognised as one REST import, and what
 * the converter then makes of them. The first tests build tool nodes and connections directly and
 * call AlteryxPatternCollapser::find, looking at the absorbed tools, the suggested address and the
 * import JSON. A further test covers the helpers for concatenation, secret replacement and table
 * names. The last one passes a whole document through the converter, to see the group become one
 * task with its neighbours reconnected and a result row for each tool it took in.
 */
#include <gtest/gtest.h>

#include "core/alteryx_import/alteryx_pattern_collapser.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/importers/rest_api/rest_api_import_config.h"

namespace fernhollow {
namespace {

// Builds a node without going through XML parsing. The plugin name repeats its short form, so
// "Download" gives "AlteryxBasePluginsGui.Download.Download".
AlteryxToolNode collapseTool(const std::string& id, const std::string& shortPlugin, std::string config = "",
                             std::string annotation = "") {
    AlteryxToolNode node;
    node.toolId = id;
    node.plugin = "AlteryxBasePluginsGui." + shortPlugin + "." + shortPlugin;
    // An empty argument leaves configXml at the node's own default instead of overwriting it with
    // an empty string.
    if (!config.empty()) node.configXml = std::move(config);
    node.annotation = std::move(annotation);
    return node;
}

// Turns pairs of tool ids into connections that all run from "Output" to "Input", which suits
// these tests because none of them depends on anchor names.
std::vector<AlteryxConnection> links(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<AlteryxConnection> out;
    for (const auto& [from, to] : pairs) out.push_back({from, "Output", to, "Input", ""});
    return out;
}

// Each chain and the tools its group absorbs (empty: no group).
TEST(AlteryxPatternCollapserTest, GroupsFollowTheWalkRules) {
    struct Case {
        const char* what;
        std::vector<AlteryxToolNode> tools;
        std::vector<std::pair<std::string, std::string>> connections;
        // Order matters, since the whole vector is compared: upstream tools come first, starting
        // from the farthest, then the Download, then what follows it.
        std::vector<std::string> absorbed;
    };
    // The rows mark the limits of the walk. A JSON parse after the Download is required, and a
    // formula is taken before it but not after it. Two JSON parse successors are ambiguous, so the
    // walk stops, whereas a browse beside a single one is passed over. Upstream, a formula with
    // two outgoing links is still absorbed, and with three it is not.
    const std::vector<Case> cases = {
        {"no JSON parse after the download: no group",
         {collapseTool("1", "Download"), collapseTool("2", "AlteryxSelect")},
         {{"1", "2"}},
         {}},
        {"a formula after the JSON parse is not absorbed",
         {collapseTool("1", "Download"), collapseTool("2", "JSONParse"), collapseTool("3", "AlteryxSelect"),
          collapseTool("4", "Formula")},
         {{"1", "2"}, {"2", "3"}, {"3", "4"}},
         {"1", "2", "3"}},
        {"a formula before the JSON parse is absorbed",
         {collapseTool("1", "Download"), collapseTool("2", "Formula"), collapseTool("3", "JSONParse")},
         {{"1", "2"}, {"2", "3"}},
         {"1", "2", "3"}},
        {"a browse beside the JSON parse does not stop the walk",
         {collapseTool("1", "Download"), collapseTool("2", "JSONParse"), collapseTool("3", "BrowseV2")},
         {{"1", "2"}, {"1", "3"}},
         {"1", "2"}},
        {"two JSON parse successors: the walk stops at the download",
         {collapseTool("1", "Download"), collapseTool("2", "JSONParse"), collapseTool("3", "JSONParse")},
         {{"1", "2"}, {"1", "3"}},
         {}},
        {"an upstream formula feeding two tools is absorbed, with its text input",
         {collapseTool("9", "TextInput"), collapseTool("8", "Formula"), collapseTool("1", "Download"),
          collapseTool("2", "JSONParse"), collapseTool("5", "BrowseV2")},
         {{"9", "8"}, {"8", "1"}, {"8", "5"}, {"1", "2"}},
         {"9", "8", "1", "2"}},
        {"an upstream formula feeding three tools is not",
         {collapseTool("8", "Formula"), collapseTool("1", "Download"), collapseTool("2", "JSONParse"),
          collapseTool("5", "BrowseV2"), collapseTool("6", "BrowseV2")},
         {{"8", "1"}, {"8", "5"}, {"8", "6"}, {"1", "2"}},
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        const auto groups = AlteryxPatternCollapser::find(links(c.connections), c.tools);
        if (c.absorbed.empty()) {
            // A row without absorbed tools expects no group at all, so it must move on before
            // groups[0] is read.
            EXPECT_TRUE(groups.empty()) << c.what;
            continue;
        }
        // ASSERT ends the test here, because indexing an empty vector below would be undefined
        // behaviour.
        ASSERT_EQ(groups.size(), 1u) << c.what;
        EXPECT_EQ(groups[0].toolIds, c.absorbed) << c.what;
        EXPECT_EQ(groups[0].anchorToolId, "1") << c.what;
        EXPECT_EQ(groups[0].rule.ruleId, "rest_api_http_json");
    }
}

TEST(AlteryxPatternCollapserTest, TwoDownloadsSharingToolsDoNotShareThem) {
    // Both Downloads lead to the same JSON parse. Tool 1 comes first and claims it, which leaves
    // tool 2 without the parse that a group requires.
    const std::vector<AlteryxToolNode> tools = {collapseTool("1", "Download"), collapseTool("2", "Download"),
                                                collapseTool("3", "JSONParse")};
    const auto groups = AlteryxPatternCollapser::find(links({{"1", "3"}, {"2", "3"}}), tools);
    ASSERT_EQ(groups.size(), 1u) << "the second download finds its JSON parse already taken";
    EXPECT_EQ(groups[0].toolIds, (std::vector<std::string>{"1", "3"}));
}

// The address is built from the formula and the key that a text input holds, and the key never
// reaches the flow.
TEST(AlteryxPatternCollapserTest, TheSuggestedUrlComesFromTheFormulaWithItsKeyHidden) {
    // Cells belong to fields by position: the first value of the row is the key and the second is
    // the city, Oslo.
    const std::string textInput =
        R"(<Configuration><Fields><Field name="apikey"/><Field name="city"/></Fields>)"
        R"(<Data><r><c>s3cr3t-KEY-42</c><c>Oslo</c></r></Data></Configuration>)";
    // The "note" formula holds no address, so the result has to come from the second one, whose
    // target field " URL " is padded and in upper case. [APIKEY] must also find the column
    // "apikey" despite the different case.
    const std::string formula =
        R"(<Configuration><FormulaFields><FormulaField field="note" expression="&quot;hello&quot;"/>)"
        R"(<FormulaField expression="&quot;https://api.weather.example.com/v1?q=&quot; + [city] + &quot;&amp;key=&quot; + [APIKEY] + &quot;&amp;units=metric&quot;" field=" URL "/></FormulaFields></Configuration>)";
    const std::vector<AlteryxToolNode> tools = {collapseTool("1", "TextInput", textInput),
                                                collapseTool("2", "Formula", formula), collapseTool("3", "Download"),
                                                collapseTool("4", "JSONParse")};
    const auto groups = AlteryxPatternCollapser::find(links({{"1", "2"}, {"2", "3"}, {"3", "4"}}), tools);
    ASSERT_EQ(groups.size(), 1u);
    // The pieces join as the address up to "q=", then "Oslo", then "&key=" with the key's value,
    // then "&units=metric". The value after "key=" is then swapped for the placeholder, while the
    // city stays readable.
    EXPECT_EQ(groups[0].suggestedUrl,
              std::optional<std::string>("https://api.weather.example.com/v1?q=Oslo&key=<SECRET>&units=metric"));
    // The JSON is searched as raw text before it is parsed, so the key would be noticed in any
    // part of it, not just in the URL.
    const std::string json = AlteryxPatternCollapser::restApiImportJson(groups[0]);
    EXPECT_EQ(json.find("s3cr3t"), std::string::npos);
    const RestApiImportConfig config = RestApiImportConfig::fromJsonString(json);
    // The table name is the host with its dots turned into underscores, plus "_import"; path and
    // query play no part.
    EXPECT_EQ(config.tableName, "api_weather_example_com_import");
    EXPECT_EQ(config.authMode, RestApiAuthMode::none);
}

TEST(AlteryxPatternCollapserTest, LiteralAddressesAndTheirEdges) {
    // The map holds its keys in lower case, and [K] still resolves to "v".
    std::map<std::string, std::string> values{{"k", "v"}};
    EXPECT_EQ(AlteryxPatternCollapser::evaluateConcatenation("\"a\" + [K] + \"b\"", values), std::optional<std::string>("avb"));
    // An unknown field adds nothing and does not make the evaluation fail, so a partly resolved
    // address can still be suggested.
    EXPECT_EQ(AlteryxPatternCollapser::evaluateConcatenation("\"a\" + [missing]", values), std::optional<std::string>("a"));
    // A function call, an unclosed quote and a lone "+" without operands each give nullopt, which
    // keeps "cannot be evaluated" apart from an empty text.
    EXPECT_EQ(AlteryxPatternCollapser::evaluateConcatenation("Left(\"a\", 1)", values), std::nullopt);
    EXPECT_EQ(AlteryxPatternCollapser::evaluateConcatenation("\"open", values), std::nullopt);
    EXPECT_EQ(AlteryxPatternCollapser::evaluateConcatenation("  + ", values), std::nullopt);
    // Only the value is replaced; the parameter name keeps its spelling, "Token" included, and the
    // harmless "x=1" between the two is untouched.
    EXPECT_EQ(AlteryxPatternCollapser::replaceSecrets("https://h/p?Token=abc&x=1&access_token=zz"),
              "https://h/p?Token=<SECRET>&x=1&access_token=<SECRET>");
    // Both names contain "key" but are not secret parameters, so a plain substring match would
    // wrongly hide their values.
    EXPECT_EQ(AlteryxPatternCollapser::replaceSecrets("https://h/p?keyboard=1&monkey=2"), "https://h/p?keyboard=1&monkey=2");
    // Without an address, or with text that has no host to take a name from, the fixed table name
    // is used, so the import has a name in either case.
    EXPECT_EQ(AlteryxPatternCollapser::tableToken(std::nullopt), "alteryx_rest_import");
    EXPECT_EQ(AlteryxPatternCollapser::tableToken(std::string("not a url")), "alteryx_rest_import");

    // An annotation address of an unresolved formula is skipped; the next text's address is taken.
    const std::vector<AlteryxToolNode> tools = {
        collapseTool("1", "Download", "", "GET https://unfinished.example.com/q=+"),
        collapseTool("2", "JSONParse", "<Configuration>&lt;url&gt;https://data.example.org/rows?api_key=9&lt;/url&gt;</Configuration>")};
    // The Download's annotation ends in "=+", the trace of a formula that was never resolved, so
    // the search goes on to the JSON parse. Its address sits between escaped tags, which must not
    // end up in the result, and its api_key value is hidden like any other.
    const auto groups = AlteryxPatternCollapser::find(links({{"1", "2"}}), tools);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].suggestedUrl, std::optional<std::string>("https://data.example.org/rows?api_key=<SECRET>"));
}

// Writes one tool as XML for the converter. Only the horizontal position varies, and the caller
// supplies the whole Configuration element, or nothing for a tool without settings.
std::string yxmdTool(const std::string& id, const std::string& shortPlugin, int x, const std::string& properties = "") {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin="AlteryxBasePluginsGui.)" + shortPlugin + "." + shortPlugin +
           R"("><Position x=")" + std::to_string(x) + R"(" y="0"/></GuiSettings><Properties>)" + properties +
           "</Properties></Node>";
}

std::string yxmdLink(const std::string& from, const std::string& to) {
    return R"(<Connection><Origin ToolID=")" + from + R"(" Connection="Output"/><Destination ToolID=")" + to +
           R"(" Connection="Input"/></Connection>)";
}

// The converted flow: one REST API import where the Download stood, connected to what follows the
// chain, one review row for it and one per absorbed tool, first.
TEST(AlteryxPatternCollapserTest, TheConverterPlacesOneRestImportForTheChain) {
    // Tools 1 to 5 form the chain from text input to select, and the Sort in tool 6 lies outside
    // it. The positions rise by 100, so document order and left-to-right order agree.
    const std::string text =
        "<AlteryxDocument yxmdVer=\"2022.1\"><Nodes>" +
        yxmdTool("1", "TextInput",
                 0, R"(<Configuration><Fields><Field name="key"/></Fields><Data><r><c>hush-123</c></r></Data></Configuration>)") +
        yxmdTool("2", "Formula", 100,
                 R"(<Configuration><FormulaFields><FormulaField field="url" expression="&quot;https://rates.example.net/latest?token=&quot; + [key]"/></FormulaFields></Configuration>)") +
        yxmdTool("3", "Download", 200) + yxmdTool("4", "JSONParse", 300) + yxmdTool("5", "AlteryxSelect", 400) +
        yxmdTool("6", "Sort", 500, R"(<Configuration><SortInfo><Field field="rate" order="Ascending"/></SortInfo></Configuration>)") +
        "</Nodes><Connections>" + yxmdLink("1", "2") + yxmdLink("2", "3") + yxmdLink("3", "4") + yxmdLink("4", "5") +
        yxmdLink("5", "6") + "</Connections></AlteryxDocument>";
    const AlteryxToQxjResult result = AlteryxToQxjWorkflowConverter::convertXml(text, "Rates");
    const auto& tasks = result.flow["tasks"];
    // ASSERT guards the indexed reads that follow. Six tools shrink to two tasks: the import for
    // the chain and the sort.
    ASSERT_EQ(tasks.size(), 2u);
    // The import takes its number from the Download, tool 3, and not from its place in the list;
    // the sort likewise stays Task006.
    EXPECT_EQ(tasks[0]["id"], "Task003");
    EXPECT_EQ(tasks[0]["type"], "Import Data");
    EXPECT_EQ(tasks[0]["inputData"], "REST_API");
    EXPECT_EQ(tasks[0]["outputTableName"], "rates_example_net_import");
    // The task carries its settings as a JSON string, which is parsed back here to check the
    // address that was worked out from the formula and the text input.
    const RestApiImportConfig config = RestApiImportConfig::fromJsonString(tasks[0]["restApiImportJson"].get<std::string>());
    EXPECT_EQ(config.url, "https://rates.example.net/latest?token=<SECRET>");
    EXPECT_EQ(tasks[1]["type"], "Sort Data");
    // Of the five links, the four inside the chain disappear. The one from tool 5 to tool 6
    // survives with its source moved to the import task, since tool 5 has no task of its own.
    ASSERT_EQ(result.flow["connections"].size(), 1u);
    EXPECT_EQ(result.flow["connections"][0]["sourceTaskId"], "Task003");
    EXPECT_EQ(result.flow["connections"][0]["targetTaskId"], "Task006");
    // The whole flow is dumped to text, so the check covers each task and connection and not just
    // the import settings.
    EXPECT_EQ(result.flow.dump().find("hush-123"), std::string::npos) << "the key stays out of the flow";
    EXPECT_EQ(result.taskCount, 2);

    // One row for the import and four for the absorbed tools must exist before they are indexed;
    // more may follow, so this is a lower bound.
    ASSERT_GE(result.rows.size(), 5u);
    EXPECT_EQ(result.rows[0].toolId, "3");
    EXPECT_EQ(result.rows[0].taskLabel, "Task003 · Import Data (REST API)");
    EXPECT_EQ(result.rows[0].outcome, AlteryxImportOutcome::needsAttention);
    EXPECT_EQ(result.rows[0].note, "Collapsed HTTP/JSON pattern — review URL, auth, and records path.");
    // The absorbed tools keep their chain order, with the Download left out because its own row
    // comes first. That is why tool i of this list is found at row i + 1.
    const std::vector<std::string> absorbedOrder = {"1", "2", "4", "5"};
    for (std::size_t i = 0; i < absorbedOrder.size(); ++i) {
        EXPECT_EQ(result.rows[i + 1].toolId, absorbedOrder[i]);
        EXPECT_EQ(result.rows[i + 1].taskLabel, "— (not placed)");
        EXPECT_EQ(result.rows[i + 1].outcome, AlteryxImportOutcome::ignored);
        EXPECT_EQ(result.rows[i + 1].note, "Absorbed into Task003 Import Data — not placed as a Comment.");
    }
}

}  // namespace
}  // namespace fernhollow
