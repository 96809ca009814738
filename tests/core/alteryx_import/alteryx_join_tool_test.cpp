/*
 * Feeds small Alteryx documents with two text inputs and one Join tool through the converter and
 * compares the resulting Join Table task. The cases vary the field selection and the connections,
 * while the input tools and join keys stay fixed. Each case checks the encoded task settings, the
 * connectors of the flow and the outcome in the task's result row.
 */
#include <gtest/gtest.h>

#include "core/alteryx_import/alteryx_to_qxj_converter.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

std::string textInput(const std::string& id, const std::string& fields) {
    return R"(<Node ToolID=")" + id +
           R"("><GuiSettings Plugin="AlteryxBasePluginsGui.TextInput.TextInput"/><Properties><Configuration><Fields>)" +
           fields + "</Fields></Configuration></Properties></Node>";
}

// The second key's connection is written "right" in lower case while the links use "Right"; the
// expected keys hold only if letter case is ignored here. The selection is inserted as is, and an
// empty one leaves SelectFields without entries.
std::string joinTool(const std::string& selection) {
    return R"(<Node ToolID="3"><GuiSettings Plugin="AlteryxBasePluginsGui.Join.Join"/><Properties><Configuration>)"
           R"(<JoinInfo connection="Left"><Field field="ID"/></JoinInfo><JoinInfo connection="right"><Field field="Cust ID"/></JoinInfo>)"
           "<SelectConfiguration><Configuration><SelectFields>" +
           selection + "</SelectFields></Configuration></SelectConfiguration></Configuration></Properties></Node>";
}

std::string joinLink(const std::string& from, const std::string& port) {
    return R"(<Connection><Origin ToolID=")" + from + R"("/><Destination ToolID="3" Connection=")" + port +
           R"("/></Connection>)";
}

TEST(AlteryxJoinToolTest, JoinTakesItsInputsKeysAndFields) {
    const std::string inputs = textInput("1", R"(<Field name="ID"/><Field name="Vendor"/>)") +
                               textInput("2", R"(<Field name="Cust ID"/><Field name="Amount"/>)");
    struct Case {
        std::string selection;
        std::string connections;
        // Seven parts split by "|": left key, right key, join kind, left task, right task, left
        // fields, right fields. A missing input leaves its task and field parts empty but keeps
        // the separators, so the positions do not shift; its key still stands because it comes
        // from the Join tool itself.
        std::string inputData;
        Json flowConnections;
        // Rows that leave this out expect a direct mapping; only the row with a renamed field
        // overrides it.
        AlteryxImportOutcome outcome = AlteryxImportOutcome::mappedDirect;
    };
    const Json leftThenRight = Json::parse(R"([{"sourceTaskId":"Task001","targetTaskId":"Task003"},
                                               {"sourceTaskId":"Task002","targetTaskId":"Task003"}])");
    // With an empty selection, both inputs pass on all their fields. In the second case Vendor and
    // Cust ID are deselected, so "ID,Vendor" shrinks to "ID" and "Cust_ID,Amount" to "Amount",
    // while "*Unknown" adds no field. The side of a field is given either by a prefix in its name,
    // as in Right_Amount, or by the input attribute, as for Vendor.
    const Case cases[] = {
        // the right anchor's connection comes first in the file
        {"", joinLink("2", "Right") + joinLink("1", "Left"), "ID|Cust_ID|INNER|Task001|Task002|ID,Vendor|Cust_ID,Amount",
         leftThenRight},
        {R"(<SelectField field="Right_Amount" selected="True"/><SelectField field="Right_Cust ID" selected="False"/>)"
         R"(<SelectField field="Left_ID" rename="Key" selected="True"/><SelectField field="*Unknown" selected="True"/>)"
         R"(<SelectField field="Vendor" input="Left_" selected="False"/>)",
         // the input's field is selected; its new name is not kept, and the review says so
         joinLink("1", "Left") + joinLink("2", "Right"), "ID|Cust_ID|INNER|Task001|Task002|ID|Amount", leftThenRight,
         AlteryxImportOutcome::needsAttention},
        // no right input: no task and no fields to borrow
        {"", joinLink("1", "Left"), "ID|Cust_ID|INNER|Task001||ID,Vendor|",
         Json::parse(R"([{"sourceTaskId":"Task001","targetTaskId":"Task003"}])")},
        // one tool on both anchors keeps a single connector
        {"", joinLink("1", "Right") + joinLink("1", "Left"), "ID|Cust_ID|INNER|Task001|Task001|ID,Vendor|ID,Vendor",
         Json::parse(R"([{"sourceTaskId":"Task001","targetTaskId":"Task003"}])")},
    };
    for (const auto& c : cases) {
        const auto result = AlteryxToQxjWorkflowConverter::convertXml(
            "<AlteryxDocument><Nodes>" + inputs + joinTool(c.selection) + "</Nodes><Connections>" + c.connections +
                "</Connections></AlteryxDocument>",
            "j");
        // The inputs are the first two nodes in every case, so the join is the third task even
        // when the second input is not connected.
        const Json& join = result.flow["tasks"].at(2);
        EXPECT_EQ(join["type"], "Join Table");
        EXPECT_EQ(join["inputData"], c.inputData) << c.selection << c.connections;
        EXPECT_EQ(result.flow["connections"], c.flowConnections) << c.connections;
        EXPECT_EQ(result.rows.at(2).outcome, c.outcome) << result.rows.at(2).note;
        if (c.outcome == AlteryxImportOutcome::needsAttention) {
            // The note shows the name with its side prefix, as the selection wrote it, and not the
            // plain field name used in inputData.
            EXPECT_NE(result.rows.at(2).note.find("Output names not kept: Left_ID → Key."), std::string::npos)
                << result.rows.at(2).note;
        }
    }
}

}  // namespace
}  // namespace fernhollow
