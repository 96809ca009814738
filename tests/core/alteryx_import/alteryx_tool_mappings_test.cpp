#include <gtest/gtest.h>

#include "core/alteryx_import/alteryx_to_qxj_converter.h"

namespace fernhollow {
namespace {

// The Define Field text and review note a single Formula or Multi-Row Formula tool converts to.
std::pair<std::string, std::string> convertTool(const std::string& plugin, const std::string& properties) {
    const auto result = AlteryxToQxjWorkflowConverter::convertXml(
        R"(<AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings Plugin=")" + plugin +
            R"("/><Properties>)" + properties + "</Properties></Node></Nodes></AlteryxDocument>",
        "x");
    return {result.flow["tasks"].at(0)["inputData"].get<std::string>(), result.rows.at(0).note};
}

TEST(AlteryxToolMappingsTest, FormulaToolsBecomeOneDefinedField) {
    const std::string formula = "AlteryxBasePluginsGui.Formula.Formula";
    const std::string multiRow = "AlteryxBasePluginsGui.MultiRowFormula.MultiRowFormula";
    const std::string onlyFirst = "Only first FormulaField mapped — add Define Field tasks for the rest.";
    struct Case {
        std::string plugin;
        std::string properties;
        std::string inputData;
        std::string note;
    };
    const Case cases[] = {
        {formula, "<Annotation><Name>Total = A + B</Name></Annotation>", "Total|''", "Nothing to do."},
        {formula, "", "Formula_Field|''", "Nothing to do."},
        {formula, R"(<Configuration><FormulaFields><FormulaField field="Tax" expression="" /></FormulaFields></Configuration>)",
         "Tax|''", "Nothing to do."},
        {formula,
         R"(<Configuration><FormulaFields><FormulaField field=" " expression="1"/><FormulaField expression="IF [A] &gt; 1 THEN &quot;big&quot; ELSE &quot;small&quot; ENDIF" field="Size 2"/><FormulaField field="C" expression="2"/></FormulaFields></Configuration>)",
         "Size_2|'small'|1|A > 1|'big'", onlyFirst},
        {formula,
         R"(<Configuration><FormulaFields><FormulaField field="S" expression="if [c] then 1 elseif [d] then 2 else 3"/></FormulaFields></Configuration>)",
         "S|3|1|c|1 elseif d then 2", "Nothing to do."},
        {multiRow,
         R"(<Configuration><UpdateField value="True"/><UpdateField_Name>Running</UpdateField_Name><CreateField_Name>New</CreateField_Name><Expression>[Row-1:Running] + [Amount]</Expression></Configuration>)",
         "Running|Fetch(Running, -1) + Amount", "Multi-row refs mapped to Fetch(...) (ORDER BY rowid at run time)."},
        {multiRow,
         R"(<Configuration><UpdateField value="False"/><UpdateField_Name>Running</UpdateField_Name><CreateField_Name value="New Total"/></Configuration>)",
         "New_Total|0", "Multi-row refs mapped to Fetch(...) (ORDER BY rowid at run time)."},
        {multiRow, "", "MultiRow_Field|0", "Multi-row refs mapped to Fetch(...) (ORDER BY rowid at run time)."},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(c.plugin, c.properties);
        EXPECT_EQ(inputData, c.inputData) << c.properties;
        EXPECT_EQ(note, c.note) << c.properties;
    }
}

TEST(AlteryxToolMappingsTest, UnionSummarizeAndCrossTab) {
    const std::string unionTool = "AlteryxBasePluginsGui.Union.Union";
    const std::string summarize = "AlteryxSpatialPluginsGui.Summarize.Summarize";
    const std::string crossTab = "AlteryxBasePluginsGui.CrossTab.CrossTab";
    const std::string appendNote = "Append mapping — review input order and field alignment.";
    const std::string crossTabNote =
        "CrossTab → Crosstab. Confirm group/header/value fields and aggregation (Concat maps to string_agg).";
    struct Case {
        std::string plugin;
        std::string properties;
        std::string inputData;
        std::string note;
    };
    const Case cases[] = {
        {unionTool, "", "Imported from Alteryx Union (ByName) — review inputs in QXJ.", appendNote},
        {unionTool,
         "<Configuration><AutoResetMode>ByPosition</AutoResetMode></Configuration>"
         "<Annotation><Name>All years</Name></Annotation>",
         "Alteryx Union (ByPosition): All years", appendNote},
        {summarize,
         R"(<Configuration><SummarizeFields><SummarizeField field="Region" action="GroupBy" rename="Region"/>)"
         R"(<SummarizeField field="Amount" action="Sum"/><SummarizeField field="Id" action="Count"/>)"
         R"(<SummarizeField field="Tax %" action="sum"/></SummarizeFields></Configuration>)",
         "Region|Amount,Tax||0", "Nothing to do."},
        {summarize, R"(<Configuration><SummarizeField field="Amount" action="Sum"/></Configuration>)", "|Amount||0",
         "Nothing to do."},
        {crossTab,
         R"(<Configuration><GroupFields orderChanged="False"><Field field="Vendor"/><Field field="Region 2"/></GroupFields>)"
         R"(<HeaderField field="Year"/><DataField field="Note"/><Methods><Method method="Concat"/>)"
         R"(<Separator>; </Separator></Methods><Field field="Outside"/></Configuration>)",
         "Vendor,Region_2|Year|Note:concat:%3B", crossTabNote},
        {crossTab, R"(<Configuration><Method method="Median"/></Configuration>)", "|Field|Field:sum", crossTabNote},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(c.plugin, c.properties);
        EXPECT_EQ(inputData, c.inputData) << c.properties;
        EXPECT_EQ(note, c.note) << c.properties;
    }
}

}  // namespace
}  // namespace fernhollow
