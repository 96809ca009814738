/*
 * Checks how the transform editors turn stored configuration text into editable state and back,
 * and which input they refuse. The extract, define-field and flatten cases parse a string, compare
 * the parts and compare the text written again, which may be a normalized form of what was read.
 * The formula cases go through a DuckDbManager, so the inferred types and some refusals depend on
 * DuckDB's own answer. The unpivot and text-to-columns cases fill a config and expect the first
 * unmet condition as a message, where an empty message means the config can be saved.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/task_editors/define_field_editor_state.h"
#include "core/task_editors/define_field_formula_check.h"
#include "core/task_editors/extract_data_editor_state.h"
#include "core/task_editors/list_reorder.h"
#include "core/task_editors/unpivot_editor_check.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// Order and decimals matter here: Amount comes first, so it is the source a static field falls
// back to, and its two decimals must reappear in the field made from it.
const FieldList kTransformInputs = {AclField("Amount", "Numeric", 1, 10, 2), AclField("Vendor", "Character", 11, 30),
                           AclField("Posted", "Date", 41, 10)};

TEST(ExtractDataEditorState, FirstCountIsReadFromAnywhereAndWrittenAfterTheExpression) {
    struct Case {
        std::string filter;
        std::string expression;
        bool allRecords;
        std::string count;
        std::string written;  // combinedFilter as opened
    };
    // The token is recognized in upper case with its value directly after the colon, and the value
    // may be a {{variable}}. It moves behind the expression on writing, so "FIRSTX:5 AMOUNT > 1"
    // becomes "AMOUNT > 1 FIRSTX:5". Anything else, such as "firstx:50", stays part of the
    // expression, with all records on and the count at its default of 100.
    for (const Case& c : std::vector<Case>{
             {"AMOUNT > 1000 FIRSTX:50", "AMOUNT > 1000", false, "50", "AMOUNT > 1000 FIRSTX:50"},
             {"FIRSTX:5 AMOUNT > 1", "AMOUNT > 1", false, "5", "AMOUNT > 1 FIRSTX:5"},
             {"FIRSTX:{{vN}}", "", false, "{{vN}}", "FIRSTX:{{vN}}"},
             {"firstx:50", "firstx:50", true, "100", "firstx:50"},
             {"FIRSTX: 50", "FIRSTX: 50", true, "100", "FIRSTX: 50"},
             {"FIRSTX:", "FIRSTX:", true, "100", "FIRSTX:"},
             {"", "", true, "100", ""}}) {
        SCOPED_TRACE(c.filter);
        ExtractDataEditorState state("Task002", c.filter, "", "");
        EXPECT_EQ(state.expression, c.expression);
        EXPECT_EQ(state.allRecords, c.allRecords);
        EXPECT_EQ(state.firstCount, c.count);
        EXPECT_EQ(state.combinedFilter(), c.written);
    }
}

TEST(ExtractDataEditorState, RecordsFieldsAndTableFollowTheSwitches) {
    // The arguments are the task's name, its filter, its field list and its output table. A
    // repeated name in the stored field list is kept, as B shows.
    ExtractDataEditorState state("Task002", "AMOUNT > 1000", "B,A,B", "Task002");
    EXPECT_TRUE(state.autoNumber);  // the task's own name is no custom name
    EXPECT_EQ(state.outputTableNameForSave(), "");
    EXPECT_EQ(state.selected, (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ(state.fieldsForSave(), state.selected);

    state.allRecords = false;
    state.firstCount = "";
    EXPECT_EQ(state.combinedFilter(), "AMOUNT > 1000");  // no count, no token
    state.firstCount = "25";
    EXPECT_EQ(state.combinedFilter(), "AMOUNT > 1000 FIRSTX:25");
    // The count 25 is still in the state, but it is not written while all records are wanted.
    state.allRecords = true;
    EXPECT_EQ(state.combinedFilter(), "AMOUNT > 1000");

    state.autoNumber = false;
    state.customTableName = "  ";
    // The argument decides whether a blank custom name counts as a problem: the same state passes
    // with false.
    EXPECT_EQ(state.saveProblem(true), "Enter an output table name, or turn auto-numbering on.");
    EXPECT_EQ(state.saveProblem(false), "");
    state.customTableName = " Big ";
    EXPECT_EQ(state.outputTableNameForSave(), "Big");

    state.setAllFields(true);
    // All fields are saved as an empty list, though the earlier selection still exists in the
    // state.
    EXPECT_TRUE(state.fieldsForSave().empty());
    state.setAllFields(false);
    // No field chosen with the switch off would read back as all fields: refused.
    state.deselectAll();
    EXPECT_EQ(state.saveProblem(false), "Select at least one field, or turn on Extract all fields.");
    state.addField("Vendor");
    EXPECT_EQ(state.saveProblem(false), "");
    state.addField("Vendor");
    // Replaces the selection with the inputs in their own order: Amount, Vendor, Posted. Had it
    // appended to the Vendor chosen before, the move below would give a different list.
    state.selectAll(kTransformInputs);
    state.move(0, 3);  // Amount dropped below the last
    EXPECT_EQ(state.selected, (std::vector<std::string>{"Vendor", "Posted", "Amount"}));
    // A selected field can vanish from the inputs, and it then gets a type name instead of an
    // error.
    EXPECT_EQ(ExtractDataEditorState::typeOf("Gone", kTransformInputs), "Unknown");
}

TEST(ListReorder, DropPositionsBetweenRows) {
    struct Case {
        std::size_t from, to;
        std::vector<int> result;
    };
    // The target is a gap between rows, counted before the entry is taken out. Moving 0 to 3 means
    // behind the last row, so 1 lands at index 2 once it has been removed. The gaps on either side
    // of an entry, 1 and 2 for entry 1, change nothing, and a gap beyond the end, such as 9, is
    // ignored rather than clamped.
    for (const Case& c : std::vector<Case>{{0, 3, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {1, 1, {1, 2, 3}}, {1, 2, {1, 2, 3}},
                                           {0, 9, {1, 2, 3}}}) {
        std::vector<int> list = {1, 2, 3};
        moveListEntry(list, c.from, c.to);
        EXPECT_EQ(list, c.result) << c.from << "->" << c.to;
    }
}

TEST(DefineFieldEditorState, ReadsEveryFormAndWritesItBack) {
    struct Case {
        std::string config;
        std::string fieldName, formula;
        bool conditional, isStatic;
        std::optional<std::string> source;
        std::string written;
    };
    // After name and formula, the third piece selects the form: 1 starts condition and value
    // pairs, STATIC in either case names a source field, and DFTYPE only carries a type that the
    // plain rewrite drops. A static source missing from the inputs, such as Gone, is replaced by
    // the first input, Amount. DFENC marks a formula whose bars are stored as %7C.
    for (const Case& c : std::vector<Case>{
             {"", "", "", false, false, std::nullopt, "|"},
             {"Net|Amount * 2|DFTYPE|Numeric", "Net", "Amount * 2", false, false, std::nullopt, "Net|Amount * 2"},
             {"Net|", "Net", "", false, false, std::nullopt, "Net|"},
             {"Band|'low'|1|Amount > 10|'high'", "Band", "'low'", true, false, std::nullopt,
              "Band|'low'|1|Amount > 10|'high'"},
             {"Last||STATIC|Gone|1", "Last", "", false, true, "Amount", "Last||STATIC|Amount|1"},
             {"Last||static|Vendor|1", "Last", "", false, true, "Vendor", "Last||STATIC|Vendor|1"},
             // "||" in a formula survives: written encoded, read back from both forms.
             {"Full|Vendor || 'x'", "Full", "Vendor || 'x'", false, false, std::nullopt,
              "Full|Vendor %7C%7C 'x'|DFENC"},
             {"Full|Vendor %7C%7C 'x'|DFENC", "Full", "Vendor || 'x'", false, false, std::nullopt,
              "Full|Vendor %7C%7C 'x'|DFENC"}}) {
        SCOPED_TRACE(c.config);
        DefineFieldEditorState state(c.config, kTransformInputs);
        EXPECT_EQ(state.fieldName, c.fieldName);
        EXPECT_EQ(state.formula, c.formula);
        EXPECT_EQ(state.conditional, c.conditional);
        EXPECT_EQ(state.isStatic, c.isStatic);
        EXPECT_EQ(state.staticSource, c.source);
        EXPECT_EQ(state.fieldConfig(), c.written);
    }
}

TEST(DefineFieldEditorState, SwitchesExcludeEachOtherAndTheSaveAddsTheType) {
    DefineFieldEditorState state("", kTransformInputs);
    // The blanks around the name and the formula must be gone in the written text, because they
    // would otherwise become part of the stored pieces.
    state.fieldName = " Band ";
    state.formula = " 'low' ";
    state.setConditional(true);
    EXPECT_EQ(state.fieldConfig(), "Band|'low'|1|");  // no conditions yet: an empty fourth piece
    // The middle pair has the type marker as its condition. Written out it would read as the start
    // of the type, so it is left out while the pairs around it keep their order.
    state.conditions = {{"Amount > 10", "'mid'"}, {"DFTYPE", "x"}, {"Amount > 100", "'high'"}};
    EXPECT_EQ(state.configForSave("Character"), "Band|'low'|1|Amount > 10|'mid'|Amount > 100|'high'|DFTYPE|Character");
    // An empty type adds no DFTYPE piece at all, rather than one with an empty value.
    EXPECT_EQ(state.configForSave(""), "Band|'low'|1|Amount > 10|'mid'|Amount > 100|'high'");
    // Turning static on removes the conditions, not just the switch, and picks the first input as
    // the source.
    state.setStatic(true);
    EXPECT_FALSE(state.conditional);
    EXPECT_TRUE(state.conditions.empty());
    EXPECT_EQ(state.staticSource, "Amount");
    EXPECT_EQ(state.configForSave(state.staticType()), "Band|'low'|STATIC|Amount|1|DFTYPE|Numeric");
    const auto field = state.newField(state.staticType());
    // The new field has the trimmed name, and its decimals come from the source field Amount.
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name, "Band");
    EXPECT_EQ(field->decimals, 2);
    // The exclusion works the other way too: the static source is dropped together with its
    // switch.
    state.setConditional(true);
    EXPECT_FALSE(state.isStatic);
    EXPECT_FALSE(state.staticSource);
    // Without a name there is no field to build, so the result is empty.
    state.fieldName = "";
    EXPECT_FALSE(state.newField("Numeric"));
}

// Uses a new manager with no project opened, so a result cannot depend on tables or session
// variables from an earlier check. The request's members are in a different order from these
// parameters, so take care when adding one.
DefineFieldFormulaCheckResult check(const std::string& formula, std::vector<TaskScalarVariable> variables = {},
                                    bool conditional = false, std::vector<FieldCondition> conditions = {},
                                    std::optional<std::string> path = std::nullopt) {
    DuckDbManager manager;
    return DefineFieldFormulaCheck::check({std::move(conditions), std::move(path), formula, kTransformInputs, conditional,
                                           std::move(variables)},
                                          manager);
}

// Gives both spellings of a variable, the base name and the one qualified by its task, since a
// placeholder may use either.
TaskScalarVariable variable(const std::string& base, const std::string& qualified, const std::string& type) {
    return {base, qualified, "Task001", "Task001", "variable_value", type};
}

TEST(DefineFieldFormulaCheck, DuckDbTypesTheFormulaOrItIsRefused) {
    struct Case {
        std::string formula;
        bool ok;
        std::string message;
    };
    // Blank text is refused before anything else. A known placeholder word is refused by name when
    // it stands bare, but inside quotes it is an ordinary string literal and gets a type.
    for (const Case& c : std::vector<Case>{
             {"   ", false, "Enter a default formula first."},
             {"Amount * 2", true, "Formula OK. Inferred field type: Numeric (DECIMAL(38,4))."},
             {"upper(Vendor)", true, "Formula OK. Inferred field type: Character (VARCHAR)."},
             {"Posted + 1", true, "Formula OK. Inferred field type: Date (DATE)."},
             {"Amount > 1", true, "Formula OK. Inferred field type: Logical (BOOLEAN)."},
             // DuckDB divides decimal amounts in floating point: 665.91 / 1.2 rounds to 554.92, not 554.93.
             {"ROUND(Amount / 1.2, 2)", true,
              "Formula OK. Inferred field type: Numeric (DOUBLE). A division is computed in floating point: its values "
              "are not exact."},
             {"Vendor || '/'", true, "Formula OK. Inferred field type: Character (VARCHAR)."},
             {"nosuchfunction(Amount)", false, "Formula not valid."},
             {"SUBSTRING(stringToConvert, 1, 2)", false, "Replace placeholder: stringToConvert"},
             {"'stringToConvert'", true, "Formula OK. Inferred field type: Character (VARCHAR)."},
             // A second statement is never prepared, let alone run.
             {"1); CREATE TABLE hacked AS SELECT 1; SELECT (1", false, "Formula not valid."}}) {
        SCOPED_TRACE(c.formula);
        const auto result = check(c.formula);
        EXPECT_EQ(result.ok, c.ok);
        // For this formula the test compares the category and the presence of a DuckDB type, not
        // the whole message with its precision.
        if (c.formula.rfind("Amount * 2", 0) == 0) {
            EXPECT_EQ(result.aclCategory, "Numeric");
            EXPECT_TRUE(result.duckDbType);
        } else {
            EXPECT_EQ(result.message, c.message);
        }
    }
    // The conditional switch needs at least one condition even when the default formula is valid;
    // with one pair added the same kind of formula passes.
    EXPECT_EQ(check("'a'", {}, true).message, "Conditional field is on but no conditions have been added.");
    EXPECT_TRUE(check("'low'", {}, true, {{"Amount > 10", "'high'"}}).ok);
}

TEST(DefineFieldFormulaCheck, PlaceholdersBecomeTypedConstants) {
    const std::vector<TaskScalarVariable> vars = {variable("vRate", "vRate.Task001", "Decimal"),
                                                 variable("vName", "vName.Task001", "Text")};
    EXPECT_EQ(check("{{vRate.Task001}} + {{vRate}}", vars).aclCategory, "Numeric");
    EXPECT_EQ(check("{{vName}}", vars).aclCategory, "Character");
    EXPECT_EQ(check("{{unknown}} + 1", vars).aclCategory, "Numeric");  // an integer stand-in

    // Without DuckDB's answer, placeholders joined by "+" decide by their data types.
    using C = DefineFieldFormulaCheck;
    const std::vector<TaskScalarVariable> mixed = {variable("a", "a", "Text"), variable("b", "b", "Integer"),
                                                  variable("d", "d", "Date"), variable("l", "l", "Logical")};
    // A number type outweighs text, so Text plus Integer is Numeric, while Date plus Logical falls
    // back to Character. A lone Date gives its own category. Anything besides placeholders and
    // "+", or an unknown name, gives no answer.
    EXPECT_EQ(C::aclCategoryFromPlaceholderOnlyFormula("{{a}} + {{b}}", mixed), "Numeric");
    EXPECT_EQ(C::aclCategoryFromPlaceholderOnlyFormula("{{d}} + {{l}}", mixed), "Character");
    EXPECT_EQ(C::aclCategoryFromPlaceholderOnlyFormula("{{d}}", mixed), "Datetime");
    EXPECT_FALSE(C::aclCategoryFromPlaceholderOnlyFormula("{{a}} * 2", mixed));
    EXPECT_FALSE(C::aclCategoryFromPlaceholderOnlyFormula("{{zz}}", mixed));
}

TEST(DefineFieldFormulaCheck, ReadsSessionVariablesOfTheProjectAndNeverWritesToIt) {
    fernhollow::testing::TempDir dir;
    const std::string path = (dir / "check.qxj").string();
    // Declared after the directory and therefore destroyed before it, so the database is released
    // before its folder is removed.
    DuckDbManager manager;
    manager.openProject(path);
    // SET VARIABLE belongs to the DuckDB session, not to the file, so the lookup below must use
    // this same manager to see the label.
    manager.execute("SET VARIABLE label = 'x'");
    // No variables are passed in, so both entries come from the placeholders in the formula, in
    // their order there.
    const auto vars = DefineFieldFormulaCheck::variablesForFormulaCheck(path, "{{label}} || {{other}}", {}, manager);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].dataType, "Text");
    EXPECT_EQ(vars[1].dataType, "Integer");  // unset: no answer
    // The check runs on the open project itself, so the table query after it would show anything
    // the second statement had created.
    const auto result = DefineFieldFormulaCheck::check(
        {{}, path, "1); CREATE TABLE hacked AS SELECT 1; SELECT (1", kTransformInputs, false, {}}, manager);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(manager.query("SELECT * FROM duckdb_tables() WHERE table_name = 'hacked'").empty());

    // The flag is set before the call. Amount is a valid formula, so the cancelled message can
    // only come from the flag.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(DefineFieldFormulaCheck::check({{}, path, "Amount", kTransformInputs, false, {}}, manager, cancel).message,
              DefineFieldFormulaCheck::cancelled().message);
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

TEST(UnpivotValidation, FirstUnmetConditionAndNamesThatDifferOnlyByCase) {
    struct Case {
        std::vector<std::string> detail, unpivot;
        std::string attribute, value, message;
    };
    // Each row breaks one condition, in the order in which they are tested. Names are compared
    // after trimming, so " Month " equals "Month". The difference in letter case comes last and
    // has its own message, because the two names do not look identical to the user.
    for (const Case& c : std::vector<Case>{
             {{}, {"Jan"}, "Month", "Sales", "Select at least one detail field."},
             {{"Id"}, {}, "Month", "Sales", "Select at least one field to unpivot."},
             {{"Id"}, {"Jan"}, "  ", "Sales", "Enter a name for the attribute column."},
             {{"Id"}, {"Jan"}, "Month", "", "Enter a name for the value column."},
             {{"Id"}, {"Jan"}, " Month ", "Month", "Attribute and value column names must be different."},
             // DuckDB would make these one column.
             {{"Id"}, {"Jan"}, "Month", "MONTH",
              "Attribute and value column names must differ in more than letter case: DuckDB treats \"Month\" and "
              "\"MONTH\" as the same column."},
             {{"Id"}, {"Jan"}, "Month", "Sales", ""}}) {
        UnpivotConfig config;
        config.detailFields = c.detail;
        config.unpivotFields = c.unpivot;
        config.attributeColumn = c.attribute;
        config.valueColumn = c.value;
        EXPECT_EQ(unpivotValidationMessage(config), c.message) << c.attribute << "/" << c.value;
    }
}

}  // namespace
}  // namespace fernhollow

#include "core/models/flatten_file_config.h"

namespace fernhollow {
namespace {

TEST(FlattenFileConfig, ReadsAndWritesTheFourPartsAndABarDelimiterSurvives) {
    struct Case {
        std::string stored;
        std::string field;
        std::vector<std::string> others;
        std::string delimiter, written;
    };
    // Missing parts get defaults, a comma and a double quote, and are written out in full. A bar
    // delimiter is stored as %7C because a plain bar separates the parts. A doubled delimiter or
    // quote shrinks to one character; the section sign takes two bytes in UTF-8, so cutting by
    // bytes would break it.
    for (const Case& c : std::vector<Case>{
             {"TAGS|ID,NAME|;|\"", "TAGS", {"ID", "NAME"}, ";", "TAGS|ID,NAME|;|\""},
             {"TAGS", "TAGS", {}, ",", "TAGS||,|\""},
             {"", "", {}, ",", "||,|\""},
             {"TAGS||%7C|\"", "TAGS", {}, "|", "TAGS||%7C|\""},
             {"TAGS||;;|''", "TAGS", {}, ";", "TAGS||;|'"},
             {"TAGS||\u00a7\u00a7|\"", "TAGS", {}, "\u00a7", "TAGS||\u00a7|\""}}) {
        SCOPED_TRACE(c.stored);
        const FlattenFileConfig config = FlattenFileConfig::parse(c.stored);
        EXPECT_EQ(config.field, c.field);
        EXPECT_EQ(config.otherFields, c.others);
        EXPECT_EQ(config.delimiter, c.delimiter);
        EXPECT_EQ(config.encode(), c.written);
    }
    FlattenFileConfig bar;
    bar.field = "TAGS";
    bar.delimiter = "|";
    // The field is set by hand here, so this also covers a bar that never came from stored text.
    EXPECT_EQ(FlattenFileConfig::parse(bar.encode()).delimiter, "|");
}

}  // namespace
}  // namespace fernhollow

#include "core/task_editors/text_to_columns_editor_check.h"

namespace fernhollow {
namespace {

TEST(TextToColumnsEditorCheck, TextLikeTypesMessagesInOrderAndThePreview) {
    // A blank type counts as text, so a field whose type is not known is still offered as a
    // source. Numbers, dates and logical values do not.
    for (const auto& [type, textLike] : std::vector<std::pair<std::string, bool>>{
             {"VARCHAR", true}, {"Character", true}, {"Text", true}, {"  ", true}, {"v_wstring", true},
             {"BLOB", true}, {"INTEGER", false}, {"Numeric", false}, {"DATE", false}, {"Timestamp", false},
             {"Logical", false}}) {
        EXPECT_EQ(isTextLikeFieldType(type), textLike) << type;
    }
    using P = TextToColumnsDelimiterPreset;
    struct Case {
        std::string source, suffix, count;
        P preset;
        std::string custom, message, preview;
    };
    // The preview is built even when validation fails, except for a blank source. It limits the
    // count to the valid range, so 0 shows one column and 25 ends at 20, while 2.5 falls back to
    // 3. A {{variable}} has no value yet and is shown up to 20. Four names are listed in full,
    // longer lists keep three and the last. A single space is a real custom delimiter and is not
    // trimmed away.
    for (const Case& c : std::vector<Case>{
             {"Addr", "_", "3", P::comma, "", "", "Addr_1, Addr_2, Addr_3"},
             {" ", "_", "3", P::comma, "", "Select a source field.", ""},
             // A blank count is saved as 3; its own message shows only beside a missing delimiter.
             {"Addr", "_", " ", P::comma, "", "", "Addr_1, Addr_2, Addr_3"},
             {"Addr", "_", "", P::custom, "", "Enter number of columns (1\u201320) or a {{variable}}.",
              "Addr_1, Addr_2, Addr_3"},
             {"Addr", "_", "0", P::comma, "", "Number of columns must be 1\u201320, or a {{variable}}.", "Addr_1"},
             {"Addr", "_", "25", P::comma, "", "Number of columns must be 1\u201320, or a {{variable}}.",
              "Addr_1, Addr_2, Addr_3, \u2026 Addr_20"},
             {"Addr", "_", "2.5", P::comma, "", "Number of columns must be 1\u201320, or a {{variable}}.",
              "Addr_1, Addr_2, Addr_3"},
             {"Addr", "{{s}}", "{{n}}", P::comma, "", "", "Addr{{s}}1, Addr{{s}}2, Addr{{s}}3, \u2026 Addr{{s}}20"},
             {"Addr", "_", "4", P::custom, "", "Enter a custom delimiter.", "Addr_1, Addr_2, Addr_3, Addr_4"},
             {"Addr", "_", "4", P::custom, " ", "", "Addr_1, Addr_2, Addr_3, Addr_4"},
             // A "|" in the suffix would shift the stored parts.
             {"Addr", "|", "2", P::comma, "", "The suffix cannot contain \"|\".", "Addr|1, Addr|2"}}) {
        TextToColumnsConfig config;
        config.sourceField = c.source;
        config.suffix = c.suffix;
        config.numColumnsRaw = c.count;
        config.delimiterPreset = c.preset;
        config.customDelimiter = c.custom;
        // A config can break two rules at once, and the order decides the message: an empty count
        // with no custom delimiter reports the count.
        EXPECT_EQ(textToColumnsValidationMessage(config), c.message) << c.source << "|" << c.count;
        EXPECT_EQ(textToColumnsPreview(config), c.preview) << c.source << "|" << c.count;
    }
}

}  // namespace
}  // namespace fernhollow
