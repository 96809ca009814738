/*
 * Builds a four-tool Alteryx document as text, converts it, and checks the Find and Replace task
 * that results. The task's settings travel as a string in inputData, so the test parses that
 * string back into a FindReplaceConfig before comparing fields. It also checks the connectors
 * around the task and the result row that belongs to it.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/models/find_replace_config.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

std::string toolNode(const std::string& id, const std::string& plugin, const std::string& configuration = "") {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin + R"("/><Properties><Configuration>)" +
           configuration + "</Configuration></Properties></Node>";
}

// The destination is fixed to tool 3, the Find Replace node, so a caller chooses only the source
// tool and the anchor it enters.
std::string link(const std::string& from, const std::string& port) {
    return R"(<Connection><Origin ToolID=")" + from + R"("/><Destination ToolID="3" Connection=")" + port +
           R"("/></Connection>)";
}

TEST(AlteryxFindReplaceToolTest, SettingsAndInputsOfBothAnchors) {
    const std::string nodes =
        toolNode("1", "AlteryxBasePluginsGui.TextInput.TextInput", R"(<Fields><Field name="Name"/></Fields>)") +
        toolNode("2", "AlteryxBasePluginsGui.TextInput.TextInput", R"(<Fields><Field name="Alias"/></Fields>)") +
        toolNode("3", "AlteryxBasePluginsGui.FindReplace.FindReplace",
                 R"(<FieldFind>Name</FieldFind><FieldSearch>Alias</FieldSearch><FindMode>FindBegin</FindMode>)"
                 R"(<NoCase value="True"/><ReplaceMode>Append</ReplaceMode>)"
                 R"(<ReplaceAppendFields><Field field="Code"/><Field field=" Full Name "/></ReplaceAppendFields>)") +
        toolNode("4", "AlteryxBasePluginsGui.BrowseV2.BrowseV2");
    // The "Source" link is written before the "Targets" link, so the inputs can only come out
    // right if they are told apart by anchor name and not by position. Tool 4's link enters on
    // "F", which is neither anchor, and no connector is expected for it.
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        "<AlteryxDocument><Nodes>" + nodes + "</Nodes><Connections>" + link("2", "Source") + link("1", "Targets") +
            link("4", "F") + "</Connections></AlteryxDocument>",
        "fr");
    // The two text inputs take positions 0 and 1, which puts the Find Replace task at 2; at()
    // throws if there are fewer tasks.
    const Json& task = result.flow["tasks"].at(2);
    EXPECT_EQ(task["type"], "Find and Replace");
    const FindReplaceConfig config = FindReplaceConfig::parse(task["inputData"].get<std::string>());
    EXPECT_EQ(config.findTaskId, "Task001");
    EXPECT_EQ(config.replaceTaskId, "Task002");
    EXPECT_EQ(config.findWithinField, "Name");
    EXPECT_EQ(config.findValueField, "Alias");
    // The XML names no replacement field, and "Field" is the same fallback that field name
    // cleaning gives for empty text.
    EXPECT_EQ(config.replaceWithField, "Field");
    EXPECT_EQ(config.findMode, FindReplaceFindMode::beginning);
    EXPECT_TRUE(config.caseInsensitive);
    EXPECT_FALSE(config.matchWholeWord);
    EXPECT_EQ(config.replaceMode, FindReplaceReplaceMode::append);
    // " Full Name " is trimmed and its inner space becomes an underscore, so appended names follow
    // the same rule as other field names.
    EXPECT_THAT(config.appendFields, ::testing::ElementsAre("Code", "Full_Name"));
    EXPECT_FALSE(config.replaceMultipleInOnePass);
    EXPECT_THAT(result.rows.at(2).note, ::testing::Not(::testing::HasSubstr("one pass")));
    // the find input's connector is put first
    EXPECT_EQ(result.flow["connections"], Json::parse(R"([{"sourceTaskId":"Task001","targetTaskId":"Task003"},
                                                          {"sourceTaskId":"Task002","targetTaskId":"Task003"}])"));
    EXPECT_EQ(result.rows.at(2).outcome, AlteryxImportOutcome::needsAttention);
}

}  // namespace
}  // namespace fernhollow
