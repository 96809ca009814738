/*
 * Converts workflows of a single tool and compares the task's inputData and the review note, since
 * a setting that does not carry over has to show up in the note. Formula, summarize, crosstab and
 * split tasks write inputData as parts between pipes, where an empty part still holds its place.
 * Select and cleanse tools write a configuration instead, which is parsed back and compared field
 * by field.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/models/cleanse_fields_config.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;

// The Define Field text and review note a single Formula or Multi-Row Formula tool converts to.
std::pair<std::string, std::string> convertTool(const std::string& plugin, const std::string& properties) {
    // Serves the other tools in this file as well. The tool has no links and no position and still
    // gets its task. at(0) throws when no task or no row came out, which fails the test instead of
    // reading past the end.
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
    // Without settings a formula takes its name from the annotation, up to the equals sign, or
    // else becomes Formula_Field, with an empty string as value; a multi-row formula falls back to
    // 0. The blank field name is skipped, so Size 2 is the first usable one and C is left to the
    // note. A plain IF is split into parts, with the ELSE value first and the condition and its
    // result last; an elseif chain becomes one CASE instead. UpdateField decides whether the
    // updated or the created name counts.
    const Case cases[] = {
        {formula, "<Annotation><Name>Total = A + B</Name></Annotation>", "Total|''", "Nothing to do."},
        {formula, "", "Formula_Field|''", "Nothing to do."},
        {formula, R"(<Configuration><FormulaFields><FormulaField field="Tax" expression="" /></FormulaFields></Configuration>)",
         "Tax|''", "Nothing to do."},
        {formula,
         R"(<Configuration><FormulaFields><FormulaField field=" " expression="1"/><FormulaField expression="IF [A] &gt; 1 THEN &quot;big&quot; ELSE &quot;small&quot; ENDIF" field="Size 2"/><FormulaField field="C" expression="2"/></FormulaFields></Configuration>)",
         "Size_2|'small'|1|A > 1|'big'",
         onlyFirst + " Field names changed: Size 2 → Size_2; formulas of later tools use the new names."},
        {formula, R"(<Configuration><FormulaFields><FormulaField field="__diff__" expression="1"/></FormulaFields></Configuration>)",
         "diff|1", "Field names changed: __diff__ → diff; formulas of later tools use the new names."},
        {formula,
         R"(<Configuration><FormulaFields><FormulaField field="S" expression="if [c] then 1 elseif [d] then 2 else 3"/></FormulaFields></Configuration>)",
         "S|CASE WHEN c then 1 WHEN d then 2 else 3 END", "Nothing to do."},
        {multiRow,
         R"(<Configuration><UpdateField value="True"/><UpdateField_Name>Running</UpdateField_Name><CreateField_Name>New</CreateField_Name><Expression>[Row-1:Running] + [Amount]</Expression></Configuration>)",
         // The type of Running is not known: no running sum is assumed, and the field is kept.
         "Running|\"Running\"",
         "Reads its own result on another row ([Row-1:Running]); only a running sum ([Row-1:Running] + a number) "
         "converts. The field keeps its incoming values; rebuild the computation."},
        {multiRow,
         R"(<Configuration><UpdateField value="False"/><UpdateField_Name>Running</UpdateField_Name><CreateField_Name value="New Total"/></Configuration>)",
         "New_Total|0", "Field names changed: New Total → New_Total; formulas of later tools use the new names."},
        {multiRow, "", "MultiRow_Field|0", "Nothing to do."},
        {multiRow,
         R"(<Configuration><UpdateField value="False"/><CreateField_Name>__weight__</CreateField_Name><Expression>1</Expression></Configuration>)",
         "weight|1", "Field names changed: __weight__ → weight; formulas of later tools use the new names."},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(c.plugin, c.properties);
        // The settings are printed on failure because the cases have no names.
        EXPECT_EQ(inputData, c.inputData) << c.properties;
        EXPECT_EQ(note, c.note) << c.properties;
    }
}

TEST(AlteryxToolMappingsTest, UnionSummarizeAndCrossTab) {
    const std::string unionTool = "AlteryxBasePluginsGui.Union.Union";
    const std::string summarize = "AlteryxSpatialPluginsGui.Summarize.Summarize";
    const std::string crossTab = "AlteryxBasePluginsGui.CrossTab.CrossTab";
    // Stays the same for both union modes: the mode goes into inputData alone. ByName is assumed
    // when the tool states none, and an annotation takes the place of the hint to review the
    // inputs.
    const std::string appendNote = "Append mapping — review input order and field alignment.";
    const std::string crossTabNote =
        "CrossTab → Crosstab. Confirm group/header/value fields and aggregation (Concat maps to string_agg).";
    struct Case {
        std::string plugin;
        std::string properties;
        std::string inputData;
        std::string note;
    };
    // Summarize writes the group fields, then the summed ones; the action matches as Sum and as
    // sum, and Tax % is cleaned to Tax. A rename is reported where it changes the name, so Region
    // to Area is and Region to Region is not. Crosstab writes groups, header, then the value with
    // method and separator, which is trimmed and encoded: a semicolon and a blank become %3B. A
    // field outside GroupFields is not taken as a group. Median falls back to sum, and absent
    // header and value fields to Field.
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
         "Region|Amount,Tax||1",
         "Only Group By and Sum are converted. Not converted: Count of Id. Add them in the Summarize task. The "
         "Summarize task also writes a COUNT column, which Alteryx does not."},
        {summarize,
         R"(<Configuration><SummarizeFields><SummarizeField field="Region" action="GroupBy" rename="Area"/>)"
         R"(<SummarizeField field="Note" action="Concat" rename="Notes"/><SummarizeField field="Id" action="First"/>)"
         R"(</SummarizeFields></Configuration>)",
         "Region|||1",
         "Only Group By and Sum are converted. Not converted: Concat of Note, First of Id. Output names not kept: "
         "Region → Area. Add them in the Summarize task. The Summarize task also writes a COUNT column, which "
         "Alteryx does not."},
        {summarize, R"(<Configuration><SummarizeField field="Amount" action="Sum"/></Configuration>)", "|Amount||1",
         "Without a Group By field the Summarize task copies its input, where Alteryx writes one row of totals: set "
         "the Group By fields before running."},
        {crossTab,
         R"(<Configuration><GroupFields orderChanged="False"><Field field="Vendor"/><Field field="Region 2"/></GroupFields>)"
         R"(<HeaderField field="Year"/><DataField field="Note"/><Methods><Method method="Concat"/>)"
         R"(<Separator>; </Separator></Methods><Field field="Outside"/></Configuration>)",
         "Vendor,Region_2|Year|Note:concat:%3B", crossTabNote},
        {crossTab, R"(<Configuration><Method method="Median"/></Configuration>)", "|Field|Field:sum",
         crossTabNote + " No group fields were read; set them before running."},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(c.plugin, c.properties);
        EXPECT_EQ(inputData, c.inputData) << c.properties;
        EXPECT_EQ(note, c.note) << c.properties;
    }
}

TEST(AlteryxToolMappingsTest, TextToColumns) {
    // The parts of inputData are field, suffix, delimiter, column count, root name, custom
    // delimiter and the word rows, the last written only for a split to rows. A root name that
    // begins with the field name is cut to a suffix: Address_Part on Address leaves _Part, and
    // Address itself leaves nothing. Another root name goes into its own part after cleaning, as
    // in 1st_Name_.
    const std::string plugin = "AlteryxBasePluginsGui.TextToColumns.TextToColumns";
    // Appended to the note, hence the blank at its start, and for columns only. With ErrorHandling
    // set to Drop the half about surplus pieces is left out, as there is then no difference to
    // report. The case with several delimiter characters ends in a warning of its own instead.
    const std::string columnsLoss = " The task trims each piece and leaves an empty one NULL; the pieces beyond the "
                                    "last column are dropped, where Alteryx keeps them in the last column.";
    // SplitToRows decides when it is there, then RootName, where even an empty element means
    // columns. With neither, a count of 1 means rows. What remains is converted to columns with
    // this text in front, hence the blank at its end.
    const std::string unclear = "The tool's settings do not say whether it splits to rows or to columns (no "
                                "SplitToRows, no RootName); it is converted to columns: choose rows in the task if "
                                "the tool splits to rows. ";
    struct Case {
        std::string configuration;
        std::string inputData;
        std::string note;
    };
    // The count is held between 1 and 20: 50 gives 20, 0 gives 1, and text that is no number gives
    // 3. Without a delimiter element the comma applies, while an empty element gives custom with
    // nothing behind it. Common delimiters go by name, which also keeps a pipe from looking like
    // the end of a part; others are percent-encoded, so a comma and a semicolon together become
    // %2C%3B. The element is read under both spellings, Delimiters and Delimeters.
    const Case cases[] = {
        {R"(<Field>Address</Field><Delimiters value="\s"/><Delimiters>\s</Delimiters><NumFields value="4">4</NumFields><RootName>Address</RootName>)",
         "Address||space|4||", "Text to Columns → Text to Columns (4 cols, space)." + columnsLoss},
        {"<Field>Address</Field><NumFields>50</NumFields><RootName>Address_Part</RootName>", "Address|_Part|comma|20||",
         "Text to Columns → Text to Columns (20 cols, comma)." + columnsLoss},
        {"<Field>Address</Field><NumFields>0</NumFields><RootName>1st Name!</RootName><SplitToRows value=\"True\"/>",
         "Address||comma|1|1st_Name_||rows", "Text to Columns → Text to Columns, one row per piece (comma)."},
        {"<Field>A</Field><Delimiters>,;</Delimiters><NumFields>abc</NumFields>", "A||custom|3||%2C%3B",
         unclear + "Text to Columns → Text to Columns (3 cols): Alteryx splits at each of the delimiter characters, the task "
         "at the whole text; confirm the delimiter."},
        {R"(<Field>Code</Field><Delimeters value="|"/><NumFields value="2"/><RootName>Code</RootName>)",
         "Code||pipe|2||", "Text to Columns → Text to Columns (2 cols, pipe)." + columnsLoss},
        {R"(<Field>Name</Field><Delimeters value=" "/><NumFields value="5"/>)", "Name||space|5||",
         unclear + "Text to Columns → Text to Columns (5 cols, space)." + columnsLoss},
        {R"(<Field>Name</Field><Delimeters value="\s"/><NumFields value="2"/><RootName/>)", "Name||space|2||",
         "Text to Columns → Text to Columns (2 cols, space)." + columnsLoss},
        // The older form of a split to rows: one field, no root, no SplitToRows.
        {R"(<Field>text</Field><Delimeters value="\s" /> <NumFields value="1" /> <Flags value="0" />)",
         "text||space|1|||rows", "Text to Columns → Text to Columns, one row per piece (space)."},
        {R"(<Field>text</Field><Delimeters value="\s"/><NumFields value="1"/><RootName>Word</RootName>)",
         "text||space|1|Word|", "Text to Columns → Text to Columns (1 cols, space)." + columnsLoss},
        {R"(<Field>text</Field><Delimeters value="\s"/><NumFields value="1"/><SplitToRows value="False"/>)",
         "text||space|1||", "Text to Columns → Text to Columns (1 cols, space)." + columnsLoss},
        {R"(<Field>Tags</Field><Delimeters value=";"/><NumFields value="1"/><SplitToRows value="True"/>)",
         "Tags||semicolon|1|||rows", "Text to Columns → Text to Columns, one row per piece (semicolon)."},
        {R"(<Field>Lines</Field><Delimeters value="\r\n"/><NumFields value="1"/><SplitToRows value="True"/>)",
         "Lines||custom|1||%0D%0A|rows", "Text to Columns → Text to Columns, one row per piece (custom)."},
        {R"(<Field>Code</Field><Delimeters value=","/><NumFields value="2"/><ErrorHandling>Drop</ErrorHandling>)",
         "Code||comma|2||",
         unclear + "Text to Columns → Text to Columns (2 cols, comma). The task trims each piece and leaves an empty one NULL."},
        {"<Delimiters></Delimiters>", "Field||custom|3||",
         "Text to Columns incomplete — set source field, delimiter, and column count."},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(plugin, "<Configuration>" + c.configuration + "</Configuration>");
        EXPECT_EQ(inputData, c.inputData) << c.configuration;
        EXPECT_EQ(note, c.note) << c.configuration;
    }
}

TEST(AlteryxToolMappingsTest, SelectAndCleanseBecomeCleanseFields) {
    const std::string select = "AlteryxBasePluginsGui.AlteryxSelect.AlteryxSelect";
    const std::string selectNote = "Select → Cleanse Fields; unlisted fields pass through.";
    struct Case {
        std::string plugin;
        std::string properties;
        Json fields;  // the "fields" of the written configuration
        std::string note;
    };
    // Dumped into the expected text below, so the date settings are spelled there just as the
    // serializer spells them.
    const Json autoDate = Json::parse(R"({"mode":"auto"})");
    // In the select tool, Keep changes nothing and is not listed, and Old survives because the
    // cleanse task drops no fields, which the note has to say. D gives 19 as its size without a
    // scale and gets a scale of 2. In the second tool the plugin name says nothing, so the
    // configuration has to identify it. The list box names the fields to cleanse; their types come
    // from MetaInfo, and C, which is not declared there, is taken as VARCHAR.
    const Case cases[] = {
        {select,
         R"(<Configuration><SelectFields><SelectField field="A" selected="True" rename="B"/>)"
         R"(<SelectField field="Keep" selected="True"/><SelectField field="*Unknown" selected="False"/>)"
         R"(<SelectField field="C" selected="True" type="Int32"/><SelectField field="Old" selected="False"/>)"
         R"(<SelectField field="D" selected="True" type="FixedDecimal" size="19"/>)"
         R"(<SelectField field="E" selected="True" type="Date"/><SelectField field="S" selected="True" type="SpatialObj"/>)"
         R"(</SelectFields></Configuration>)",
         Json::array(),
         selectNote + " Casts: C→Int32, D→FixedDecimal, E→Date, S→SpatialObj. Deselected in Alteryx (not dropped by "
                      "Cleanse): Old."},
        {"Unknown",
         R"x(<Configuration><Value name="List Box (11)">"A","B","C"</Value><Value name="Check Box (84)">True</Value>)x"
         R"x(<Value name="Check Box (117)">True</Value><Value name="Check Box (15)">True</Value>)x"
         R"x(<Value name="Check Box (70)">True</Value><Value name="Check Box (77)">True</Value>)x"
         R"x(<Value name="Drop Down (81)">Title</Value><Value name="Check Box (128)">True</Value></Configuration>)x"
         R"(<MetaInfo><RecordInfo><Field name="A" type="V_String"/><Field name="B" type="Int32"/></RecordInfo></MetaInfo>)",
         Json::array(), "Cleanse.yxmc options mapped to Cleanse Fields."},
    };
    for (const auto& c : cases) {
        const auto [inputData, note] = convertTool(c.plugin, c.properties);
        EXPECT_EQ(note, c.note) << c.properties;
        // Parsing the text back tests the configuration by its content and leaves the exact JSON
        // layout free.
        const CleanseFieldsConfig config = CleanseFieldsConfig::parse(inputData);
        std::vector<std::string> summary;
        // Builds one line per field: source, output and type, then the actions in their order with
        // their parameters. A rename without a cast has no actions, so it ends after the type, as
        // in A>B:VARCHAR.
        for (const auto& field : config.fields) {
            std::string line = field.sourceFieldName + ">" + field.outputFieldName + ":" + field.outputFieldType;
            // Precision shows only where it is set; a scale left unset would appear as -1 rather
            // than go unnoticed.
            if (field.decimalPrecision) line += "(" + std::to_string(*field.decimalPrecision) + "," +
                                                std::to_string(field.decimalScale.value_or(-1)) + ")";
            for (const auto& action : field.actions) line += " " + action.actionType + action.paramsWhenOn.dump();
            summary.push_back(line);
        }
        if (c.plugin == select) {
            // ElementsAre also fixes the order and the number of fields, so Keep, Old and *Unknown
            // must not turn up.
            EXPECT_THAT(summary,
                        ElementsAre("A>B:VARCHAR",
                                    R"(C>C:INTEGER convertType{"conversionMode":"tryCast","targetType":{"type":"INTEGER"}})",
                                    R"(D>D:DECIMAL(19,2) convertType{"conversionMode":"tryCast","targetType":{"type":"DECIMAL"}})",
                                    R"(E>E:DATE convertType{"conversionMode":"flexibleDate","targetType":{"type":"DATE"},"dateParse":)" +
                                        autoDate.dump() + "}",
                                    R"(S>S:VARCHAR convertType{"conversionMode":"tryCast","targetType":{"type":"VARCHAR"}})"));
        } else {
            // 84 blanks null text, 117 zeroes null numbers, 15 trims, 70 removes punctuation.
            const std::string cleanses = R"( trim{} removePunctuation{} changeCase{"caseMode":"title"})";
            // Replacing nulls comes ahead of the text actions. One action serves text and numbers
            // alike, because the default depends on the field's type; B, an integer, still gets
            // the same list of actions as A and C.
            const std::string nulls = R"( replaceNull{"replacementMode":"defaultForType"})";
            EXPECT_THAT(summary, ElementsAre("A>A:VARCHAR" + nulls + cleanses, "B>B:INTEGER" + nulls + cleanses,
                                             "C>C:VARCHAR" + nulls + cleanses));
            // Both flags belong to the configuration as a whole and not to a field: dropping null
            // rows must not switch on dropping null columns.
            EXPECT_TRUE(config.removeNullRows);
            EXPECT_FALSE(config.removeNullColumns);
        }
    }
}

}  // namespace
}  // namespace fernhollow
